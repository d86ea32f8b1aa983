#pragma once

// Awaiting a signal with a time limit, inside a coroutine:
//
//     const bool came = co_await waitForSignal(store, &Store::changed, 250);
//
// Whichever comes first, the signal or the end of the wait, removes the other
// before the coroutine goes on, so nothing can reach the coroutine after it
// moved past the wait (QCoro's own timed signal wait leaves a queued signal
// on its way to a frame that may be gone by then). A sender destroyed
// meanwhile ends the wait as the time running out does: the signal can no
// longer come, and the coroutine must go on to find its owner gone rather
// than stay suspended for ever. The coroutine always goes on from the event
// loop, never from inside the sender's emit. The sender lives on the waiting
// coroutine's thread.

#include "clock.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>

class SignalWait {
public:
    // Connects the signal to `fire` on `context` and returns the connection.
    using Connect = std::function<QMetaObject::Connection(QObject* context, std::function<void()> fire)>;

    SignalWait(Connect connect, qint64 timeoutMs, Clock& clock, const QObject* sender = nullptr);
    SignalWait(SignalWait&&) noexcept;
    SignalWait& operator=(SignalWait&&) = delete;
    ~SignalWait();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    // True when the signal came, false when the time ran out (or the sender went) first.
    bool await_resume() const noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

template <class Sender, class Signal>
SignalWait waitForSignal(const Sender* sender, Signal signal, qint64 timeoutMs, Clock& clock = Clock::system())
{
    return SignalWait(
        [sender, signal](QObject* context, std::function<void()> fire) {
            if (!sender)
                return QMetaObject::Connection();
            return QObject::connect(sender, signal, context, [fire = std::move(fire)] { fire(); },
                                    Qt::DirectConnection);
        },
        timeoutMs, clock, sender);
}
