/*
 * Builds a fixed list of suggested characters as ordered JSON, so keys keep the order written
 * here. demoSuggestedCompanions supplies the three texts that vary and suggestion fills in the
 * rest of the record.
 */
#include "democompanions.h"

namespace storyhost {

namespace {
// Fields without a parameter are still written, as empty strings, arrays or objects, so each
// suggestion carries the same keys.
nlohmann::ordered_json suggestion(const char* name, const char* role, const char* nature)
{
    return nlohmann::ordered_json{{"name", name},
                                  {"pronouns", ""},
                                  {"age", ""},
                                  {"role", role},
                                  {"appearance", ""},
                                  {"nature", nature},
                                  {"history", ""},
                                  {"desire", ""},
                                  {"fear", ""},
                                  {"secrets", nlohmann::ordered_json::array()},
                                  {"voice", nlohmann::ordered_json::object()},
                                  {"archetypes", nlohmann::ordered_json::array()},
                                  {"playerOwned", false},
                                  {"storytellerId", ""}};
}
} // namespace

nlohmann::ordered_json demoSuggestedCompanions()
{
    // The two Coras differ in role and nature, so a name alone cannot tell suggestions apart;
    // neither can it for the third, whose name is empty.
    return nlohmann::ordered_json::array({suggestion("Cora", "cartographer", "Careful, keeps every map"),
                                          suggestion("Wren", "", "Quick to laugh"),
                                          suggestion("", "ferry hand", "Says little"),
                                          suggestion("Cora", "her sister, a smuggler", "Bold")});
}

} // namespace storyhost
