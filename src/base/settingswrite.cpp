#include "settingswrite.h"

#include <utility>

void SettingsWrite::Waiter::finish(bool outcome)
{
    if (done)
        return;
    done = true;
    written = outcome;
    // The coroutine may end and free its frame as it goes on: the caller
    // holds this waiter, and nothing is touched after.
    if (std::coroutine_handle<> waiting = std::exchange(handle, {}))
        waiting.resume();
}

SettingsWrite::SettingsWrite(std::shared_ptr<Waiter> waiter) : m_waiter(std::move(waiter)) {}

void SettingsWrite::stopWaiting() const
{
    // Held here: the resumed coroutine may drop every other copy.
    const std::shared_ptr<Waiter> waiter = m_waiter;
    waiter->finish(false);
}
