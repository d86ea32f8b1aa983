#pragma once

// The one rule by which a newer copy of the open story is adopted, and the
// test of whether the held story reaches further back than a newer copy.
// Pure functions, linear in the held and incoming turns.

#include "domainmodels.h"

#include <optional>

namespace StoryMerge {

// A copy older than the held story never replaces it; turns the reader paged
// in before the copy's first turn survive; everything else comes from the
// copy; turns stay in ascending sequence (a stable order on equal ones).
// Kept turns are moved out of a held story whose turn list no one else
// shares (a caller done with it hands it over with std::move), else copied.
Domain::Story mergeTailSnapshot(Domain::Story snapshot, std::optional<Domain::Story> held);

// Whether `held` is `incoming`'s story and its first turn comes before
// incoming's first turn (a missing first turn counts as the largest sequence).
bool reachesFurtherBack(const std::optional<Domain::Story>& held, const Domain::Story& incoming);

// Whether `next` is `held`'s story with another latest passage: one written
// after the held ones or taken away, or the latest written again (a version
// more or fewer). Choosing another of its versions, paging older passages in
// or any change beside the passages is not.
bool changesLatestPassage(const std::optional<Domain::Story>& held, const std::optional<Domain::Story>& next);

// `turns` ordered by ascending sequence, equal sequences keeping their order.
void sortBySequence(QList<Domain::Turn>& turns);

} // namespace StoryMerge
