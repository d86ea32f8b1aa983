/*
 * Cancels the held timer before replacing it, and drops a finished one only if still held.
 */
#include "undowindowtimer.h"

namespace Store {

TaskHandle UndoWindowTimer::restart()
{
    stop();
    const TaskHandle timer;
    m_timer = timer;
    return timer;
}

void UndoWindowTimer::stop() { cancelTask(m_timer); }

void UndoWindowTimer::release(const TaskHandle& timer)
{
    if (holds(timer))
        m_timer.reset();
}

} // namespace Store
