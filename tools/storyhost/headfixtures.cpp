/*
 * Overwrites parts of a story's seed and its perspective with fixed sample content. One helper
 * gives each character the same set of keys, blank where nothing is passed, and the seed is then
 * filled member by member, leaving its other members as they were.
 */
#include "headfixtures.h"

namespace storyhost {

namespace {

Json character(const std::string& name, const std::string& pronouns, const std::string& role,
               const std::string& nature, const std::string& desire)
{
    return Json{{"name", name},
                {"pronouns", pronouns},
                {"age", ""},
                {"role", role},
                {"appearance", ""},
                {"nature", nature},
                {"history", ""},
                {"desire", desire},
                {"fear", ""},
                {"secrets", Json::array()},
                {"voice", Json::object()},
                {"archetypes", Json::array()},
                {"playerOwned", false},
                {"storytellerId", ""}};
}

} // namespace

void giveFullSeed(Json& story)
{
    Json& seed = story["seed"];
    seed["premise"] = "A lamplighter walks the last road out of the city, carrying the one flame "
                      "the fog has not put out. "
                      "Every lamp she lights along the way shows a door that was not there before, "
                      "and behind each door "
                      "someone she once failed is waiting to ask for the light. The road is long, "
                      "the oil is short, and the "
                      "city behind her is going dark one street at a time while she decides whom "
                      "to forgive first.";
    seed["world"] = "A harbour city under a tide of fog.";
    seed["tone"] = "Wry and tender";
    seed["themes"] = Json::array({"found family", "debts", "debts"});
    seed["protagonist"] =
        character("Wren", "she/her", "Lamplighter", "Stubborn", "to keep one light burning");
    // Set after the assignment above, which replaces the whole object and would put the flag back
    // to false.
    seed["protagonist"]["playerOwned"] = true;
    // The second companion has no name or other text, though all its keys are present.
    seed["companions"] = Json::array({character("Tobiah", "he/him", "Ferryman", "", "passage home"),
                                      character("", "", "", "", "")});
    seed["others"] = Json::array(
        {character("Harbourmaster Quell", "he/him", "Official", "Greedy", "the tolls")});
    // Kept after the last use of seed: an ordered_json object holds its members in a vector, so
    // adding a missing "settings" key could move the seed and leave the reference dangling.
    story["settings"]["perspective"] = "second";
}

} // namespace storyhost
