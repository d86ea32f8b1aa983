#include "changebatch.h"
#include "clockpause.h"
#include "durations.h"
#include "storecall.h"
#include "storyfields.h"

// Joining a passage the host is still writing: on opening a story, after a
// stream broke off, and after the host refused a move because it was already
// writing one. A rejoin waits 1 s, doubling up to 15 s, between attempts, in
// 0.2 s slices that a reconnect's nudge or a cancellation cuts short.

namespace {

// What the joining task of an opened story waits out rather than failing on.
bool rejoinsAfterJoin(const std::exception_ptr& error)
{
    const auto e = clientErrorOf(error);
    return e && (e->kind() == StoryClientError::Kind::unreachable || e->kind() == StoryClientError::Kind::interrupted ||
                 e->isHostCode(QStringLiteral("generation_in_progress")));
}

// What the rejoin loop waits out: a host that is away, busy or struggling.
bool isTransientForRejoin(const std::exception_ptr& error)
{
    const auto e = clientErrorOf(error);
    if (!e)
        return false;
    if (e->kind() == StoryClientError::Kind::unreachable || e->kind() == StoryClientError::Kind::interrupted)
        return true;
    if (!e->isHost())
        return false;
    const int status = e->status();
    return e->isHostCode(QStringLiteral("generation_in_progress")) || status == 408 || status == 429 ||
           (status >= 500 && status <= 599);
}

TurnGeneration adoptedGeneration(TurnGeneration::Origin origin, qint64 baseRevision)
{
    TurnGeneration generation(std::move(origin), baseRevision);
    generation.adopted = true;
    return generation;
}

TurnGeneration::Origin adoptedContinue()
{
    return TurnGeneration::Origin::action(Domain::ActionMode::continue_, QString());
}

} // namespace

QCoro::Task<bool> StoryStore::adoptLivePassage(Domain::Story story, quint64 epoch)
{
    if (m_f->passage.generation)
        co_return false;
    // A refused key ends the session; any other failure only means the
    // story opens without joining.
    StoreCall call(*this, {.reports = false, .epoch = epoch});
    auto joining = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.liveStream(story.id, story.revision, std::move(cancel));
    });
    if (!call.isCurrent())
        co_return false;
    if (call.failure()) {
        if (endsSession(call.failure()))
            endSessionDuringPassage(call.failure());
        co_return false;
    }
    std::optional<StoryClient::LivePassage>& live = *joining;
    if (!live || m_f->passage.generation || !m_f->openStory.story || m_f->openStory.story->id != story.id)
        co_return false;

    std::optional<TurnGeneration> generation;
    if (live->isRetry) {
        generation = adoptedGeneration(TurnGeneration::Origin::retry(), story.revision);
    } else if (const std::optional<PendingAction> action = PendingAction::keptFor(m_f->defaults, story.id)) {
        // The host is writing the reader's own stored move.
        generation.emplace(TurnGeneration::Origin::action(action->mode, action->text, action->director, action->rollID),
                           story.revision);
    } else {
        generation = adoptedGeneration(adoptedContinue(), story.revision);
    }
    const TaskHandle task;
    quint64 stream = 0;
    {
        ChangeBatch batch(*this);
        assign(m_f->passage.generation, std::move(generation), &Store::PassageState::generationChanged);
        setLastFailure(std::nullopt);
        setLastFailedOrigin(std::nullopt);
        stream = m_f->passage.epoch;
        cancelTask(m_f->passage.streamTask);
        m_f->passage.streamTask = task;
    }
    followLivePassage(std::move(*live), story.id, client(), stream, task);
    co_return true;
}

QCoro::Task<> StoryStore::followLivePassage(StoryClient::LivePassage live, QString storyID,
                                            std::shared_ptr<StoryClientApi> api, quint64 stream, TaskHandle task)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        StoreCall call(*this, StoreCall::inStream(stream, task, api));
        const auto settled = co_await call.run([&](StoryClientApi&, CancelToken) {
            return follow(live.events, stream, task);
        });
        if (!call.isCurrent())
            co_return;
        const std::exception_ptr failure = call.failure();
        if (!failure) {
            if (!*settled)
                co_await rejoinPassage(storyID, stream, api, false, task);
            co_return;
        }
        if (rejoinsAfterJoin(failure))
            co_await rejoinPassage(storyID, stream, api, false, task);
        else if (endsSession(failure))
            endSessionDuringPassage(failure);
        else
            endStream(Trouble::fromError(failure));
    } catch (...) {
    }
}

