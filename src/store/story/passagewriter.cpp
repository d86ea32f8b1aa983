#include "changebatch.h"
#include "durations.h"
#include "storecall.h"
#include "storyfields.h"

// The passage being written: the reader's move stored before it is sent, the
// one place a passage stream starts, and the stream task that carries the
// move or rewrite to the host and hands every frame to `follow`.

namespace {

qint64 lastSequence(const Domain::Story& story)
{
    return story.turns.isEmpty() ? 0 : story.turns.last().sequence;
}

bool isTransient(const StoryClientError& error)
{
    return error.kind() == StoryClientError::Kind::unreachable || error.kind() == StoryClientError::Kind::interrupted;
}

} // namespace

void StoryStore::cancelGeneration(bool clearPendingAction)
{
    ChangeBatch batch(*this);
    if (clearPendingAction) {
        forgetPendingAction();
        forgetRewrite();
    }
    ++m_f->passage.epoch;
    cancelTask(m_f->passage.streamTask);
    assign(m_f->passage.generation, std::optional<TurnGeneration>(), &Store::PassageState::generationChanged);
    m_f->passage.settledStory.reset();
}

void StoryStore::send(Domain::ActionMode mode, QString text, std::optional<Domain::DirectorIntent> director,
                      std::optional<QString> rollID)
{
    // One guard for the move, whichever way the reader asked for it: a press
    // that reaches the move twice (its second half landing on the window's
    // Continue once the field has gone, or on the send button once a fast
    // host or a quick refusal has ended the first) writes once. The window
    // runs from the start of the last move, on the store's clock.
    if (!acceptsMove())
        return;
    sendMove(mode, std::move(text), std::move(director), std::move(rollID));
}

bool StoryStore::acceptsMove() const
{
    const std::optional<qint64>& last = m_f->passage.moveStartedAt;
    return m_f->openStory.story && !m_f->passage.generation &&
           !(last && clock().elapsedMs() - *last < StoreTimes::ms(StoreTimes::doublePress));
}

void StoryStore::sendMove(Domain::ActionMode mode, QString text, std::optional<Domain::DirectorIntent> director,
                          std::optional<QString> rollID)
{
    if (!m_f->openStory.story || m_f->passage.generation)
        return;
    const QString trimmed = text.trimmed();
    if (mode != Domain::ActionMode::continue_ && trimmed.isEmpty())
        return;
    m_f->passage.moveStartedAt = clock().elapsedMs();
    const Domain::Story& story = *m_f->openStory.story;
    // One move is stored at a time: another story's, not yet known to be
    // written, goes back to that story's composer before this one takes
    // its place.
    if (const std::optional<PendingAction> kept = storedPendingAction(); kept && kept->storyID != story.id)
        handBackMove(*kept);
    // Stored at once, for whatever reads it before the passage is asked for
    // (a cancel hands it back); the passage waits for it to reach the disk.
    keepPendingAction(PendingAction{.storyID = story.id,
                                    .mode = mode,
                                    .text = trimmed,
                                    .turnCount = lastSequence(story),
                                    .director = director,
                                    .rollID = rollID,
                                    .revision = story.revision});

    HostAPI::TurnRequest request;
    request.mode = mode;
    request.text = trimmed;
    request.director = director;
    request.rollID = rollID;
    const QString storyID = story.id;
    beginStream(TurnGeneration::Origin::action(mode, trimmed, director, std::move(rollID)),
                [storyID, request](StoryClientApi& client, qint64 revision, CancelToken cancel) {
                    HostAPI::TurnRequest expecting = request;
                    expecting.expectedRevision = revision;
                    return client.streamTurn(storyID, std::move(expecting), std::move(cancel));
                });
}

void StoryStore::retryLatest(std::optional<Domain::DirectorIntent> director, std::optional<QString> text)
{
    if (!m_f->openStory.story || m_f->openStory.story->turns.isEmpty() || m_f->passage.generation)
        return;
    HostAPI::RetryRequest request;
    request.director = director;
    request.text = text;
    const QString storyID = m_f->openStory.story->id;
    // The reader's direction is held until the story shows the rewrite
    // written; one held for another rewrite goes back to its page first.
    TurnGeneration::Origin origin = TurnGeneration::Origin::retry(director, std::move(text));
    if (std::optional<PendingRewrite> rewrite = PendingRewrite::of(*m_f->openStory.story, director, request.text)) {
        if (const auto& kept = m_f->passage.keptRewrite;
            kept && (kept->storyID != storyID || !kept->isSentAs(origin)))
            forgetRewrite();
        m_f->passage.keptRewrite = std::move(rewrite);
    }
    beginStream(std::move(origin),
                [storyID, request](StoryClientApi& client, qint64 revision, CancelToken cancel) {
                    HostAPI::RetryRequest expecting = request;
                    expecting.expectedRevision = revision;
                    return client.streamRetry(storyID, std::move(expecting), std::move(cancel));
                });
}

void StoryStore::beginStream(TurnGeneration::Origin origin, Opener open)
{
    const TaskHandle task;
    quint64 stream = 0;
    {
        ChangeBatch batch(*this);
        // A rewrite held for the reader goes back to its page when another
        // passage is asked for in its place.
        std::optional<PendingRewrite> sent;
        if (auto& kept = m_f->passage.keptRewrite; kept && m_f->openStory.story &&
                                                   kept->storyID == m_f->openStory.story->id && kept->isSentAs(origin))
            sent = std::exchange(kept, std::nullopt);
        forgetRewrite();
        // A rewrite never leaves a stored move behind.
        cancelGeneration(origin.isRetry());
        m_f->passage.keptRewrite = std::move(sent);
        setLastFailure(std::nullopt);
        setLastFailedOrigin(std::nullopt);
        assign(m_f->passage.generation, std::optional<TurnGeneration>(std::in_place, origin, m_f->openStory.story ? m_f->openStory.story->revision : 0),
               &Store::PassageState::generationChanged);
        stream = m_f->passage.epoch;
        m_f->passage.streamTask = task;
    }
    // The task runs at once up to its first wait; its handle is in place first.
    runStream(std::move(origin), std::move(open), client(), stream, task);
}

