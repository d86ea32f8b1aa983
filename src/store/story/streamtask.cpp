#include "changebatch.h"
#include "nextturn.h"
#include "story/passageframes.h"
#include "storyfields.h"

#include <algorithm>
#include <utility>

// Following a passage stream frame by frame: each frame changes the live
// passage in place or the staged copy of the story that settling adopts; the
// change signals of the frames one read brought go out together after them.

namespace {

// A kind shown in a notice: at most this many characters, then "…".
constexpr qsizetype shownKindLength = 64;
// The notices of a run kept for the developer panel, newest last.
constexpr qsizetype keptNotices = 100;
// Kinds remembered as noticed; once full, later kinds are not noticed.
constexpr qsizetype rememberedKinds = 100;

QString shownKind(const QString& kind)
{
    const QList<uint> points = kind.toUcs4();
    if (points.size() <= shownKindLength)
        return kind;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), shownKindLength) +
           QStringLiteral("…");
}

} // namespace

QCoro::Task<bool> StoryStore::follow(FrameStream& frames, quint64 stream, TaskHandle task)
{
    const QPointer<StoryStore> self(this);
    // Frames come a read's worth at a time; a plain loop takes each batch, so
    // a burst of any size needs no deeper stack than one frame.
    auto batch = co_await frames.begin();
    // A delta longer than what is left of a turn's share of prose (a hostile
    // host's megabytes in one frame) is taken a share at a time, over as
    // many turns: appending it whole, and drawing the change, held the
    // window for a tenth of a second and more. Every character reaches the
    // passage, in order.
    std::optional<HostAPI::StreamEvent> held;
    qsizetype heldFrom = 0;
    while (batch != frames.end()) {
        // The frames of one read change the store together: a flood of
        // thousands of deltas, notices or image jobs in one read is one
        // change signal of each kind, not one a frame. A read holding more
        // than a turn's share is taken over several turns of the event loop,
        // each its own change, so the window answers between them.
        bool done = false;
        bool spent = false;
        {
            ChangeBatch changes(*this);
            int framesTaken = 0;
            qsizetype proseTaken = 0;
            while (!done && isCurrent(self, task, stream)) {
                if (framesTaken >= streamFramesPerTurn || proseTaken >= streamProsePerTurn) {
                    spent = true;
                    break;
                }
                std::optional<HostAPI::StreamEvent> frame = held ? std::exchange(held, std::nullopt) : (*batch).next();
                if (!frame)
                    break;
                ++framesTaken;
                const qsizetype left = frame->delta.size() - heldFrom;
                const qsizetype room = streamProsePerTurn - proseTaken;
                if (frame->kind() == HostAPI::StreamEvent::Kind::delta && (heldFrom > 0 || left > room)) {
                    qsizetype take = std::min(left, room);
                    // Never between the two halves of a surrogate pair: with
                    // room for one unit only, the pair waits for the next turn.
                    if (take < left && frame->delta.at(heldFrom + take - 1).isHighSurrogate())
                        --take;
                    HostAPI::StreamEvent part;
                    part.type = frame->type;
                    part.delta = frame->delta.mid(heldFrom, take);
                    proseTaken += take;
                    heldFrom += take;
                    if (heldFrom < frame->delta.size()) {
                        // The rest waits for the next turn, this one's share spent.
                        held = std::move(frame);
                        proseTaken = streamProsePerTurn;
                    } else {
                        heldFrom = 0;
                    }
                    if (take > 0)
                        consume(part);
                    continue;
                }
                proseTaken += frame->delta.size();
                done = frame->kind() == HostAPI::StreamEvent::Kind::done;
                consume(*frame);
            }
        }
        // A slot of the batch's changes may have stopped this passage.
        if (!isCurrent(self, task, stream))
            co_return true;
        if (done) {
            if (m_f->passage.generation && m_f->passage.generation->prose.isOpen) {
                m_f->passage.generation->prose.isOpen = false;
                notify(&Store::PassageState::generationChanged);
            }
            commitSettledStream();
            co_return true;
        }
        if (spent) {
            co_await nextTurn(task.token());
            if (!isCurrent(self, task, stream))
                co_return true;
            continue;
        }
        co_await ++batch;
    }
    if (!isCurrent(self, task, stream))
        co_return true;
    if (!m_f->passage.generation)
        co_return false;
    if (m_f->passage.generation->failure) {
        if (m_f->passage.generation->prose.isOpen) {
            m_f->passage.generation->prose.isOpen = false;
            notify(&Store::PassageState::generationChanged);
        }
        commitSettledStream();
        co_return true;
    }
    co_return false;
}

void StoryStore::endStream(std::optional<Trouble> failure)
{
    if (auto& generation = m_f->passage.generation) {
        const TurnGeneration before = *generation;
        generation->prose.isOpen = false;
        // The first failure recorded stays.
        if (failure && !generation->failure) {
            generation->failure = failure->message;
            generation->failureIsCalm = failure->calm;
            generation->failureNeedsPlan = failure->needsPlan;
        }
        if (!(*generation == before))
            notify(&Store::PassageState::generationChanged);
    }
    commitSettledStream();
}

void StoryStore::consume(const HostAPI::StreamEvent& frame)
{
    const PassageFrames::Outcome outcome = PassageFrames::consume(frame, m_f->passage.generation,
                                                                  m_f->passage.settledStory, m_f->openStory.story);
    if (outcome.hostNotice)
        setHostNotice(Trouble{*outcome.hostNotice, std::nullopt, false, false});
    if (outcome.job) {
        merge(*outcome.job);
        startPolling(Poll::jobs);
    }
    if (outcome.unknownKind)
        noteUnknownFrame(*outcome.unknownKind);
    if (outcome.generationChanged)
        notify(&Store::PassageState::generationChanged);
}

void StoryStore::noteUnknownFrame(const QString& kind)
{
    const QString trimmed = kind.trimmed();
    if (trimmed.isEmpty() || m_f->passage.seenUnknownFrames.contains(trimmed) ||
        m_f->passage.seenUnknownFrames.size() >= rememberedKinds)
        return;
    m_f->passage.seenUnknownFrames.insert(trimmed);
    const Trouble notice{QStringLiteral("This host sends “") + shownKind(trimmed) +
                             QStringLiteral("”, which this version doesn't read."),
                         QStringLiteral("Nothing is lost on disk. Update the app to see what it does."), false, false};
    ChangeBatch batch(*this);
    assign(m_f->passage.protocolNotice, std::optional<Trouble>(notice), &Store::PassageState::protocolNoticeChanged);
    m_f->passage.protocolNoticeLog.append(notice);
    if (m_f->passage.protocolNoticeLog.size() > keptNotices)
        m_f->passage.protocolNoticeLog.remove(0, m_f->passage.protocolNoticeLog.size() - keptNotices);
    notify(&Store::PassageState::protocolNoticeLogChanged);
}

// ---- Failures and notices --------------------------------------------------------------

std::optional<qint64> StoryStore::failedRevision() const { return m_f->passage.failedRevision; }
const std::optional<StoryStore::Trouble>& StoryStore::protocolNotice() const { return m_f->passage.protocolNotice; }
const QList<StoryStore::Trouble>& StoryStore::protocolNoticeLog() const { return m_f->passage.protocolNoticeLog; }

void StoryStore::clearProtocolNotice()
{
    assign(m_f->passage.protocolNotice, std::optional<Trouble>(), &Store::PassageState::protocolNoticeChanged);
}

void StoryStore::setFailedRevision(std::optional<qint64> revision)
{
    assign(m_f->passage.failedRevision, revision, &Store::PassageState::failedRevisionChanged);
}
