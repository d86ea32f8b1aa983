/*
 * Applies stream frames one by one, with `consume` as the way in. A notice is answered first, then
 * frames without a generation are dropped, then an unread kind is reported, and the rest go
 * through the switch. Story changes never touch the open story: they collect in `staged`, so a
 * later frame builds on what earlier ones left there. A frame's whole story is preferred to its
 * single turn or bare revision.
 */
#include "story/passageframes.h"

#include "story/storymerge.h"
#include "wirefields.h"

#include <algorithm>

namespace PassageFrames {

namespace {

// The staged copy, else the open story: what a frame's change builds on.
const std::optional<Domain::Story>& baseOf(const std::optional<Domain::Story>& staged,
                                           const std::optional<Domain::Story>& open)
{
    // A reference to one of the two, not a copy: it may be `staged` itself, so callers copy the
    // story before they assign `staged`.
    return staged ? staged : open;
}

void stageTurn(const Domain::Turn& turn, std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open)
{
    const std::optional<Domain::Story>& base = baseOf(staged, open);
    if (!base)
        return;
    Domain::Story copy = *base;
    const auto same = std::find_if(copy.turns.begin(), copy.turns.end(), [&](const Domain::Turn& held) {
        // The sequence counts as well as the id: with turns 1 to 3 held, a turn 3 under a new id
        // replaces the held one, while a turn 4 is appended.
        return held.id == turn.id || held.sequence == turn.sequence;
    });
    if (same != copy.turns.end()) {
        *same = turn;
    } else {
        copy.turns.append(turn);
        // The order matters beyond this file: the store takes `turns.last()` as the latest turn.
        StoryMerge::sortBySequence(copy.turns);
    }
    staged = std::move(copy);
}

void stageRevision(qint64 revision, std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open)
{
    const std::optional<Domain::Story>& base = baseOf(staged, open);
    if (!base)
        return;
    Domain::Story copy = *base;
    // Turns staged by earlier frames stay; only the revision moves on.
    copy.revision = revision;
    staged = std::move(copy);
}

} // namespace

void stage(Domain::Story incoming, std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open)
{
    // The staged copy is replaced here: its turns move.
    std::optional<Domain::Story> base = staged ? std::move(staged) : open;
    staged = StoryMerge::mergeTailSnapshot(std::move(incoming), std::move(base));
}

Outcome consume(const HostAPI::StreamEvent& frame, std::optional<TurnGeneration>& live,
                std::optional<Domain::Story>& staged, const std::optional<Domain::Story>& open)
{
    using Kind = HostAPI::StreamEvent::Kind;
    Outcome outcome;
    const std::optional<Kind> kind = frame.kind();
    // Answered before the check for a generation, so a notice still arrives when no passage is
    // being written. A blank one leaves the outcome empty.
    if (kind == Kind::notice) {
        const QString message = frame.message.trimmed();
        if (!message.isEmpty())
            outcome.hostNotice = message;
        return outcome;
    }
    if (!live)
        return outcome;
    TurnGeneration& generation = *live;
    bool changed = false;

    // A kind that cannot be read may still bring a story, which is staged all the same.
    if (!kind) {
        if (frame.story)
            stage(*frame.story, staged, open);
        outcome.unknownKind = frame.type;
        return outcome;
    }
    switch (*kind) {
    case Kind::phase: {
        const GenerationPhase next{frame.phase};
        // Copied before `observe`, which may change the history. If the history was empty and
        // gains its first entry, `isEmpty()` is false and `!last` true, so the frame counts as a
        // change even when the phase is the same.
        const std::optional<GenerationPhase> last =
            generation.phaseHistory.isEmpty() ? std::nullopt : std::optional(generation.phaseHistory.last());
        changed = !(generation.phase == next);
        generation.observe(next);
        changed = changed || generation.phaseHistory.isEmpty() != !last ||
                  (last && !(generation.phaseHistory.last() == *last));
        break;
    }
    case Kind::delta:
        // The buffer takes the delta exactly when it is open and not empty.
        changed = generation.prose.isOpen && !frame.delta.isEmpty();
        generation.prose.append(frame.delta);
        break;
    case Kind::issues:
        // Compared before it is overwritten: the same issues sent twice report no change.
        changed = !wire::equal(generation.issues, frame.issues);
        generation.issues = frame.issues;
        break;
    case Kind::usage:
        changed = !wire::equal(generation.usage, frame.usage);
        generation.usage = frame.usage;
        break;
    case Kind::modelAttempt:
        if (frame.attempt) {
            generation.noteAttempt(*frame.attempt);
            changed = true;
        }
        break;
    case Kind::turn:
        if (frame.turn) {
            const std::optional<Domain::QuillmereVariant> selected = frame.turn->selectedVariant();
            // Built beside the live buffer so the two can be compared: the turn's selected text
            // replaces the streamed prose (empty without a selected variant), and closing it means
            // later deltas report no change.
            StreamingProseBuffer settled = generation.prose;
            settled.replace(selected ? selected->quillmere : QString());
            settled.replayed.reset();
            settled.isOpen = false;
            changed = !(generation.prose == settled);
            generation.prose = std::move(settled);
            if (!frame.story)
                stageTurn(*frame.turn, staged, open);
        }
        if (frame.story)
            stage(*frame.story, staged, open);
        break;
    case Kind::imageJob:
        outcome.job = frame.job;
        if (frame.story)
            stage(*frame.story, staged, open);
        break;
    case Kind::done:
        if (frame.story)
            stage(*frame.story, staged, open);
        else if (frame.revision)
            stageRevision(*frame.revision, staged, open);
        // If a turn frame has already closed the prose, this reports no change.
        changed = generation.prose.isOpen;
        generation.prose.isOpen = false;
        break;
    case Kind::error: {
        QString failure = frame.error ? frame.error->message : frame.message;
        if (failure.isEmpty())
            failure = QStringLiteral("The host stopped mid-passage.");
        // Worked out before both fields are overwritten; a repeat of the same failure on closed
        // prose reports no change.
        changed = generation.failure != failure || generation.prose.isOpen;
        generation.failure = std::move(failure);
        generation.prose.isOpen = false;
        break;
    }
    case Kind::notice:
        break;
    }
    outcome.generationChanged = changed;
    return outcome;
}

} // namespace PassageFrames
