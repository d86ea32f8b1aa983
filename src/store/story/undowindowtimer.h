#pragma once

// The timer of an erase's undo window, as the open story holds it: at most
// one runs at a time. Starting a new window stops the one before; undoing,
// flushing or closing the story stops it. A timer that runs out closes the
// window itself while it is still the running task, so it lets its handle go
// rather than cancelling it, and only while it is still the one held: a newer
// window's timer begun meanwhile stays in charge.

#include "taskhandle.h"

#include <optional>

namespace Store {

class UndoWindowTimer {
public:
    // Stops the running timer, if any, and holds a new one, whose handle the
    // timer's task waits on.
    TaskHandle restart();
    // Stops the running timer, if any.
    void stop();
    // The timer `timer` ran out: it is let go, uncancelled, unless a newer one is held.
    void release(const TaskHandle& timer);

    bool holds(const TaskHandle& timer) const { return holdsTask(m_timer, timer); }
    bool isRunning() const { return m_timer.has_value(); }

private:
    std::optional<TaskHandle> m_timer;
};

} // namespace Store
