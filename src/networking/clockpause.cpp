#include "clockpause.h"

#include <QObject>

struct ClockPause::State {
    Clock* clock = nullptr;
    qint64 ms = 0;
    CancelToken cancel;
    QObject context;
    ClockTimer timer;
    CancelToken::Subscription subscription;
    std::coroutine_handle<> waiting;
    bool woken = false;
    bool cancelled = false;

    void wake(bool byCancel)
    {
        if (woken)
            return;
        woken = true;
        cancelled = byCancel;
        timer.cancel();
        subscription.reset();
        // Nothing of this state may be touched after the resumption: the
        // waiting coroutine may finish and free the frame that holds it.
        auto resume = waiting;
        resume.resume();
    }
};

ClockPause::ClockPause(Clock& clock, qint64 ms, CancelToken cancel) : m_state(std::make_unique<State>())
{
    m_state->clock = &clock;
    m_state->ms = ms;
    m_state->cancel = std::move(cancel);
}

ClockPause::ClockPause(ClockPause&&) noexcept = default;
ClockPause::~ClockPause() = default;

bool ClockPause::await_ready() const noexcept
{
    // A token cancelled beforehand cuts the pause short before it begins.
    if (m_state->cancel.isCancelled()) {
        m_state->cancelled = true;
        return true;
    }
    return false;
}

void ClockPause::await_suspend(std::coroutine_handle<> waiting)
{
    State* state = m_state.get();
    state->waiting = waiting;
    state->timer = state->clock->after(state->ms, &state->context, [state] { state->wake(false); });
    state->subscription = state->cancel.onCancel([state] { state->wake(true); });
}

bool ClockPause::await_resume() const noexcept
{
    return !m_state->cancelled;
}
