#pragma once

// Stories for the passage parts of the reading screen: versions with and
// without choices, notes of every severity, scene images tied to a turn and
// a version, and a turn of three versions.

#include "storyhost.h"

#include <optional>
#include <string>

namespace storyhost {

struct HostState;

// One scene image record; `status` none leaves the key out.
Json sceneImageRecord(const std::string& id, const std::string& turnId, const std::string& variantId,
                      std::optional<std::string> status = "complete", const std::string& caption = "",
                      unsigned long long seed = 7);

// Stores "versions" (three turns, visuals and choices on) under `id` and
// returns it. Call under StoryHost::lock().
//  - turn_1: one version with a complete picture ("image_one"), notes of
//    mixed severities (High, medium, " warn", empty) and two choices.
//  - turn_2: a written version and one written by hand ("variant_2_2",
//    selected, no choices); a picture without status tied to it
//    ("image_two") and one tied to the written version ("image_other").
//  - turn_3: three versions: "variant_3_1" without choices, "variant_3_2"
//    with one, "variant_3_3" (selected) with three, the second of them blank.
Json& seedVersionedStory(HostState& state, const std::string& id = "versions");

} // namespace storyhost
