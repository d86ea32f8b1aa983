#pragma once

// Pictures for the demo and for the image screens' tests: the image runners
// and workflows in every shape a host may report them, image jobs in every
// status (and one this version does not know), story pictures of several kinds
// and states with real, broken and missing bytes, and a visual bible with an
// approved portrait, clothing, props and references.

#include <nlohmann/json.hpp>

#include <string>

namespace storyhost {

struct HostState;

// An answer of GET image-capabilities: runners available, unavailable with and
// without a reason, with an empty name and without an id; workflows with an
// empty name, unknown shot kinds and a note.
nlohmann::ordered_json imageCapabilitiesFixture();

// One image job as the host lists it.
nlohmann::ordered_json imageJobFixture(const std::string& id, const std::string& storyId, const std::string& status,
                                       const std::string& kind, int progress = 0, int attempt = 1);

// One picture of a story as the host lists it ("" kind or status: left out).
nlohmann::ordered_json storyPictureFixture(const std::string& id, const std::string& kind, const std::string& status);

// Gives the inspector's demo story visuals, pictures of every approval kind,
// a few jobs and Mara's visual bible with an approved portrait. Call under
// StoryHost::lock(), after seedInspectorDemo.
void seedImagesDemo(HostState& state);

} // namespace storyhost
