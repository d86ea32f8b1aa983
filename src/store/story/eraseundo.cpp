#include "changebatch.h"
#include "changenotreread.h"
#include "clockpause.h"
#include "durations.h"
#include "storecall.h"
#include "storyfields.h"

// Erasing the last passage: it is hidden at once and held back for an undo
// window; when the window closes (or an operation that needs the story's
// latest state flushes it) the erase goes to the story it was made in.

namespace {

bool wasAccepted(const std::exception_ptr& failure)
{
    if (!failure)
        return true;
    try {
        std::rethrow_exception(failure);
    } catch (const ChangeNotReread&) {
        // Saved, only not read back.
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

void StoryStore::beginErase()
{
    const auto& story = m_f->openStory.story;
    if (!story || story->turns.isEmpty() || m_f->passage.generation || m_f->openStory.pendingErase)
        return;
    const Domain::Turn& last = story->turns.last();
    assign(m_f->openStory.pendingErase,
           std::optional<PendingErase>(PendingErase{.turnID = last.id,
                                                    .sequence = last.sequence,
                                                    .revision = story->revision,
                                                    .storyID = story->id}),
           &Store::OpenStoryState::pendingEraseChanged);
    closeUndoWindowAfter(StoreTimes::ms(StoreTimes::eraseUndoWindow), m_f->openStory.eraseTimer.restart());
}

void StoryStore::undoErase()
{
    m_f->openStory.eraseTimer.stop();
    assign(m_f->openStory.pendingErase, std::optional<PendingErase>(), &Store::OpenStoryState::pendingEraseChanged);
}

QCoro::Task<> StoryStore::closeUndoWindowAfter(qint64 delayMs, TaskHandle timer)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        const QPointer<StoryStore> self(this);
        Clock& clock = *m_f->timing.clock;
        const bool fullPause = co_await pauseFor(clock, delayMs, timer.token());
        if (!fullPause || timer.isCancelled() || !alive(self))
            co_return;
        co_await closeUndoWindow(timer);
    } catch (...) {
    }
}

QCoro::Task<bool> StoryStore::flushPendingErase()
{
    if (!m_f->openStory.pendingErase)
        co_return true;
    // Its timer then ends without closing the window itself.
    m_f->openStory.eraseTimer.stop();
    co_return co_await closeUndoWindow(std::nullopt);
}

QCoro::Task<bool> StoryStore::closeUndoWindow(std::optional<TaskHandle> timer)
{
    if (!m_f->openStory.pendingErase)
        co_return true;
    const PendingErase erase = *m_f->openStory.pendingErase;
    // A flush has stopped the timer already; a timer that ran out is the
    // running task and lets itself go.
    if (timer)
        m_f->openStory.eraseTimer.release(*timer);
    assign(m_f->openStory.pendingErase, std::optional<PendingErase>(), &Store::OpenStoryState::pendingEraseChanged);
    co_return co_await commitErase(erase);
}

QCoro::Task<bool> StoryStore::commitErase(PendingErase erase)
{
    const QPointer<StoryStore> self(this);
    if (!m_f->openStory.story)
        co_return false;  // dropped unsent
    const quint64 session = m_f->session.epoch;
    // Not retried: on a failure the passage shows again with the trouble.
    StoreCall call(*this, {.busy = Busy::erasing});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.erase(erase.storyID, erase.revision, erase.turnID, std::move(cancel));
    });
    if (!alive(self))
        co_return false;
    // Whether what waits for the erase may go on: it was saved, in this session.
    if (!answer)
        co_return wasAccepted(call.failure()) && alive(self) && m_f->session.epoch == session;
    // Adopted only into the story it was made in.
    if (m_f->openStory.story && m_f->openStory.story->id == erase.storyID) {
        ChangeBatch batch(*this);
        adoptTailStory(std::move(*answer));
        setLastFailure(std::nullopt);
    }
    co_await refreshLibrary();
    co_return true;
}
