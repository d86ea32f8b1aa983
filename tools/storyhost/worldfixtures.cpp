/*
 * Builds a fixed list of world themes as JSON. Each theme is filled in as a WorldThemeFixture, its
 * settings come from worldSetting, and json() turns the whole into an object. Nothing is shared or
 * kept between calls, so a caller may change the list it gets. The odd values, such as blank
 * primers and padded tones, pass through untouched, and trimming them here would take away the
 * cases they provide.
 */
#include "worldfixtures.h"

namespace storyhost {

using Json = nlohmann::ordered_json;

Json worldSetting(const std::string& id, const std::string& label, const std::string& blurb, Json primers)
{
    // "conventions" is an empty list for every setting, and blank primers are not filtered out.
    return Json{{"id", id}, {"label", label}, {"blurb", blurb}, {"conventions", Json::array()}, {"primers", primers}};
}

Json WorldThemeFixture::json() const
{
    // Every key is written even when its value is empty, so a theme without tones has an empty
    // list rather than a missing key.
    return Json{{"id", id},         {"label", label},   {"blurb", blurb}, {"settings", settings},
                {"archetypes", archetypes}, {"sparks", sparks}, {"tones", tones}, {"imageStyle", imageStyle}};
}

Json worldThemeFixtures()
{
    const WorldThemeFixture coastal{
        .id = "coastal",
        .label = "Coastal",
        .blurb = "Where the land ends and the lamps begin.",
        .settings = Json::array({worldSetting("harbour-town", "Harbour town", "Salt and rope.",
                                              Json::array({"  ", "The harbour bells ring for a ship long sunk.", "",
                                                           "A smuggler asks you to keep a lantern lit."})),
                                 worldSetting("deep-forest", "Deep forest", "Old trees."),
                                 worldSetting("salt-marsh", "Salt marsh", "", Json::array({" ", "\n"}))}),
        .archetypes = Json::array({"Smuggler", "Lighthouse keeper"}),
        .sparks = Json::array({"A lighthouse goes dark on the longest night.", "The tide goes out and stays out."}),
        .tones = Json::array({"wistful", "Tense", " salt-bitter "}),
        .imageStyle = "ink wash"};
    // Members not named here take their defaults from the struct, which makes settings and
    // archetypes empty arrays rather than null. Those that are named must follow the struct's
    // order.
    const WorldThemeFixture gothic{.id = "gothic",
                                   .label = "Gothic",
                                   .blurb = "Candles, debts and old houses.",
                                   .sparks = Json::array({"An heir returns to a house that remembers her."}),
                                   .tones = Json::array({"dread"}),
                                   .imageStyle = "charcoal"};
    const WorldThemeFixture frontier{
        .id = "frontier",
        .label = "Frontier",
        .blurb = "Wide country at the edge of the maps, where the rail has not reached yet and every town keeps "
                 "its own law, its own saints and its own way of burying the people who came to change it, "
                 "and the wind carries the dust of all of them from one horizon to the other.",
        .settings = Json::array({worldSetting("dust-town", "Western", "One street, two saloons.",
                                              Json::array({"A stranger rides in with the sheriff's badge."})),
                                 worldSetting("high-plains", "High plains", "Grass to the sky.")})};
    // The order is part of the result, for callers that pick a theme by its index.
    return Json::array({coastal.json(), gothic.json(), frontier.json()});
}

} // namespace storyhost
