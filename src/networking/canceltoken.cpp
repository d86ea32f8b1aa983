/*
 * Keeps a shared cancelled flag and a list of callbacks, each paired with an `alive` flag that its
 * Subscription also holds. Dropping the Subscription only clears that flag; cancel() skips dead
 * entries and onCancel() sweeps them out. Cancelling happens once, with no way back.
 */
#include "canceltoken.h"

#include <vector>

struct CancelToken::State {
    bool cancelled = false;
    struct Entry {
        std::shared_ptr<bool> alive;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::vector<Entry> entries;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel()
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so a nested cancel() returns at once and a callback subscribed
    // meanwhile runs immediately instead of being lost.
    m_state->cancelled = true;
    // Callbacks may resume coroutines that drop their subscriptions (or this
    // token's other copies), so work on a snapshot and keep the state alive.
    const auto state = m_state;
    const auto entries = std::move(state->entries);
    state->entries.clear();
    for (const auto& entry : entries) {
        // Read at its turn, so an earlier callback can still unsubscribe a later one.
        if (*entry.alive) {
            *entry.alive = false;
            (*entry.callback)();
        }
    }
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

CancelToken::Subscription CancelToken::onCancel(std::function<void()> callback) const
{
    Subscription subscription;
    subscription.m_alive = std::make_shared<bool>(true);
    if (m_state->cancelled) {
        *subscription.m_alive = false;
        callback();
        return subscription;
    }
    auto& entries = m_state->entries;
    // Drop entries whose subscriptions are gone so long-lived tokens stay small.
    std::erase_if(entries, [](const State::Entry& e) { return !*e.alive; });
    entries.push_back({subscription.m_alive, std::make_shared<std::function<void()>>(std::move(callback))});
    return subscription;
}

CancelToken::Subscription& CancelToken::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Without this the replaced subscription's callback would stay live with nobody able to
        // drop it.
        reset();
        m_alive = std::move(other.m_alive);
    }
    return *this;
}

CancelToken::Subscription::~Subscription()
{
    reset();
}

void CancelToken::Subscription::reset()
{
    if (m_alive)
        *m_alive = false;
    m_alive.reset();
}
