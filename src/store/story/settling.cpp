#include "changebatch.h"
#include "storecall.h"
#include "story/failedpassage.h"
#include "story/storymerge.h"
#include "storyfields.h"

// Settling a passage: adopting what the host wrote, or showing the failure
// and then checking the saved story to say whether the move was written.
// Settling never sends a move again; only the reader's "Try again" does.

namespace {

QString selectedVariantOfLastTurn(const std::optional<Domain::Story>& story)
{
    if (!story || story->turns.isEmpty())
        return {};
    const std::optional<Domain::QuillmereVariant> selected = story->turns.last().selectedVariant();
    return selected ? selected->id : QString();
}

} // namespace

void StoryStore::commitSettledStream()
{
    if (!m_f->passage.generation)
        return;
    const TurnGeneration ended = *m_f->passage.generation;

    if (!ended.failure) {
        const QString previousVariantID = selectedVariantOfLastTurn(m_f->openStory.story);
        {
            ChangeBatch batch(*this);
            // Only into the story it was written for (a sign-out may have closed it).
            auto& settled = m_f->passage.settledStory;
            if (settled && m_f->openStory.story && m_f->openStory.story->id == settled->id)
                setStory(StoryMerge::mergeTailSnapshot(std::move(*settled), m_f->openStory.story));
            if (ended.origin.asAction() && !ended.adopted)
                removePendingAction();
            m_f->passage.settledStory.reset();
            assign(m_f->passage.generation, std::optional<TurnGeneration>(), &Store::PassageState::generationChanged);
        }
        narrateIfAsked(previousVariantID);
        // From the event loop: both begin after this commit and the narration
        // (the library once, though the adopted passage asked for it too).
        QMetaObject::invokeMethod(this, [this] { refreshStory(); }, Qt::QueuedConnection);
        readLibraryAgainSoon();
        return;
    }

    ChangeBatch batch(*this);
    setLastFailure(FailedPassage::whileChecking(ended));
    setLastFailedOrigin(std::nullopt);
    setFailedRevision(ended.baseRevision);
    assign(m_f->passage.generation, std::optional<TurnGeneration>(), &Store::PassageState::generationChanged);
    m_f->passage.settledStory.reset();
    if (!m_f->openStory.story)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, storyID = m_f->openStory.story->id, storyEpoch = m_f->openStory.epoch, stream = m_f->passage.epoch, ended] {
            checkSavedStory(storyID, storyEpoch, stream, ended);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> StoryStore::checkSavedStory(QString storyID, quint64 storyEpoch, quint64 stream, TurnGeneration ended)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        // A refused key ends the session; any other failure leaves it unknown
        // whether the passage was saved.
        StoreCall call(*this, {.reports = false, .epoch = storyEpoch, .stream = stream});
        const auto page = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
            return api.storyPage(storyID, std::move(cancel));
        });
        if (!call.isCurrent())
            co_return;
        if (page)
            call.take([&] { mergeRefreshedPage(*page, true); });
        ChangeBatch batch(*this);
        if (const std::exception_ptr& failure = call.failure()) {
            if (endsSession(failure)) {
                endSessionDuringPassage(failure);
                co_return;
            }
            setLastFailure(Trouble{QStringLiteral("The connection was interrupted."),
                                   QStringLiteral("We could not check whether the passage was saved. Reconnect and try again."),
                                   false, false});
            setLastFailedOrigin(ended.origin);
            co_return;
        }
        if (m_f->openStory.story && m_f->openStory.story->revision == ended.baseRevision) {
            // The host wrote nothing.
            if (ended.failureNeedsPlan) {
                // Refused for want of a plan: only the plans are offered, never
                // a retry, and the move is the reader's again (the composer
                // takes it back), so none is kept to offer after a restart.
                setLastFailure(FailedPassage::nothingWritten(ended));
                setLastFailedOrigin(std::nullopt);
                setFailedRevision(std::nullopt);
                if (ended.origin.asAction()) {
                    // The composer takes its own move back as the refusal
                    // shows; a direction's page has closed, so its copy does.
                    if (const std::optional<PendingAction> kept = storedPendingAction(); kept && kept->director)
                        handBackMove(*kept);
                    removePendingAction();
                }
                // A rewrite's direction goes back to its page as well.
                settleRewrite();
                co_return;
            }
            setLastFailure(FailedPassage::nothingWritten(ended));
            setLastFailedOrigin(ended.origin);
            settleRewrite();
            co_return;
        }
        setLastFailure(std::nullopt);
        setLastFailedOrigin(std::nullopt);
        setFailedRevision(std::nullopt);
        if (m_f->openStory.story)
            recoverPendingAction(*m_f->openStory.story);
        settleRewrite();
    } catch (...) {
    }
}

QCoro::Task<> StoryStore::settleFromSavedStory(QString storyID, quint64 stream)
{
    if (!m_f->passage.generation)
        co_return;
    const TurnGeneration::Origin origin = m_f->passage.generation->origin;
    const qint64 baseRevision = m_f->passage.generation->baseRevision;
    const bool adopted = m_f->passage.generation->adopted;

    // A refused key ends the session; otherwise the saved story as read (or
    // as held, when it could not be read) decides how the passage ended.
    StoreCall call(*this, {.scope = StoreCall::Scope::stream, .reports = false, .epoch = stream});
    const auto page = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.storyPage(storyID, std::move(cancel));
    });
    if (!call.isCurrent())
        co_return;
    if (call.failure() && endsSession(call.failure())) {
        endSessionDuringPassage(call.failure());
        co_return;
    }
    ChangeBatch batch(*this);
    if (page)
        call.take([&] { mergeRefreshedPage(*page); });
    assign(m_f->passage.generation, std::optional<TurnGeneration>(), &Store::PassageState::generationChanged);
    m_f->passage.settledStory.reset();
    if (m_f->openStory.story && m_f->openStory.story->revision != baseRevision) {
        // The host wrote something: the stored move decides what it was.
        setLastFailure(std::nullopt);
        setLastFailedOrigin(std::nullopt);
        setFailedRevision(std::nullopt);
        if (origin.asAction())
            recoverPendingAction(*m_f->openStory.story);
        if (page)
            settleRewrite();
        co_return;
    }
    setLastFailure(Trouble::fromError(std::make_exception_ptr(StoryClientError::interrupted())));
    setLastFailedOrigin(adopted ? std::nullopt : std::optional<TurnGeneration::Origin>(origin));
    setFailedRevision(baseRevision);
    if (page)
        settleRewrite();
    else if (adopted)
        forgetRewrite();
}
