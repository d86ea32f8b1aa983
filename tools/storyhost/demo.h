#pragma once

// A host worth looking at for scripts/run: a few stories (one untitled, one
// with a picture) kept for a demo reader, and a sign-in link for that reader.

#include <string>

namespace storyhost {

class StoryHost;
struct HostState;

// A fresh one-time sign-in link for `email`. Call under StoryHost::lock().
std::string issueSignInLink(HostState& state, const std::string& email);

// Seeds the demo stories; returns the sign-in link of the demo reader.
std::string seedDemo(StoryHost& host);

// The demo's story paths: forks of forks deeper than five, a one-story
// family and paths split from an earlier story no longer kept. Under the lock.
void seedDemoPaths(HostState& state);

// Offers a ready build `build` of every platform in the update manifest.
void offerBuild(StoryHost& host, long long build);

} // namespace storyhost
