#pragma once

// Where the reader's access key lives between launches: one secret item and
// nowhere else (no setting, no file).
//
// `SecretStore` is the three-operation interface the store talks to;
// `SystemKeychain` keeps the item in the desktop's secret service, and
// `MemorySecretStore` is an in-memory stand-in for tests. The empty text means
// "no key" throughout: setting it removes the item.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QObject;

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored value; none when there is no item, its value is empty or not
    // UTF-8, or the secret service fails.
    virtual std::optional<QString> string(const QString& account) const = 0;
    // Stores `value` (an empty one removes the item). True when the service now
    // holds exactly that value (or, for an empty value, no item).
    virtual bool set(const QString& value, const QString& account) = 0;
    // Deletes the item; true when none is left afterwards.
    virtual bool remove(const QString& account) = 0;

    // How the service took the last call: it answered (with an item or
    // without), it has no backend to keep secrets in, or it refused access
    // (a locked keyring), so that the reader can be told why.
    enum class Reach { answered, unavailable, locked };
    virtual Reach lastReach() const { return Reach::answered; }

    // Reads the value without waiting for the service: `answer` gets what
    // `string` would return and how the service took the call, at once or
    // later from the event loop, and never once `context` is gone. This
    // base answers at once through `string`.
    using ReadAnswer = std::function<void(std::optional<QString> value, Reach reach)>;
    virtual void read(const QString& account, QObject* context, ReadAnswer answer) const;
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
// `set` answers false and nothing is written anywhere.
//
// The operations are synchronous: each waits in a local event loop for the
// service's answer, so they must be called from a thread with a Qt event
// dispatcher (the main thread). `read` alone does not wait: the service's
// answer comes later from the event loop (the keychain must outlive its
// `context`).
class SystemKeychain final : public SecretStore {
public:
    explicit SystemKeychain(QString service = Keychain::service());

    std::optional<QString> string(const QString& account) const override;
    bool set(const QString& value, const QString& account) override;
    bool remove(const QString& account) override;
    Reach lastReach() const override { return m_reach; }
    void read(const QString& account, QObject* context, ReadAnswer answer) const override;

private:
    QString m_service;
    mutable Reach m_reach = Reach::answered;
};

// Keeps items in memory only, for tests of the store.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<QString> string(const QString& account) const override;
    bool set(const QString& value, const QString& account) override;
    bool remove(const QString& account) override;

    // Test hooks: put raw bytes in place, see them, and play a service that
    // refuses every call (as with no secret backend or a locked keyring).
    void setStoredBytes(const QString& account, const QByteArray& bytes);
    std::optional<QByteArray> storedBytes(const QString& account) const;
    void setAvailable(bool available);
    // Refuses every call as a locked keyring does (and says so in `lastReach`).
    void setLocked(bool locked);
    int itemCount() const;
    Reach lastReach() const override { return m_reach; }

private:
    bool refuses() const;

    QHash<QString, QByteArray> m_items;
    bool m_available = true;
    bool m_locked = false;
    mutable Reach m_reach = Reach::answered;
};
