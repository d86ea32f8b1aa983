#pragma once

// Where the reader's access key lives between launches: one secret item and
// nowhere else (no setting, no file).
//
// `SecretStore` is the interface the store talks to: a read and a write, each
// answered later (or at once) by a callback, never by waiting for the
// service; `SystemKeychain` keeps the item in the desktop's secret service,
// and `MemorySecretStore` is an in-memory stand-in for tests. The empty text
// means "no key" throughout: writing it removes the item.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QObject;

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // How the service took a call: it answered (with an item or without), it
    // has no backend to keep secrets in, or it refused access (a locked
    // keyring), so that the reader can be told why.
    enum class Reach { answered, unavailable, locked };

    // Reads the value without waiting for the service: `answer` gets the
    // stored value (none when there is no item, its value is empty or not
    // UTF-8, or the service fails) and how the service took the call, at once
    // or later from the event loop, and never once `context` is gone.
    using ReadAnswer = std::function<void(std::optional<QString> value, Reach reach)>;
    virtual void read(const QString& account, QObject* context, ReadAnswer answer) const = 0;

    // Stores `value` (an empty one removes the item) without waiting for the
    // service: `answer` gets whether the service now holds exactly that value
    // (or, for an empty value, no item), at once or later from the event
    // loop, and never once `context` is gone. The service carries the write
    // out whether or not anyone is left to hear of it; a null `context` (or
    // an empty `answer`) asks for no answer.
    using WriteAnswer = std::function<void(bool kept, Reach reach)>;
    virtual void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) = 0;
};

namespace Keychain {
// The fixed application identifier the item is filed under.
QString service();
// The one account name of the access key: "host.accessKey.https://<account host>:443".
QString accessKeyAccount();
// The value as it reads back from stored bytes: none when empty or not valid UTF-8.
std::optional<QString> decodeStored(const QByteArray& bytes);
} // namespace Keychain

// The desktop secret service (Secret Service over D-Bus, or KWallet) through
// qtkeychain. Its plaintext fallback is never enabled: with no secret backend,
// a write answers false and nothing is written anywhere.
//
// `read` and `write` never wait: qtkeychain's job and the question whether
// the keyring is locked are answered from the event loop. They must be called
// from a thread with a Qt event dispatcher (the main thread).
class SystemKeychain final : public SecretStore {
public:
    explicit SystemKeychain(QString service = Keychain::service());
    // Waits (a while at most) for writes still on their way: qtkeychain
    // carries a write out from the event loop, which no longer runs once the
    // window has gone, so a sign-out's removal asked as the app quits would
    // otherwise leave the key kept.
    ~SystemKeychain() override;

    void read(const QString& account, QObject* context, ReadAnswer answer) const override;
    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override;

    // The same operations, waiting in a local event loop for the service's
    // answer: for tools and tests that set the keyring up outside any window.
    // The application never calls them.
    std::optional<QString> string(const QString& account) const;
    bool set(const QString& value, const QString& account);
    bool remove(const QString& account);
    // How the service took the last call that has answered.
    Reach lastReach() const { return *m_reach; }

private:
    QString m_service;
    // Shared with the answers on their way, which may outlive the keychain.
    std::shared_ptr<Reach> m_reach = std::make_shared<Reach>(Reach::answered);
    // Writes started and not yet answered, and the loop waiting for them.
    struct Writes {
        int underWay = 0;
        QEventLoop* waiting = nullptr;
    };
    std::shared_ptr<Writes> m_writes = std::make_shared<Writes>();
};

// Keeps items in memory only, for tests of the store. Its reads and writes
// answer at once, unless the test holds their answers back: then each waits,
// unanswered and not yet carried out, until the test answers it.
class MemorySecretStore final : public SecretStore {
public:
    void read(const QString& account, QObject* context, ReadAnswer answer) const override;
    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override;

    // At once, for setting a test up and looking at what is kept.
    std::optional<QString> string(const QString& account) const;
    bool set(const QString& value, const QString& account);
    bool remove(const QString& account);
    Reach lastReach() const { return m_reach; }

    // Test hooks: put raw bytes in place, see them, and play a service that
    // refuses every call (as with no secret backend or a locked keyring).
    void setStoredBytes(const QString& account, const QByteArray& bytes);
    std::optional<QByteArray> storedBytes(const QString& account) const;
    void setAvailable(bool available);
    // Refuses every call as a locked keyring does (and says so in `lastReach`).
    void setLocked(bool locked);
    int itemCount() const;

    // Holds back the answers of reads and writes asked from now on (true), or
    // lets the ones asked from now on answer at once again (false; those held
    // stay held).
    void holdAnswers(bool hold);
    // Calls asked and not yet answered.
    int heldAnswers() const;
    // Carries out and answers the oldest held call, or the newest: false when
    // none is held.
    bool answerOldest();
    bool answerNewest();
    // Carries out and answers every held call, oldest first.
    void answerAll();

private:
    bool refuses() const;
    // Runs `call` now, or keeps it for the test to run.
    void answerOrHold(std::function<void()> call) const;
    bool answerAt(std::size_t index);

    QHash<QString, QByteArray> m_items;
    bool m_available = true;
    bool m_locked = false;
    bool m_holds = false;
    // Calls held back, oldest first: each carries itself out and answers.
    mutable std::vector<std::function<void()>> m_held;
    mutable Reach m_reach = Reach::answered;
};
