#pragma once

// Stories of the demo library for reading: a dozen passages (the last in two
// versions, with choices) and an empty story waiting for its opening.

namespace storyhost {

struct HostState;

// Adds "demo-lighthouse" and "demo-unbegun". Call under StoryHost::lock().
void seedReadingDemo(HostState& state);

} // namespace storyhost
