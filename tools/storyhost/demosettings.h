#pragma once

// A story for the story settings sheet and its developer panel: custom
// passage length, a tabletop mode written differently, voices cast for part
// of the cast, characters active and not, named and blank, and versions
// carrying usage, model calls that succeeded and failed in several roles,
// advisor notes of mixed severity, a hand-written version and a turn whose
// selected id names no version.

#include "storyhost.h"

#include <string>

namespace storyhost {

struct HostState;

inline const char* const kSettingsDemoID = "demo-settings";

// Stores the story under kSettingsDemoID; returns it. Call under StoryHost::lock().
Json& seedSettingsDemo(HostState& state);
// The two writers the demo offers, one of them "current".
Json demoWriters();

} // namespace storyhost
