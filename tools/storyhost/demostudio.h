#pragma once

// What the demo offers the new-story studio and the voice casting views:
// world themes whose settings carry story ideas, tones and roles (one theme
// without settings) and a voice catalogue of a few dozen voices on several shelves.

namespace storyhost {

struct HostState;

// Call under StoryHost::lock().
void seedStudioDemo(HostState& state);

} // namespace storyhost
