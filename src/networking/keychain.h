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

    // Whether the keyring the item lives in is locked, without waiting for
    // the service: `answer` gets true when the service says it is (a read
    // then waits on the reader, at the keyring's unlock prompt, for as long
    // as they take), false when it says it is not; it is never called when
    // the service does not answer, nor once `context` is gone. A store that
    // cannot tell (the default) never answers.
    using LockAnswer = std::function<void(bool locked)>;
    virtual void askLocked(QObject* context, LockAnswer answer) const;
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
// qtkeychain's jobs run on a thread of their own, one for the process, in
// the order they were asked: a read is a chain of calls to the service (its
// library loaded, a session opened, the item searched, its secret fetched),
// each going on from an event loop, and the window's loop is busy building
// and painting the first screen just when the saved key is read. A read that
// finds no item asks there too whether the keyring is locked. `read` and
// `write` never wait: their answers come from the event loop of the thread
// they were called on, which must have a Qt event dispatcher (the main
// thread).
class SystemKeychain final : public SecretStore {
public:
    explicit SystemKeychain(QString service = Keychain::service());
    // Waits (quitPatienceMs at most) for writes still on their way, so that
    // a sign-out's removal asked as the app quits is carried out before the
    // keychain's thread stops with the application.
    ~SystemKeychain() override;
    // How long a quitting app waits for the service: for writes still on
    // their way, then again for the keychain's thread to stop.
    static constexpr int quitPatienceMs = 3000;

    void read(const QString& account, QObject* context, ReadAnswer answer) const override;
    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override;
    // Asks the secret service whether its default keyring (where the item
    // is kept) is locked.
    void askLocked(QObject* context, LockAnswer answer) const override;

    // The same operations, waiting in a local event loop for the service's
    // answer: for tools and tests that set the keyring up outside any window.
    // The application never calls them.
    std::optional<QString> string(const QString& account) const;
    bool set(const QString& value, const QString& account);
    bool remove(const QString& account);
    // Test hook: keeps raw bytes as the item's secret, waiting for the service.
    bool setStoredBytes(const QString& account, const QByteArray& bytes);
    // How the service took the last call that has answered.
    Reach lastReach() const { return *m_reach; }

private:
    // Keeps `bytes` as the item's secret, or removes the item when there are none.
    void writeItem(std::optional<QByteArray> bytes, const QString& account, QObject* context, WriteAnswer answer);
    bool writeAndWait(std::optional<QByteArray> bytes, const QString& account);

    QString m_service;
    // Shared with the answers on their way, which may outlive the keychain.
    std::shared_ptr<Reach> m_reach = std::make_shared<Reach>(Reach::answered);
    // Writes started and not yet carried out, counted down on the
    // keychain's thread.
    struct Writes;
    std::shared_ptr<Writes> m_writes;
};

// Keeps items in memory only, for tests of the store. Its reads and writes
// answer at once, unless the test holds their answers back: then each waits,
// unanswered and not yet carried out, until the test answers it.
class MemorySecretStore final : public SecretStore {
public:
    void read(const QString& account, QObject* context, ReadAnswer answer) const override;
    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override;
    // Answers at once, held answers or not: a locked keyring says so while
    // its reads wait on the reader.
    void askLocked(QObject* context, LockAnswer answer) const override;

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
    bool isLocked() const { return m_locked; }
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
