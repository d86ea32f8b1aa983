#pragma once

// An explicit cancel signal for host operations (a running QCoro task cannot be
// cancelled from outside). Copies share one state: whoever holds a copy may
// cancel, and every operation given a copy stops: its reply is aborted and a
// pending pause wakes. A default-constructed token is a fresh, uncancelled one.
//
// Main thread only. Callbacks run synchronously inside cancel(), in the order
// they subscribed; a callback may subscribe or unsubscribe freely.

#include <functional>
#include <memory>

class CancelToken {
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Runs `callback` on cancel (at once when already cancelled) until the
    // returned subscription is dropped or reset.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept;
        ~Subscription();
        void reset();

    private:
        friend class CancelToken;
        std::shared_ptr<bool> m_alive;
    };
    [[nodiscard]] Subscription onCancel(std::function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
