/*
 * Seeds a story with unusual settings and a detailed record of model calls, and supplies the list
 * of writers to choose from. seedSettingsDemo lets seedStory create and store a three-passage
 * story, then edits it in place through references, with the helpers producing cast, usage,
 * attempt and note records. Each of the three passages ends up with a different state of its
 * versions and selection.
 */
#include "demosettings.h"

#include "hoststate.h"
#include "stories.h"
#include "voices.h"

namespace storyhost {

namespace {

Json castMember(const std::string& id, const std::string& name, bool active)
{
    Json record = makeMemoryCharacter(id, name, "archivist");
    record["active"] = active;
    return record;
}

// Three counts come first, then cost, then two times in milliseconds. Neighbouring parameters
// share a type, so swapped arguments compile without complaint.
Json usage(long long in, long long out, long long cacheRead, double cost, double duration, double ttft)
{
    return Json{{"provider", "storyhost"}, {"model", "quill-1"}, {"inputTokens", in},     {"outputTokens", out},
                {"cacheRead", cacheRead},  {"cacheWrite", 0},    {"cost", cost},          {"durationMs", duration},
                {"ttftMs", ttft}};
}

// Start is an offset in seconds and the end is start plus span. The usage duration is the same
// span in milliseconds: a start of 1 and a span of 30 end at 31 with 30000 ms.
Json attempt(const std::string& role, const std::string& route, bool success, const std::string& detail,
             int startedAt, int spanSeconds)
{
    return Json{{"role", role},
                {"requestedRoute", route},
                {"provider", "storyhost"},
                {"model", "quill-1"},
                {"success", success},
                {"detail", detail},
                {"usage", usage(300, 40, 0, 0.0004, spanSeconds * 1000.0, 90)},
                {"startedAt", hostTimestamp(startedAt)},
                {"completedAt", hostTimestamp(startedAt + spanSeconds)}};
}

Json note(const std::string& severity, const std::string& code, const std::string& detail, const std::string& fix)
{
    return Json{{"severity", severity}, {"code", code}, {"detail", detail}, {"fix", fix}};
}

} // namespace

// The ids are what a story's writer setting would name; the story below has an empty one, matching
// neither.
Json demoWriters()
{
    return Json::array({Json{{"id", "current"},
                             {"name", "Current"},
                             {"style", "Steady"},
                             {"description", "The writer this story began with."}},
                        Json{{"id", "quill"},
                             {"name", "Quill"},
                             {"style", "Measured"},
                             {"description", "A patient, even hand."}}});
}

Json& seedSettingsDemo(HostState& state)
{
    // The passage count matters: the code below indexes turns 0, 1 and 2.
    Json& story = seedStory(state, kSettingsDemoID, 3, "The Glass Archive");
    Json& settings = story["settings"];
    settings.erase("perspective");  // no point of view chosen yet
    settings.erase("rules");
    // Empty is a different case from the two keys erased above, which are absent altogether.
    settings["writer"] = "";
    settings["agency"] = "shared";
    settings["choices"] = true;
    settings["responseWords"] = 650;
    // The leading space and capital letter mean that a plain comparison with "tabletop" fails.
    settings["gameMode"] = " Tabletop";
    settings["quality"] = "studio";
    settings["visualsEnabled"] = true;
    giveNarratorVoice(story);
    // Keyed by the id of Mara's memory character below. Taking entry 1 requires houseVoices to
    // hold at least two voices.
    settings["characterVoices"] = Json{{"character_mara", houseVoices()[1]["id"]}};
    // The Registrar is inactive, and the last member is active but has an empty name.
    story["continuity"]["characters"] = Json::array({castMember("character_mara", "Mara", true),
                                                     castMember("character_tobin", "Tobin", true),
                                                     castMember("character_registrar", "The Registrar", false),
                                                     castMember("character_blank", "", true)});

    Json& turns = story["turns"];
    // The first passage: two versions with model calls and notes.
    Json& first = turns[0];
    // Points into the variants array, so it must not be used once another version is pushed there,
    // as that can move the elements.
    Json& v1 = first["variants"][0];
    v1["usage"] = usage(182340, 1204, 96000, 0.01234, 5421.7, 812.9);
    // The calls run back to back: 1 to 31, 31 to 35, 35 to 36 and 36 to 38 seconds. The writer
    // role appears twice, a failed call and then a successful one on another route.
    v1["modelAttempts"] = Json::array({attempt("writer", "quill/standard", false, "The model timed out.", 1, 30),
                                       attempt("writer", "quill/backup", true, "", 31, 4),
                                       attempt("stateExtractor", "", true, "", 35, 1),
                                       attempt("advisor", "notes/fast", true, "", 36, 2)});
    // Severities differ in case and one is empty; a detail or fix may be empty too.
    v1["advisorNotes"] = Json::array({note("HIGH", "continuity", "Mara had the key a moment ago.", "Give her the key back."),
                                      note("warning", "pacing", "", ""),
                                      note("", "style", "Two sentences open with the same word.", "")});
    Json second = makeVariant("variant_1_2", "Passage 1, told again: the archive is colder.");
    // The usage record is present with zero counts, which differs from having no usage at all.
    second["usage"] = usage(0, 0, 0, 0.0, 0, 0);
    first["variants"].push_back(second);
    // The second passage: a hand-written version is the one shown.
    Json manual = makeVariant("variant_2_2", "I wrote this one myself.");
    manual["manual"] = true;
    // A manual version has no model behind it, so route and model are blanked and its usage is
    // zero.
    manual["writerRoute"] = "";
    manual["writerModel"] = "";
    manual["usage"] = usage(0, 0, 0, 0.0, 0, 0);
    turns[1]["variants"].push_back(manual);
    turns[1]["selectedVariantId"] = "variant_2_2";
    // The third: its selected id names no version.
    turns[2]["selectedVariantId"] = "variant_gone";
    // Refers to the stored story, so a caller can go on editing it in place.
    return story;
}

} // namespace storyhost
