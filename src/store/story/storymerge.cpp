#include "story/storymerge.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace StoryMerge {

namespace {

bool bySequence(const Domain::Turn& a, const Domain::Turn& b)
{
    return a.sequence < b.sequence;
}

qint64 firstSequence(const Domain::Story& story)
{
    return story.turns.isEmpty() ? std::numeric_limits<qint64>::max() : qint64(story.turns.front().sequence);
}

} // namespace

void sortBySequence(QList<Domain::Turn>& turns)
{
    // Held turns are kept sorted, so the common case is a check, not a sort.
    if (!std::is_sorted(turns.begin(), turns.end(), bySequence))
        std::stable_sort(turns.begin(), turns.end(), bySequence);
}

Domain::Story mergeTailSnapshot(Domain::Story snapshot, std::optional<Domain::Story> held)
{
    if (!held || held->id != snapshot.id)
        return snapshot;
    if (held->revision > snapshot.revision)
        return std::move(*held);
    if (snapshot.turns.isEmpty())
        return snapshot;

    const qint64 boundary = snapshot.turns.front().sequence;
    QSet<QString> incomingIDs;
    incomingIDs.reserve(snapshot.turns.size());
    for (const Domain::Turn& turn : std::as_const(snapshot.turns))
        incomingIDs.insert(turn.id);

    // The kept turns go straight into the merged list: moved when the held
    // list is this copy's alone, copied when others share it (the screens
    // showing the story do until it is replaced).
    QList<Domain::Turn> heldTurns = std::move(held->turns);
    const bool owned = heldTurns.isDetached();
    QList<Domain::Turn> turns;
    turns.reserve(heldTurns.size() + snapshot.turns.size());
    for (qsizetype i = 0; i < heldTurns.size(); ++i) {
        const Domain::Turn& turn = heldTurns.at(i);
        if (turn.sequence >= boundary || incomingIDs.contains(turn.id))
            continue;
        if (owned)
            turns.append(std::move(heldTurns[i]));
        else
            turns.append(turn);
    }
    if (turns.isEmpty()) {
        sortBySequence(snapshot.turns);
        return snapshot;
    }

    // Kept turns first, then the snapshot's, in one stable order by sequence.
    // Every kept turn comes before the snapshot's first, so when both runs are
    // sorted the snapshot's simply follow; anything else is sorted.
    const bool runsSorted = std::is_sorted(turns.cbegin(), turns.cend(), bySequence) &&
                            std::is_sorted(snapshot.turns.cbegin(), snapshot.turns.cend(), bySequence);
    for (Domain::Turn& turn : snapshot.turns)
        turns.append(std::move(turn));
    if (!runsSorted)
        std::stable_sort(turns.begin(), turns.end(), bySequence);
    snapshot.turns = std::move(turns);
    return snapshot;
}

bool changesLatestPassage(const std::optional<Domain::Story>& held, const std::optional<Domain::Story>& next)
{
    if (!held || !next || held->id != next->id)
        return false;
    if (held->turns.isEmpty() || next->turns.isEmpty())
        return held->turns.isEmpty() != next->turns.isEmpty();
    const Domain::Turn& before = held->turns.last();
    const Domain::Turn& after = next->turns.last();
    if (before.id != after.id || before.sequence != after.sequence || before.variants.size() != after.variants.size())
        return true;
    for (qsizetype i = 0; i < before.variants.size(); ++i) {
        if (before.variants.at(i).id != after.variants.at(i).id)
            return true;
    }
    return false;
}

bool reachesFurtherBack(const std::optional<Domain::Story>& held, const Domain::Story& incoming)
{
    return held && held->id == incoming.id && firstSequence(*held) < firstSequence(incoming);
}

} // namespace StoryMerge
