#pragma once

// The cast of the inspector's demo story as the cast pane shows it:
// portraits for some characters, one the host is still drawing, and a
// recorded cast change.

namespace storyhost {

struct HostState;

// Adds them to the inspector's demo story (seeded first). Call under StoryHost::lock().
void seedCastDemo(HostState& state);

} // namespace storyhost