QCoro::Task<> StoryStore::rejoinPassage(QString storyID, quint64 stream, std::shared_ptr<StoryClientApi> api,
                                        bool refused, TaskHandle task)
{
    const QPointer<StoryStore> self(this);
    if (refused && m_f->passage.generation) {
        // The passage under way is not the reader's move.
        assign(m_f->passage.generation,
               std::optional<TurnGeneration>(adoptedGeneration(adoptedContinue(), m_f->passage.generation->baseRevision)),
               &Store::PassageState::generationChanged);
    }
    qint64 delay = StoreTimes::ms(StoreTimes::rejoinFirstWait);
    int failedAttempts = 0;
    Clock& clock = *m_f->timing.clock;

    while (isCurrent(self, task, stream) && m_f->passage.generation) {
        StoreCall call(*this, StoreCall::inStream(stream, task, api));
        auto live = co_await call.run([&](StoryClientApi& client, CancelToken cancel) {
            return client.liveStream(storyID, std::nullopt, std::move(cancel));
        });
        if (!call.isCurrent())
            co_return;
        if (live && !*live) {
            // Nothing is written any more: the saved story decides.
            co_await settleFromSavedStory(storyID, stream);
            co_return;
        }
        if (live) {
            if (refused && (*live)->isRetry && m_f->passage.generation) {
                assign(m_f->passage.generation,
                       std::optional<TurnGeneration>(
                           adoptedGeneration(TurnGeneration::Origin::retry(), m_f->passage.generation->baseRevision)),
                       &Store::PassageState::generationChanged);
            }
            if (auto& generation = m_f->passage.generation) {
                // The host sends the passage again from its start: what is on
                // screen stays until the replay goes further.
                generation->phaseHistory.clear();
                generation->attempts.clear();
                generation->issues.clear();
                generation->failure.reset();
                generation->failureNeedsPlan = false;
                generation->waitingForConnection = false;
                generation->prose.isOpen = true;
                generation->prose.replayed = QString();
                notify(&Store::PassageState::generationChanged);
            }
            const auto settled = co_await call.run([&](StoryClientApi&, CancelToken) {
                return follow((*live)->events, stream, task);
            });
            if (!call.isCurrent())
                co_return;
            if (settled && *settled) {
                // A refused move: once the passage that stood in its way
                // settled, the saved story tells whether the move was written.
                if (refused) {
                    co_await refreshStory();
                    if (isCurrent(self, task, stream) && m_f->openStory.story)
                        recoverPendingAction(*m_f->openStory.story);
                }
                co_return;
            }
        }
        if (const std::exception_ptr& failure = call.failure()) {
            if (endsSession(failure)) {
                endSessionDuringPassage(failure);
                co_return;
            }
            if (!isTransientForRejoin(failure)) {
                endStream(Trouble::fromError(failure));
                co_return;
            }
        }

        ++failedAttempts;
        if (failedAttempts >= 2 && m_f->passage.generation && !m_f->passage.generation->waitingForConnection) {
            m_f->passage.generation->waitingForConnection = true;
            notify(&Store::PassageState::generationChanged);
        }
        m_f->passage.rejoinNudged = false;
        const qint64 deadline = clock.elapsedMs() + delay;
        while (alive(self) && clock.elapsedMs() < deadline && !m_f->passage.rejoinNudged && !task.isCancelled())
            co_await pauseFor(clock, StoreTimes::ms(StoreTimes::rejoinSlice), task.token());
        delay = std::min(delay * 2, StoreTimes::ms(StoreTimes::rejoinLongestWait));
        if (task.isCancelled())
            co_return;
    }
}
