#include "keychain.h"

#include "buildsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#ifdef QUILLMERE_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

void SecretStore::askLocked(QObject*, LockAnswer) const {}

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

// Whether the desktop's secret service says its default keyring is locked
// (false when it cannot tell), waiting for its answer: asked on the
// keychain's thread. A read from a locked keyring whose unlock prompt was
// dismissed (or could not be shown) answers "no such item", as if no key had
// been kept.
bool defaultKeyringLocked()
{
#ifdef QUILLMERE_SECRET_SERVICE
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10'000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
#else
    return false;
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

// The thread every job of the process runs on, started at the first call and
// stopped as the application goes. qtkeychain queues its jobs on the thread
// that runs them, so there is one for all keychains.
QMutex threadLock;
QThread* runningThread = nullptr;

void stopServiceThread()
{
    QMutexLocker locked(&threadLock);
    if (!runningThread)
        return;
    runningThread->quit();
    // A job held up in the service (a call waiting for its answer) must not
    // keep an ending process alive: the thread is left to end with it.
    if (!runningThread->wait(QDeadlineTimer(SystemKeychain::quitPatienceMs)))
        return;
    delete std::exchange(runningThread, nullptr);
}

QThread* serviceThread()
{
    QMutexLocker locked(&threadLock);
    if (!runningThread) {
        runningThread = new QThread;
        runningThread->setObjectName(QStringLiteral("keychain"));
        runningThread->start();
        qAddPostRoutine(stopServiceThread);
    }
    return runningThread;
}

} // namespace

// One call to the service: made on the caller's thread, where its answer is
// heard, then moved to the keychain's thread, where its job is made, run and
// heard finishing. Its signal reaches the asker's thread through a queued
// connection, which goes with the asker if it is gone first.
class KeychainCall : public QObject {
    Q_OBJECT

public:
    // Runs the job `make` returns on the keychain's thread; `carriedOut`
    // (if any) hears there that it finished, before the answer is sent.
    void run(std::function<QKeychain::Job*()> make, std::function<void()> carriedOut = {})
    {
        moveToThread(serviceThread());
        QMetaObject::invokeMethod(this, [this, make = std::move(make), carriedOut = std::move(carriedOut)] {
            QKeychain::Job* job = make();
            connect(job, &QKeychain::Job::finished, this, [this, carriedOut](QKeychain::Job* done) {
                if (carriedOut)
                    carriedOut();
                const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done);
                // A read that found no item says whether that is for a locked keyring.
                const bool locked = read && done->error() == QKeychain::EntryNotFound && defaultKeyringLocked();
                emit answered(int(done->error()), read ? read->binaryData() : QByteArray(), locked);
                deleteLater();
            });
            job->start();
        });
    }

signals:
    // The job's error (a QKeychain::Error), and for a read the bytes kept
    // and, when there was no item, whether the default keyring is locked.
    void answered(int error, const QByteArray& bytes, bool locked);
};

// Asks whether the default keyring is locked: on the keychain's thread, so
// that a session bus that does not answer never holds up the asker's; the
// answer reaches the asker's thread through a queued connection.
class KeyringLockCall : public QObject {
    Q_OBJECT

public:
    void run()
    {
        moveToThread(serviceThread());
        QMetaObject::invokeMethod(this, [this] {
#ifdef QUILLMERE_SECRET_SERVICE
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
            auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
                const QDBusMessage reply = done->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    emit answered(reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
                deleteLater();
            });
#else
            deleteLater();
#endif
        });
    }

signals:
    void answered(bool locked);
};

struct SystemKeychain::Writes {
    std::mutex lock;
    std::condition_variable carriedOut;
    int underWay = 0;
};

SystemKeychain::SystemKeychain(QString service)
    : m_service(std::move(service)), m_writes(std::make_shared<Writes>())
{
}

SystemKeychain::~SystemKeychain()
{
    // The secret service answers in milliseconds; an unlock prompt left open,
    // or a service that does not answer, must not keep a closed app running
    // for long.
    std::unique_lock locked(m_writes->lock);
    m_writes->carriedOut.wait_for(locked, std::chrono::milliseconds(quitPatienceMs),
                                  [this] { return m_writes->underWay == 0; });
}

void SystemKeychain::read(const QString& account, QObject* context, ReadAnswer answer) const
{
    auto* call = new KeychainCall;
    QObject::connect(call, &KeychainCall::answered, context,
                     [reach = m_reach, answer = std::move(answer)](int error, const QByteArray& bytes, bool locked) {
                         const auto code = QKeychain::Error(error);
                         *reach = code == QKeychain::EntryNotFound ? (locked ? Reach::locked : Reach::answered)
                                                                   : reachOf(code);
                         std::optional<QString> value;
                         if (code == QKeychain::NoError)
                             value = Keychain::decodeStored(bytes);
                         answer(std::move(value), *reach);
                     });
    call->run([service = m_service, account] { return itemJob<QKeychain::ReadPasswordJob>(service, account); });
}

void SystemKeychain::askLocked(QObject* context, LockAnswer answer) const
{
    auto* call = new KeyringLockCall;
    QObject::connect(call, &KeyringLockCall::answered, context, std::move(answer));
    call->run();
}

void SystemKeychain::write(const QString& value, const QString& account, QObject* context, WriteAnswer answer)
{
    writeItem(value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value.toUtf8()), account, context,
              std::move(answer));
}

void SystemKeychain::writeItem(std::optional<QByteArray> bytes, const QString& account, QObject* context,
                               WriteAnswer answer)
{
    const bool removing = !bytes;
    auto* call = new KeychainCall;
    if (context && answer) {
        QObject::connect(call, &KeychainCall::answered, context,
                         [reach = m_reach, removing, answer = std::move(answer)](int error, const QByteArray&,
                                                                                 bool) {
                             *reach = reachOf(QKeychain::Error(error));
                             answer(QKeychain::Error(error) == QKeychain::NoError ||
                                        (removing && QKeychain::Error(error) == QKeychain::EntryNotFound),
                                    *reach);
                         });
    }
    {
        std::lock_guard locked(m_writes->lock);
        ++m_writes->underWay;
    }
    call->run(
        [service = m_service, account, bytes = std::move(bytes)]() -> QKeychain::Job* {
            if (!bytes)
                return itemJob<QKeychain::DeletePasswordJob>(service, account);
            // The secret service replaces an item with the same attributes in
            // place, so one write both updates an existing item and adds a
            // missing one.
            auto* writing = itemJob<QKeychain::WritePasswordJob>(service, account);
            writing->setBinaryData(*bytes);
            return writing;
        },
        [writes = m_writes] {
            std::lock_guard locked(writes->lock);
            if (--writes->underWay == 0)
                writes->carriedOut.notify_all();
        });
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
    return writeAndWait(value.isEmpty() ? std::nullopt : std::optional<QByteArray>(value.toUtf8()), account);
}

bool SystemKeychain::remove(const QString& account)
{
    return set(QString(), account);
}

bool SystemKeychain::setStoredBytes(const QString& account, const QByteArray& bytes)
{
    return writeAndWait(bytes, account);
}

bool SystemKeychain::writeAndWait(std::optional<QByteArray> bytes, const QString& account)
{
    QEventLoop loop;
    std::optional<bool> kept;
    writeItem(std::move(bytes), account, &loop, [&](bool done, Reach) {
        kept = done;
        loop.quit();
    });
    if (!kept)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return kept.value_or(false);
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

void MemorySecretStore::askLocked(QObject* context, LockAnswer answer) const
{
    if (context)
        answer(m_locked);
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

#include "keychain.moc"
