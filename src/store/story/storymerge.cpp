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

Domain::Story mergeTailSnapshot(Domain::Story snapshot, const std::optional<Domain::Story>& held)
{
    if (!held || held->id != snapshot.id)
        return snapshot;
    if (held->revision > snapshot.revision)
        return *held;
    if (snapshot.turns.isEmpty())
        return snapshot;

    const qint64 boundary = snapshot.turns.front().sequence;
    QSet<QString> incomingIDs;
    incomingIDs.reserve(snapshot.turns.size());
    for (const Domain::Turn& turn : snapshot.turns)
        incomingIDs.insert(turn.id);

    QList<Domain::Turn> kept;
    for (const Domain::Turn& turn : held->turns) {
        if (turn.sequence < boundary && !incomingIDs.contains(turn.id))
            kept.append(turn);
    }
    if (kept.isEmpty()) {
        sortBySequence(snapshot.turns);
        return snapshot;
    }

    // Kept turns first, then the snapshot's, in one stable order by sequence:
    // two sorted runs merge in linear time; anything else is sorted.
    const bool runsSorted = std::is_sorted(kept.begin(), kept.end(), bySequence) &&
                            std::is_sorted(snapshot.turns.begin(), snapshot.turns.end(), bySequence);
    QList<Domain::Turn> turns;
    turns.reserve(kept.size() + snapshot.turns.size());
    if (runsSorted) {
        std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
                   std::make_move_iterator(snapshot.turns.begin()), std::make_move_iterator(snapshot.turns.end()),
                   std::back_inserter(turns), bySequence);
    } else {
        turns = std::move(kept);
        turns.append(std::move(snapshot.turns));
        std::stable_sort(turns.begin(), turns.end(), bySequence);
    }
    snapshot.turns = std::move(turns);
    return snapshot;
}

bool reachesFurtherBack(const std::optional<Domain::Story>& held, const Domain::Story& incoming)
{
    return held && held->id == incoming.id && firstSequence(*held) < firstSequence(incoming);
}

} // namespace StoryMerge
