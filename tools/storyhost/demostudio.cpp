/*
 * Fills the host state with what the new-story studio offers: three themes go to worldThemes and a
 * whole voice listing to voicesAnswer, each replacing what was there. Three small builders keep
 * the keys of their entries the same, so a missing text or list still appears as an empty one. The
 * voices are the house voices followed by 36 generated ones, whose names, shelves and labels come
 * from short arrays indexed by remainder, so each seeding adds the same voices.
 */
#include "demostudio.h"

#include "hoststate.h"
#include "storyhost.h"
#include "voices.h"

#include <array>
#include <string>

namespace storyhost {

namespace {
Json setting(const std::string& id, const std::string& label, const std::string& blurb, Json primers)
{
    return Json{{"id", id}, {"label", label}, {"blurb", blurb}, {"conventions", Json::array()}, {"primers", primers}};
}

// Roles are stored under "archetypes" and the style under "imageStyle". A caller that leaves out
// the last two arguments gets the tones wistful and tense and no roles, as the gothic theme does.
Json theme(const std::string& id, const std::string& label, const std::string& blurb, Json settings, Json sparks,
           const std::string& style, Json tones = Json::array({"wistful", "tense"}), Json roles = Json::array())
{
    return Json{{"id", id},         {"label", label},   {"blurb", blurb},
                {"settings", settings}, {"archetypes", roles}, {"sparks", sparks},
                {"tones", tones}, {"imageStyle", style}};
}

Json voice(const std::string& id, const std::string& name, const std::string& shelf, const std::string& description,
           Json labels)
{
    return Json{{"id", id},          {"name", name},         {"category", "premade"},
                {"shelf", shelf},    {"description", description}, {"labels", labels},
                {"previewUrl", ""}};
}
} // namespace

void seedStudioDemo(HostState& state)
{
    state.worldThemes = Json::array(
        {theme("coastal", "Coastal", "Where the land ends and the lamps begin.",
               Json::array({setting("harbour-town", "Harbour town", "Salt and rope.",
                                    Json::array({"The harbour bells ring for a ship that sank years ago.",
                                                 "A smuggler asks you to keep a lantern lit all night."})),
                            setting("deep-forest", "Deep forest", "Old trees.", Json::array())}),
               Json::array({"A lighthouse goes dark on the longest night."}), "ink",
               Json::array({"wistful", "tense", "salt-bitter"}),
               Json::array({"Smuggler", "Lighthouse keeper", "Harbour pilot"})),
         theme("gothic", "gothic", "Candles, debts and old houses.", Json::array(),
               Json::array({"An heir returns to a house that remembers her."}), "charcoal"),
         theme("frontier", "Frontier", "Wide country at the edge of the maps, where every town keeps its own law.",
               Json::array({setting("dust-town", "Dust town", "One street, two saloons and a gallows.",
                                    Json::array({"A stranger rides in wearing the dead sheriff's badge.",
                                                 "The railroad surveyors are three days late, and their mules came "
                                                 "back alone."})),
                            setting("high-plains", "High plains", "Grass to the sky and nobody to ask.",
                                    Json::array({"A homestead's well starts giving up old coins."}))}),
               Json::array({"The last stagecoach leaves with one seat empty."}), "sepia photograph",
               Json::array({"dusty", "laconic", "mournful"}),
               Json::array({"Sheriff", "Card sharp", "Surveyor", "Preacher"}))});

    // The house voices stay, so the demo story's narrator keeps its voice.
    Json voices = houseVoices();
    const std::array<const char*, 12> names{"Aria", "Bram", "Cora", "Dov", "Esme", "Fenn",
                                            "Greta", "Hale", "Ines", "Jory", "Kestrel", "Lune"};
    const std::array<const char*, 4> shelves{"Storytellers", "Characters", "Villains", ""};
    const std::array<const char*, 3> separators{" - ", " – ", " — "};
    const std::array<const char*, 3> ages{"young", "middle_aged", "old"};
    const std::array<const char*, 3> accents{"british", "american", "irish"};
    // Because 3 and 4 both divide 12, a name keeps its separator and shelf in all three rounds of
    // names, while the description, given at every fifth index, falls on a different name each
    // time.
    for (int i = 0; i < 36; ++i) {
        std::string name = names[i % names.size()];
        // The second and third rounds add a number to keep the names distinct: index 0 is Aria, 12
        // is Aria 2 and 24 is Aria 3.
        if (i >= 12) {
            name += ' ';
            name += std::to_string(i / 12 + 1);
        }
        // Indexes 3, 7, 11 and so on get a bare name, and these are also the voices with the empty
        // shelf. Index 4 becomes "Esme – a calm, even voice".
        const std::string tagline = i % 4 == 3 ? "" : std::string(separators[i % 3]) + "a calm, even voice";
        // Accent and age share one remainder, so british always comes with young and irish with
        // old.
        voices.push_back(voice("demo_voice_" + std::to_string(i), name + tagline, shelves[i % shelves.size()],
                               i % 5 == 0 ? "Menacing and low." : "",
                               Json{{"accent", accents[i % 3]}, {"age", ages[i % 3]}, {"use_case", "quillmere_story"}}));
    }
    state.voicesAnswer = Json{{"enabled", true}, {"reason", ""}, {"voices", voices}};
}

} // namespace storyhost
