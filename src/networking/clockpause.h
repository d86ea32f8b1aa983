#pragma once

// A coroutine pause on the injectable clock that a cancel token can cut short.
//
//     const bool fullPause = co_await pauseFor(clock, 600, cancel);
//
// Resumes on the thread that awaited it, after `ms` of the clock's time, or at
// once when `cancel` fires (true: the whole pause passed; false: cancelled).

#include "canceltoken.h"
#include "clock.h"

#include <coroutine>
#include <memory>

class ClockPause {
public:
    ClockPause(Clock& clock, qint64 ms, CancelToken cancel);
    ClockPause(ClockPause&&) noexcept;
    ~ClockPause();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting);
    bool await_resume() const noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

inline ClockPause pauseFor(Clock& clock, qint64 ms, CancelToken cancel = {})
{
    return ClockPause(clock, ms, std::move(cancel));
}
