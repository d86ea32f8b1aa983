#include "changebatch.h"
#include "storecall.h"
#include "story/storymerge.h"
#include "storyfields.h"

// Opening a story on its newest page, paging older turns in, re-reading, and
// adopting every newer copy through the one merge rule. A task remembers
// the open story's epoch (and for re-reads the passage's) and drops a late result.

namespace {

// The page's story with the page's own turns and revision.
Domain::Story incomingStory(const HostAPI::TurnPageResponse& page)
{
    if (!page.story)
        throw StoryClientError::unreadable(QStringLiteral("The host omitted the story from its first page."));
    Domain::Story story = *page.story;
    story.turns = page.turns;
    story.revision = page.revision;
    return story;
}

bool isNotFound(const std::exception_ptr& error)
{
    const std::optional<StoryClientError> e = clientErrorOf(error);
    return e && e->isHost() && e->status() == 404;
}

} // namespace

QCoro::Task<> StoryStore::open(QString storyID)
{
    const QPointer<StoryStore> self(this);
    if ((m_f->openStory.story && m_f->openStory.story->id == storyID) || m_f->openStory.openingStoryID == storyID)
        co_return;
    const bool switching = m_f->openStory.story || m_f->openStory.openingStoryID;
    const quint64 epoch = ++m_f->openStory.epoch;
    assign(m_f->openStory.openingStoryID, std::optional<QString>(storyID), &Store::OpenStoryState::openingStoryIDChanged);

    co_await flushPendingErase();
    // A later open that started while the erase was sent has done this
    // open's resets for itself; doing them again would close its story.
    if (!alive(self) || m_f->openStory.epoch != epoch)
        co_return;

    // Made inside the batch, so the busy mark joins the resets.
    std::optional<StoreCall> call;
    {
        ChangeBatch batch(*this);
        cancelGeneration(switching);
        resetStoryCompanions();
        setStory(std::nullopt);
        setNextTurnPageBefore(std::nullopt);
        call.emplace(*this, StoreCall::Args{.busy = Busy::story, .epoch = epoch});
    }

    const auto page = co_await call->run([&](StoryClientApi& api, CancelToken cancel) {
        return api.storyPage(storyID, std::move(cancel));
    });
    if (!alive(self))
        co_return;

    const bool adopted = page && call->take([&] {
        ChangeBatch batch(*this);
        adoptTailPage(*page);
        setLastFailure(std::nullopt);
    });

    if (adopted) {
        co_await refreshImageJobs();
        if (!alive(self))
            co_return;
        co_await refreshPortraits();
        if (!alive(self))
            co_return;
        if (m_f->openStory.epoch == epoch && m_f->openStory.story) {
            const Domain::Story opened = *m_f->openStory.story;
            const bool joined = co_await adoptLivePassage(opened, epoch);
            if (!alive(self))
                co_return;
            // A session that ended while the live request ran has no move to settle here.
            if (!joined && m_f->openStory.epoch == epoch)
                recoverPendingAction(opened);
        }
    }

    ChangeBatch batch(*this);
    call.reset();
    if (m_f->openStory.epoch == epoch && m_f->openStory.openingStoryID == storyID)
        assign(m_f->openStory.openingStoryID, std::optional<QString>(), &Store::OpenStoryState::openingStoryIDChanged);
}

void StoryStore::resetStoryCompanions()
{
    cancelTask(m_f->media.jobPollTask);
    setImageJobs({});
    assign(m_f->media.visualBibles, QMap<QString, Domain::VisualBible>(), &Store::MediaState::visualBiblesChanged);
    cancelTask(m_f->media.portraitPollTask);
    assign(m_f->media.portraits, QMap<QString, Domain::CharacterPortrait>(), &Store::MediaState::portraitsChanged);
    m_f->media.portraitBytes.clear();
    assign(m_f->media.portraitsPending, QSet<QString>(), &Store::MediaState::portraitsPendingChanged);
    assign(m_f->media.drawingPortrait, std::optional<QString>(), &Store::MediaState::drawingPortraitChanged);
    assign(m_f->media.lastDirectorResult, std::optional<HostAPI::VisualDirectorResponse>(),
           &Store::MediaState::lastDirectorResultChanged);
    m_f->helper.reset();
    setHostNotice(std::nullopt);
    clearProtocolNotice();
}

void StoryStore::adoptTailPage(const HostAPI::TurnPageResponse& page)
{
    Domain::Story incoming = incomingStory(page);
    setStory(std::move(incoming));
    setNextTurnPageBefore(page.nextBefore);
}

QCoro::Task<> StoryStore::refreshStory()
{
    if (!m_f->openStory.story)
        co_return;
    const QString storyID = m_f->openStory.story->id;
    // A stream begun or ended meanwhile brings its own newer copy.
    StoreCall call(*this, {.reports = false, .stream = m_f->passage.epoch});
    const auto page = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.storyPage(storyID, std::move(cancel));
    });
    if (!call.isCurrent())
        co_return;
    if (page && call.take([&] { mergeRefreshedPage(*page); }))
        co_return;
    // A story gone from the host closes rather than showing a trouble.
    if (isNotFound(call.failure()))
        closeVanishedStory();
    else
        report(call.failure());
}

