#pragma once

// The host's story storage helpers: stories are kept in HostState::stories as
// literal-key JSON. Route files use these to seed, find and change stories.

#include "storyhost.h"

#include <optional>
#include <string>

namespace storyhost {

struct HostState;

// The access key that HostState accepts from the start.
extern const char* const kTestAccessKey;

// 401 {code "unauthorized", message} unless the request carries
// "Authorization: Bearer <key>" with a key the host issued; none when it does.
std::optional<Response> requireAccessKey(StoryHost& host, const Request& request);

// The account the request's access key belongs to, made on first asking
// (the test key's: reader@quillmere.test). Call under the lock.
Json keyAccount(HostState& state, const Request& request);

// A fixed instant for seeded records, in RFC 3339 with milliseconds.
std::string hostTimestamp(int secondsAfterStart = 0);

// The model counters the host reports for each passage it writes.
Json sampleUsage();
// One written version of a passage.
Json makeVariant(const std::string& id, const std::string& prose);
// One turn with one version: sequence, the move and its passage.
Json makeTurn(int sequence, const std::string& mode, const std::string& text, const std::string& prose);
// An empty story (no turns, revision 1).
Json makeStory(const std::string& id, const std::string& title);
// A character of a story's memory with every field: active, not the
// reader's, nowhere in particular, and empty where not given.
Json makeMemoryCharacter(const std::string& id, const std::string& name, const std::string& role = "");
// A character's visual bible with nothing approved, as the host makes it on first read.
Json makeVisualBible(const std::string& characterId, const std::string& canonicalAppearance = "");

// Stores a story with `turns` turns (sequences 1…turns, revision turns + 1)
// under `id`, replacing any; returns it. Call under StoryHost::lock().
Json& seedStory(HostState& state, const std::string& id, int turns, const std::string& title = "The Lantern Road");

// The stored story, or none. Call under StoryHost::lock().
Json* findStory(HostState& state, const std::string& id);

// The story as the host sends it in answers: its latest 24 turns only.
Json storyForAnswer(const Json& story);

} // namespace storyhost
