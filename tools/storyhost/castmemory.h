#pragma once

// The story memory's cast follows the seeded cast, as the host keeps it: the
// protagonist, then the companions, then the others hold the first places of
// `continuity.characters`, in seed order, and the characters the writer
// brought in come after them. A cast change moves the memory with it: an
// edited seed renames its record, a new companion or other gets a record in
// its place (an other adopted from the writer's characters takes that
// character's record there), a removed companion's record goes. The memory
// is only changed where it already holds the seeded places before the change.

#include "storyhost.h"

#include <cstdint>
#include <string>

namespace storyhost {

// Which part of the seeded cast a change touched, read before the seed changes.
struct CastPlace {
    enum class Part { protagonist, companion, other } part = Part::protagonist;
    // The seed position; none for an addition.
    std::optional<int64_t> index;
    // The number of companions and others before the change.
    int64_t companions = 0;
    int64_t others = 0;
};

// Applies to the memory of `story` the change that put `character` at
// `place` (edited or added), or removed the companion there (`remove`).
void followCastChange(Json& story, const CastPlace& place, const Json& character, bool remove);

} // namespace storyhost