void StoryStore::mergeRefreshedPage(const HostAPI::TurnPageResponse& page, bool hostDecides)
{
    Domain::Story incoming = incomingStory(page);
    const auto& held = m_f->openStory.story;
    const bool older = held && held->id == incoming.id && held->revision > incoming.revision;
    if (older && !hostDecides)
        return;
    const bool furtherBack = StoryMerge::reachesFurtherBack(held, incoming);
    ChangeBatch batch(*this);
    if (older) {
        // Merged as if the held story were of the copy's revision: its turns
        // from the copy's first on are the host's, the earlier ones stay.
        Domain::Story base = *held;
        base.revision = incoming.revision;
        setStory(StoryMerge::mergeTailSnapshot(std::move(incoming), std::move(base)));
    } else {
        setStory(StoryMerge::mergeTailSnapshot(std::move(incoming), held));
    }
    if (!furtherBack)
        setNextTurnPageBefore(page.nextBefore);
}

void StoryStore::adoptTailStory(Domain::Story incoming)
{
    const auto& held = m_f->openStory.story;
    if (held && held->id == incoming.id && held->revision > incoming.revision)
        return;
    const bool furtherBack = StoryMerge::reachesFurtherBack(held, incoming);
    // A story answer has no page cursor: its first turn serves as one.
    std::optional<qint64> cursor;
    if (!incoming.turns.isEmpty() && incoming.turns.front().sequence > 1)
        cursor = incoming.turns.front().sequence;
    ChangeBatch batch(*this);
    setStory(StoryMerge::mergeTailSnapshot(std::move(incoming), held));
    if (!furtherBack)
        setNextTurnPageBefore(cursor);
}

void StoryStore::closeVanishedStory()
{
    ChangeBatch batch(*this);
    ++m_f->openStory.epoch;
    assign(m_f->openStory.openingStoryID, std::optional<QString>(), &Store::OpenStoryState::openingStoryIDChanged);
    cancelGeneration(true);
    cancelTask(m_f->media.jobPollTask);
    m_f->openStory.eraseTimer.stop();
    assign(m_f->openStory.pendingErase, std::optional<PendingErase>(), &Store::OpenStoryState::pendingEraseChanged);
    setStory(std::nullopt);
    setNextTurnPageBefore(std::nullopt);
    setImageJobs({});
    assign(m_f->media.visualBibles, QMap<QString, Domain::VisualBible>(), &Store::MediaState::visualBiblesChanged);
    assign(m_f->media.lastDirectorResult, std::optional<HostAPI::VisualDirectorResponse>(),
           &Store::MediaState::lastDirectorResultChanged);
    m_f->helper.reset();
    setLastFailure(std::nullopt);
    setLastFailedOrigin(std::nullopt);
    setHostNotice(std::nullopt);
}

QCoro::Task<> StoryStore::loadEarlierTurns()
{
    const QPointer<StoryStore> self(this);
    if (!m_f->openStory.story || !m_f->openStory.nextTurnPageBefore || m_f->openStory.isLoadingEarlierTurns)
        co_return;
    const QString storyID = m_f->openStory.story->id;
    const qint64 cursor = *m_f->openStory.nextTurnPageBefore;
    // The failure is reported with the mark cleared, in one batch.
    StoreCall call(*this, {.reports = false});
    assign(m_f->openStory.isLoadingEarlierTurns, true, &Store::OpenStoryState::isLoadingEarlierTurnsChanged);

    const auto page = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.olderTurns(storyID, cursor, std::move(cancel));
    });
    // The mark is cleared even after another story came.
    if (!alive(self))
        co_return;

    ChangeBatch batch(*this);
    if (call.failure()) {
        if (call.isCurrent())
            report(call.failure());
    } else if (page && m_f->openStory.story && m_f->openStory.story->id == storyID) {
        Domain::Story story = *m_f->openStory.story;
        QSet<QString> held;
        held.reserve(story.turns.size());
        for (const Domain::Turn& turn : story.turns)
            held.insert(turn.id);
        QList<Domain::Turn> turns;
        for (const Domain::Turn& turn : page->turns) {
            if (!held.contains(turn.id))
                turns.append(turn);
        }
        turns.append(std::move(story.turns));
        StoryMerge::sortBySequence(turns);
        story.turns = std::move(turns);
        story.revision = std::max(story.revision, page->revision);
        setStory(std::move(story));
        setNextTurnPageBefore(page->nextBefore);
        setLastFailure(std::nullopt);
    }
    assign(m_f->openStory.isLoadingEarlierTurns, false, &Store::OpenStoryState::isLoadingEarlierTurnsChanged);
}
