#pragma once

// A story with everything the story inspector shows: a seeded cast, story
// memory characters (some past the seeded positions), open and closed threads
// of every urgency, facts with kinds and tags, summaries, places, things,
// story time with deadlines, the reader's corrections, notes with emphasis
// and a memory document with headings and a fence.

#include <string>

namespace storyhost {

struct HostState;

inline const std::string kInspectorDemoID = "demo-inspector";

// Stores the story under kInspectorDemoID, with its memory document. Call under StoryHost::lock().
void seedInspectorDemo(HostState& state);

// The demo story's memory document.
std::string inspectorDemoMemory();

} // namespace storyhost
