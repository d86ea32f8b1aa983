#pragma once

// World themes of every shape the new-story studio must cope with, for tests
// to put into HostState::worldThemes: themes with and without settings,
// settings with primers, without and with only blank ones, tones and roles
// (and none), an image style (and none), a description longer than two lines,
// and a theme and a setting labelled like a flavour the studio offers itself.

#include <nlohmann/json.hpp>

#include <string>

namespace storyhost {

// One setting of a world theme as the host sends it.
nlohmann::ordered_json worldSetting(const std::string& id, const std::string& label, const std::string& blurb,
                                    nlohmann::ordered_json primers = nlohmann::ordered_json::array());

// One world theme as the host sends it; lists left out are empty.
struct WorldThemeFixture {
    std::string id;
    std::string label;
    std::string blurb;
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    nlohmann::ordered_json archetypes = nlohmann::ordered_json::array();
    nlohmann::ordered_json sparks = nlohmann::ordered_json::array();
    nlohmann::ordered_json tones = nlohmann::ordered_json::array();
    std::string imageStyle = {};

    nlohmann::ordered_json json() const;
};

// In order:
// - "coastal" ("Coastal"): settings "harbour-town" (two primers among blanks),
//   "deep-forest" (no primers) and "salt-marsh" (only blank primers); roles
//   "Smuggler" and "Lighthouse keeper"; tones "wistful", "Tense" and
//   " salt-bitter " (spaces kept); two sparks; image style "ink wash".
// - "gothic" ("Gothic", a flavour's name): no settings, no roles, tone
//   "dread", one spark, image style "charcoal".
// - "frontier" ("Frontier"): a description longer than two lines; settings
//   "dust-town" ("Western", a flavour's name, with one primer) and
//   "high-plains" (no primers); no roles, no tones, no sparks, no image style.
nlohmann::ordered_json worldThemeFixtures();

} // namespace storyhost
