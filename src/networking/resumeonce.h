#pragma once

// What a coroutine pause keeps while it waits: the coroutine to resume and
// the token that cuts the wait short. Whichever comes first, the awaited
// event or the cancellation, resumes it; the other finds it woken already.

#include "canceltoken.h"

#include <coroutine>

struct ResumeOnce {
    CancelToken cancel;
    CancelToken::Subscription subscription;
    std::coroutine_handle<> waiting;
    bool woken = false;

    // From here on, a cancellation resumes the coroutine at once.
    void wakeOnCancel()
    {
        subscription = cancel.onCancel([this] { wake(); });
    }

    void wake()
    {
        if (woken)
            return;
        woken = true;
        subscription.reset();
        // Nothing of this state may be touched after the resumption: the
        // waiting coroutine may finish and free the frame that holds it.
        auto resume = waiting;
        resume.resume();
    }
};
