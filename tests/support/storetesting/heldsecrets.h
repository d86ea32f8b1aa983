#pragma once

// A secret store whose reads answer only when the test says so, as the
// desktop's keyring answers from the event loop some time after it was asked.
// Its items live in a MemorySecretStore; writes and removals act at once.

#include "keychain.h"

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace testsupport {

class HeldSecretStore final : public SecretStore {
public:
    MemorySecretStore& items() { return m_items; }

    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override
    {
        m_items.write(value, account, context, std::move(answer));
    }
    void read(const QString& account, QObject* context, ReadAnswer answer) const override
    {
        m_held.push_back({account, context, std::move(answer)});
    }
    // At once, as the service tells whether it is locked while its reads
    // wait on the reader's unlock prompt.
    void askLocked(QObject* context, LockAnswer answer) const override { m_items.askLocked(context, std::move(answer)); }

    // Reads asked and not yet answered.
    int heldReads() const { return int(m_held.size()); }
    // Answers every held read with the items as they are now.
    void answer()
    {
        for (Read& read : std::exchange(m_held, {})) {
            if (!read.context)
                continue;
            std::optional<QString> value = m_items.string(read.account);
            read.answer(std::move(value), m_items.lastReach());
        }
    }

private:
    struct Read {
        QString account;
        QPointer<QObject> context;
        ReadAnswer answer;
    };
    MemorySecretStore m_items;
    mutable std::vector<Read> m_held;
};

} // namespace testsupport
