#pragma once

// One write of a settings object's changes, asked of its writer and awaited
// by a coroutine on the object's thread:
//
//     settings.setValue(key, value);
//     const bool onDisk = co_await SettingsWriter::of(settings).written();
//
// The coroutine goes on from the event loop once the writer's thread has
// written the file: true when the file holds every change made before the
// write was asked for, false when the file could not be written (the changes
// stay in the object, for a later write). Awaited at once: the write is asked
// for as the object is made. The coroutine resumed is never destroyed while it
// waits (a QCoro task runs to its end), so nothing resumes a frame that is gone.

#include <coroutine>
#include <memory>

class SettingsWrite {
public:
    // What the writer and the waiting coroutine share; touched on the
    // object's thread only.
    struct Waiter {
        std::coroutine_handle<> handle;
        bool done = false;
        bool written = false;

        // Ends the wait with `written`, resuming the coroutine if it waits
        // still; a wait ended already stays as it ended.
        void finish(bool written);
    };

    // Copies share the one wait (the coroutine may await a copy of its own):
    // stopping any copy stops it.
    explicit SettingsWrite(std::shared_ptr<Waiter> waiter);

    bool await_ready() const noexcept { return m_waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_waiter->handle = handle; }
    bool await_resume() const noexcept { return m_waiter->written; }

    // Ends the wait here and now, the write not known to be done (false);
    // the write itself goes on. The coroutine, waiting already, is resumed
    // inside this call.
    void stopWaiting() const;

private:
    std::shared_ptr<Waiter> m_waiter;
};
