#include "keychain.h"

#include "buildsettings.h"

#include <QEventLoop>
#include <QStringDecoder>

#include <qt6keychain/keychain.h>

#ifdef QUILLMERE_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

#include <memory>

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

void SecretStore::read(const QString& account, QObject*, ReadAnswer answer) const
{
    std::optional<QString> value = string(account);
    answer(std::move(value), lastReach());
}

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

// Whether the desktop's secret service keeps its default keyring locked. A
// read from a locked keyring whose unlock prompt was dismissed (or could not
// be shown) answers "no such item", as if no key had been kept.
bool defaultKeyringLocked()
{
#ifdef QUILLMERE_SECRET_SERVICE
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10'000);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
#else
    return false;
#endif
}

// Runs one qtkeychain job to its end and hands it back for its answer.
template <class Job>
std::unique_ptr<Job> runJob(std::unique_ptr<Job> job, const QString& account)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job;
}

} // namespace

SystemKeychain::SystemKeychain(QString service) : m_service(std::move(service)) {}

std::optional<QString> SystemKeychain::string(const QString& account) const
{
    auto job = runJob(std::make_unique<QKeychain::ReadPasswordJob>(m_service), account);
    m_reach = reachOf(job->error());
    if (job->error() == QKeychain::EntryNotFound && defaultKeyringLocked())
        m_reach = Reach::locked;
    if (job->error() != QKeychain::NoError)
        return std::nullopt;
    return Keychain::decodeStored(job->binaryData());
}

bool SystemKeychain::set(const QString& value, const QString& account)
{
    if (value.isEmpty())
        return remove(account);
    auto write = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    write->setBinaryData(value.toUtf8());
    // The secret service replaces an item with the same attributes in place, so
    // one write both updates an existing item and adds a missing one.
    auto job = runJob(std::move(write), account);
    m_reach = reachOf(job->error());
    return job->error() == QKeychain::NoError;
}

bool SystemKeychain::remove(const QString& account)
{
    auto job = runJob(std::make_unique<QKeychain::DeletePasswordJob>(m_service), account);
    m_reach = reachOf(job->error());
    return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

void SystemKeychain::read(const QString& account, QObject* context, ReadAnswer answer) const
{
    // The job deletes itself once it has answered; it is never deleted while
    // the service may still call back into it, so it has no parent.
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, context, [this, answer = std::move(answer)](QKeychain::Job* done) {
        auto* finished = static_cast<QKeychain::ReadPasswordJob*>(done);
        m_reach = reachOf(finished->error());
        if (finished->error() == QKeychain::EntryNotFound && defaultKeyringLocked())
            m_reach = Reach::locked;
        std::optional<QString> value;
        if (finished->error() == QKeychain::NoError)
            value = Keychain::decodeStored(finished->binaryData());
        answer(std::move(value), m_reach);
    });
    job->start();
}

// ---- MemorySecretStore ---------------------------------------------------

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
