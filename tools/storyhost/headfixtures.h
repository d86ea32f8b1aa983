#pragma once

// A story seed with every part the story head shows: premise (long enough
// to need more than three lines), world and tone, a perspective, a repeated
// theme, a protagonist, two companions and others that are never shown.

#include "storyhost.h"

namespace storyhost {

// Fills `story`'s seed and perspective. Call under StoryHost::lock().
void giveFullSeed(Json& story);

} // namespace storyhost
