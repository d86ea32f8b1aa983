#pragma once

// A coroutine pause until a later turn of the event loop, so that what waits
// there (input, painting, timers) runs before the coroutine goes on.
//
//     co_await nextTurn(cancel);
//
// Resumes on the thread that awaited it, in a later turn, or at once when
// `cancel` fires, so a task stopped meanwhile unwinds without waiting for
// the event loop. A coroutine destroyed while it waits is never resumed: the
// call is tied to an object of the pause's own.

#include "canceltoken.h"

#include <coroutine>
#include <memory>

class NextTurn {
public:
    explicit NextTurn(CancelToken cancel);
    NextTurn(NextTurn&&) noexcept;
    ~NextTurn();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

private:
    struct State;
    std::unique_ptr<State> m_state;
};

inline NextTurn nextTurn(CancelToken cancel = {})
{
    return NextTurn(std::move(cancel));
}
