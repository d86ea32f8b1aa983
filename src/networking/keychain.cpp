#include "keychain.h"

#include "buildsettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <qt6keychain/keychain.h>

#ifdef QUILLMERE_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

#include <memory>
#include <utility>

namespace Keychain {

QString service()
{
    return QStringLiteral("app.quillmere.Quillmere");
}

QString accessKeyAccount()
{
    return QStringLiteral("host.accessKey.https://") + BuildSettings::accountHost() + QStringLiteral(":443");
}

std::optional<QString> decodeStored(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace Keychain

// ---- SystemKeychain ------------------------------------------------------

namespace {

// What an error of a finished job says about the service.
SecretStore::Reach reachOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return SecretStore::Reach::answered;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStore::Reach::locked;
    default:
        return SecretStore::Reach::unavailable;
    }
}

// Asks the desktop's secret service whether its default keyring is locked,
// without waiting for it: `answer` hears from the event loop (false when the
// service cannot tell), never once `context` is gone. A read from a locked
// keyring whose unlock prompt was dismissed (or could not be shown) answers
// "no such item", as if no key had been kept.
void askWhetherDefaultKeyringLocked(QObject* context, std::function<void(bool locked)> answer)
{
#ifdef QUILLMERE_SECRET_SERVICE
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    // The watcher goes with its context, and with it the answer.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask, 10'000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         answer(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                                reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
                     });
#else
    Q_UNUSED(context);
    answer(false);
#endif
}

// A job of the keychain's item that deletes itself once it has answered. It
// has no parent: it is never deleted while the service may still call back
// into it.
template <class Job>
Job* itemJob(const QString& service, const QString& account)
{
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

SystemKeychain::SystemKeychain(QString service) : m_service(std::move(service)) {}

SystemKeychain::~SystemKeychain()
{
    if (m_writes->underWay == 0)
        return;
    // The secret service answers in milliseconds; an unlock prompt left open
    // must not keep a closed app running for long.
    QEventLoop loop;
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    m_writes->waiting = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_writes->waiting = nullptr;
    // The finished jobs delete themselves later, and no event loop may run
    // again to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SystemKeychain::read(const QString& account, QObject* context, ReadAnswer answer) const
{
    auto* job = itemJob<QKeychain::ReadPasswordJob>(m_service, account);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [reach = m_reach, context, answer = std::move(answer)](QKeychain::Job* done) {
                         auto* finished = static_cast<QKeychain::ReadPasswordJob*>(done);
                         if (finished->error() != QKeychain::EntryNotFound) {
                             *reach = reachOf(finished->error());
                             std::optional<QString> value;
                             if (finished->error() == QKeychain::NoError)
                                 value = Keychain::decodeStored(finished->binaryData());
                             answer(std::move(value), *reach);
                             return;
                         }
                         askWhetherDefaultKeyringLocked(context, [reach, answer](bool locked) {
                             *reach = locked ? Reach::locked : Reach::answered;
                             answer(std::nullopt, *reach);
                         });
                     });
    job->start();
}

void SystemKeychain::write(const QString& value, const QString& account, QObject* context, WriteAnswer answer)
{
    const bool removing = value.isEmpty();
    QKeychain::Job* job = nullptr;
    if (removing) {
        job = itemJob<QKeychain::DeletePasswordJob>(m_service, account);
    } else {
        // The secret service replaces an item with the same attributes in
        // place, so one write both updates an existing item and adds a
        // missing one.
        auto* writing = itemJob<QKeychain::WritePasswordJob>(m_service, account);
        writing->setBinaryData(value.toUtf8());
        job = writing;
    }
    if (!context)
        answer = {};
    ++m_writes->underWay;
    QObject::connect(job, &QKeychain::Job::finished, job, [writes = m_writes] {
        if (--writes->underWay == 0 && writes->waiting)
            writes->waiting->quit();
    });
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job,
                     [reach = m_reach, removing, answer = std::move(answer)](QKeychain::Job* done) {
                         *reach = reachOf(done->error());
                         const bool kept = done->error() == QKeychain::NoError ||
                                           (removing && done->error() == QKeychain::EntryNotFound);
                         if (answer)
                             answer(kept, *reach);
                     });
    job->start();
}