bool StoryStore::isCurrent(const QPointer<StoryStore>& self, const TaskHandle& task, quint64 stream)
{
    return alive(self) && !task.isCancelled() && self->m_f->passage.epoch == stream;
}

bool StoryStore::endsSession(const std::exception_ptr& error) const
{
    const std::optional<StoryClientError> e = clientErrorOf(error);
    return e && e->isHost() && (e->status() == 401 || e->status() == 403) && m_f->session.endpoint == m_f->production;
}

void StoryStore::endSessionDuringPassage(const std::exception_ptr& error)
{
    // The stored move stays: the next key change forgets it.
    ChangeBatch batch(*this);
    cancelGeneration(false);
    report(error);
}

QCoro::Task<> StoryStore::runStream(TurnGeneration::Origin origin, Opener open,
                                    std::shared_ptr<StoryClientApi> api, quint64 stream, TaskHandle task)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        const QPointer<StoryStore> self(this);
        // An erase still in its undo window reaches the host before the move.
        co_await flushPendingErase();
        if (!isCurrent(self, task, stream))
            co_return;
        // The move reaches the disk before it is sent, as it stands against
        // the story read last: a story read again meanwhile has it written
        // again. Cancelled meanwhile, nothing is sent.
        for (const auto* move = origin.asAction(); move && m_f->openStory.story;) {
            const Domain::Story& story = *m_f->openStory.story;
            const qint64 against = story.revision;
            // Named, not a temporary of the co_await: GCC 12 destroys such a
            // temporary twice.
            PendingAction told{.storyID = story.id,
                               .mode = move->mode,
                               .text = move->text,
                               .turnCount = lastSequence(story),
                               .director = move->director,
                               .rollID = move->rollID,
                               .revision = against};
            co_await writePendingAction(std::move(told), task.token());
            if (!isCurrent(self, task, stream))
                co_return;
            if (!m_f->openStory.story || m_f->openStory.story->revision == against)
                break;
        }
        if (!m_f->openStory.story) {
            // Nothing to write into (the erase ended the session, say): the
            // composer must not stay blocked.
            ChangeBatch batch(*this);
            assign(m_f->passage.generation, std::optional<TurnGeneration>(), &Store::PassageState::generationChanged);
            m_f->passage.settledStory.reset();
            co_return;
        }
        const QString storyID = m_f->openStory.story->id;
        const qint64 revision = m_f->openStory.story->revision;
        if (m_f->passage.generation && m_f->passage.generation->baseRevision != revision) {
            m_f->passage.generation->baseRevision = revision;
            notify(&Store::PassageState::generationChanged);
        }

        StoreCall call(*this, StoreCall::inStream(stream, task, api));
        const auto settled = co_await call.run([&](StoryClientApi& client, CancelToken cancel) -> QCoro::Task<bool> {
            FrameStream frames = co_await open(client, revision, std::move(cancel));
            if (!isCurrent(self, task, stream))
                co_return false;
            co_return co_await follow(frames, stream, task);
        });
        if (!call.isCurrent())
            co_return;
        const std::exception_ptr failure = call.failure();
        if (!failure) {
            if (!*settled)
                co_await rejoinPassage(storyID, stream, api, false, task);
            co_return;
        }

        const std::optional<StoryClientError> error = clientErrorOf(failure);
        if (error && isTransient(*error)) {
            co_await rejoinPassage(storyID, stream, api, false, task);
        } else if (error && error->isHostCode(QStringLiteral("generation_in_progress"))) {
            co_await rejoinPassage(storyID, stream, api, true, task);
            // The reader has followed the passage that stood in the way (another
            // window's move) to its end. A refused move is kept as the stored
            // move, but a direction written for a rewrite would go without a
            // word: it is shown, calmly, and "Try again" sends it over the
            // story as it is now. A failure of that passage speaks first.
            const auto* retry = origin.asRetry();
            if (isCurrent(self, task, stream) && retry && retry->text && !retry->text->trimmed().isEmpty() &&
                !m_f->passage.generation && m_f->openStory.story && !m_f->status.lastFailure) {
                ChangeBatch batch(*this);
                setLastFailure(Trouble{QStringLiteral("The story moved on before your rewrite was written."),
                                       QStringLiteral("Your direction: “") + retry->text->trimmed() +
                                           QStringLiteral("”\nRead the latest passage, then try again to rewrite it "
                                                          "this way."),
                                       false, true});
                setLastFailedOrigin(origin);
                setFailedRevision(m_f->openStory.story->revision);
            }
            // The host refused it: it goes back to its page unless offered.
            if (isCurrent(self, task, stream) && !m_f->passage.generation) {
                if (auto& kept = m_f->passage.keptRewrite; kept && kept->isSentAs(origin))
                    kept->knownUnwritten = true;
                settleRewrite();
            }
        } else if (endsSession(failure)) {
            endSessionDuringPassage(failure);
        } else {
            endStream(Trouble::fromError(failure));
        }
    } catch (...) {
    }
}
