#pragma once

// The companions the demo host suggests with every draft fill: with and
// without roles, one without a name, and one name given twice.

#include <nlohmann/json.hpp>

namespace storyhost {

nlohmann::ordered_json demoSuggestedCompanions();

} // namespace storyhost