std::optional<QString> SystemKeychain::string(const QString& account) const
{
    QEventLoop loop;
    std::optional<std::optional<QString>> got;
    read(account, &loop, [&](std::optional<QString> value, Reach) {
        got = std::move(value);
        loop.quit();
    });
    if (!got)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return got.value_or(std::nullopt);
}

bool SystemKeychain::set(const QString& value, const QString& account)
{
    QEventLoop loop;
    std::optional<bool> kept;
    write(value, account, &loop, [&](bool done, Reach) {
        kept = done;
        loop.quit();
    });
    if (!kept)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return kept.value_or(false);
}

bool SystemKeychain::remove(const QString& account)
{
    return set(QString(), account);
}

// ---- MemorySecretStore ---------------------------------------------------

void MemorySecretStore::read(const QString& account, QObject* context, ReadAnswer answer) const
{
    answerOrHold([this, account, context = QPointer<QObject>(context), answer = std::move(answer)] {
        std::optional<QString> value = string(account);
        if (context)
            answer(std::move(value), m_reach);
    });
}

void MemorySecretStore::write(const QString& value, const QString& account, QObject* context, WriteAnswer answer)
{
    answerOrHold([this, value, account, context = QPointer<QObject>(context), answer = std::move(answer)] {
        const bool kept = set(value, account);
        if (context && answer)
            answer(kept, m_reach);
    });
}

void MemorySecretStore::answerOrHold(std::function<void()> call) const
{
    if (m_holds)
        m_held.push_back(std::move(call));
    else
        call();
}

void MemorySecretStore::holdAnswers(bool hold)
{
    m_holds = hold;
}

int MemorySecretStore::heldAnswers() const
{
    return int(m_held.size());
}

bool MemorySecretStore::answerAt(std::size_t index)
{
    if (index >= m_held.size())
        return false;
    std::function<void()> call = std::move(m_held[index]);
    m_held.erase(m_held.begin() + std::ptrdiff_t(index));
    call();
    return true;
}

bool MemorySecretStore::answerOldest()
{
    return answerAt(0);
}

bool MemorySecretStore::answerNewest()
{
    return !m_held.empty() && answerAt(m_held.size() - 1);
}

void MemorySecretStore::answerAll()
{
    // Only the calls held now: those their answers ask for wait their turn.
    for (std::function<void()>& call : std::exchange(m_held, {}))
        call();
}

bool MemorySecretStore::refuses() const
{
    m_reach = m_locked ? Reach::locked : m_available ? Reach::answered : Reach::unavailable;
    return m_reach != Reach::answered;
}

std::optional<QString> MemorySecretStore::string(const QString& account) const
{
    if (refuses())
        return std::nullopt;
    const auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return Keychain::decodeStored(*it);
}

bool MemorySecretStore::set(const QString& value, const QString& account)
{
    if (value.isEmpty())
        return remove(account);
    if (refuses())
        return false;
    m_items.insert(account, value.toUtf8());
    return true;
}

bool MemorySecretStore::remove(const QString& account)
{
    if (refuses())
        return false;
    m_items.remove(account);
    return true;
}

void MemorySecretStore::setStoredBytes(const QString& account, const QByteArray& bytes)
{
    m_items.insert(account, bytes);
}

std::optional<QByteArray> MemorySecretStore::storedBytes(const QString& account) const
{
    const auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::setAvailable(bool available)
{
    m_available = available;
}

void MemorySecretStore::setLocked(bool locked)
{
    m_locked = locked;
}

int MemorySecretStore::itemCount() const
{
    return int(m_items.size());
}
