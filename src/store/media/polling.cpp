#include "clockpause.h"
#include "durations.h"
#include "storyfields.h"

// The store's polls: each waits its interval on the store's clock, then runs
// one round, until a round ends it, it is cancelled or the store goes.

void StoryStore::startPolling(Poll poll)
{
    std::optional<TaskHandle>& field = poll == Poll::jobs ? m_f->media.jobPollTask : m_f->media.portraitPollTask;
    if (field)
        return;
    const TaskHandle handle;
    field = handle;
    this->poll(poll, handle);
}

QCoro::Task<> StoryStore::poll(Poll poll, TaskHandle handle)
{
    // Nobody awaits a poll: nothing may escape it.
    try {
        const QPointer<StoryStore> self(this);
        Clock& clock = *m_f->timing.clock;
        const qint64 interval =
            StoreTimes::ms(poll == Poll::jobs ? StoreTimes::imageJobPoll : StoreTimes::portraitPoll);
        while (!handle.isCancelled()) {
            // A cut-short pause is no error: the checks below decide.
            co_await pauseFor(clock, interval, handle.token());
            if (!alive(self) || handle.isCancelled())
                co_return;
            QCoro::Task<bool> round = poll == Poll::jobs ? pollJobsOnce(handle) : pollPortraitsOnce(handle);
            if (!co_await std::move(round))
                co_return;
        }
    } catch (...) {
    }
}
