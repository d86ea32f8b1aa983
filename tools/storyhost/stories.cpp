/*
 * Supplies the sample records, lookups and access check that the routes and fixtures share.
 * seedStory joins the builders: makeStory gives an empty story, makeTurn adds each passage and
 * makeVariant fills its first version. Times come from a fixed start, not the clock, so the same
 * calls give the same records. seedStory and findStory hand out access to the stored story without
 * locking, so their callers must hold the host's lock, while requireAccessKey takes it for itself.
 */
#include "stories.h"

#include "hoststate.h"

#include <cstdio>

namespace storyhost {

// Defining the key does not admit it; requireAccessKey accepts only what is in the state's
// accessKeys.
const char* const kTestAccessKey = "qm-test-key-0123456789abcdefghijklmnopqrstuvwxyz";

// An empty result means the request may go on; otherwise the caller returns the 401 it gets. The
// lock is released again before returning, so handlers call this first and take the lock
// afterwards.
std::optional<Response> requireAccessKey(StoryHost& host, const Request& request)
{
    const std::string header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    // Matches only at the very start and minds the case: a header beginning with "bearer " is
    // refused.
    if (header.rfind(prefix, 0) == 0) {
        auto guard = host.lock();
        if (host.state().accessKeys.count(header.substr(prefix.size())))
            return std::nullopt;
    }
    return Response::error(401, "unauthorized", "Sign in to continue.");
}

// Turns an offset in seconds into a time on one fixed day. 40 gives 09:00:40 and 3725 gives
// 10:02:05. The hour stays between 09 and 23 so the date never rolls over; from 54000 seconds on
// the times start again at 09:00:00, so later offsets no longer sort after earlier ones.
std::string hostTimestamp(int secondsAfterStart)
{
    const int minutes = secondsAfterStart / 60 % 60;
    const int hours = secondsAfterStart / 3600 % 24;
    char text[40];
    std::snprintf(text, sizeof text, "2026-01-05T%02d:%02d:%02d.000Z", 9 + hours % 15, minutes,
                  secondsAfterStart % 60);
    return text;
}

Json sampleUsage()
{
    return Json{{"provider", "storyhost"},
                {"model", "quill-1"},
                {"inputTokens", 1200},
                {"outputTokens", 240},
                {"cacheRead", 0},
                {"cacheWrite", 0},
                {"cost", 0.002},
                {"durationMs", 850.0},
                {"ttftMs", 120.0}};
}

// A version starts out as written by the model, with two choices and no notes; fixtures that need
// something else overwrite those keys.
Json makeVariant(const std::string& id, const std::string& prose)
{
    return Json{
        {"id", id},
        {"quillmere", prose},
        {"memory", ""},
        {"writerRoute", "quill/standard"},
        {"writerModel", "quill-1"},
        {"advisorRoute", ""},
        {"advisorNotes", Json::array()},
        {"patch", Json::object()},
        {"usage", sampleUsage()},
        {"modelAttempts", Json::array()},
        {"createdAt", hostTimestamp()},
        {"manual", false},
        {"choices", Json::array({Json{{"label", "Follow the lantern"}, {"description", "Keep to the road."}},
                                 Json{{"label", "Wait for dawn"}, {"description", "Rest a while."}}})},
    };
}

// Ids follow from the sequence: 2 gives turn_2 with variant_2_1 as its only, selected version.
// Fixtures write such ids out in full, so changing the pattern would break their links. The
// sequence also sets the seconds of both times, which keeps turns in order.
Json makeTurn(int sequence, const std::string& mode, const std::string& text, const std::string& prose)
{
    const std::string id = "turn_" + std::to_string(sequence);
    const std::string variantId = "variant_" + std::to_string(sequence) + "_1";
    return Json{
        {"id", id},
        {"sequence", sequence},
        {"action", Json{{"mode", mode}, {"text", text}}},
        {"variants", Json::array({makeVariant(variantId, prose)})},
        {"selectedVariantId", variantId},
        {"createdAt", hostTimestamp(sequence)},
        {"updatedAt", hostTimestamp(sequence)},
    };
}

// The story has no turns and stands at revision 1. It has no reader key either, so the path
// catalogue treats it as a root until a fork's origin is added.
Json makeStory(const std::string& id, const std::string& title)
{
    return Json{
        {"schemaVersion", 3},
        {"id", id},
        {"revision", 1},
        {"title", title},
        {"seed", Json{{"premise", "A lamplighter walks the last road out of the city."},
                      {"openingImage", "A lantern swinging in the rain."},
                      {"direction", ""},
                      {"current", ""},
                      {"worldTheme", ""},
                      {"worldSetting", ""},
                      {"world", "The city of Vell"},
                      {"tone", "quiet"},
                      {"themes", Json::array({"home"})},
                      {"protagonist", Json{{"name", "Ada"},
                                           {"pronouns", "she/her"},
                                           {"age", "30"},
                                           {"role", "lamplighter"},
                                           {"appearance", ""},
                                           {"nature", ""},
                                           {"history", ""},
                                           {"desire", ""},
                                           {"fear", ""},
                                           {"secrets", Json::array()},
                                           {"voice", Json::object()},
                                           {"archetypes", Json::array()},
                                           {"playerOwned", true},
                                           {"storytellerId", ""}}},
                      {"companions", Json::array()},
                      {"others", Json::array()},
                      {"castChanges", Json::array()}}},
        {"settings", Json{{"perspective", "second"}, {"agency", "player"}, {"writer", "quill"}, {"rules", "gentle"}}},
        {"turns", Json::array()},
        {"continuity", Json::object()},
        {"continuityOverrides", Json::array()},
        {"images", Json::array()},
        {"createdAt", hostTimestamp()},
        {"updatedAt", hostTimestamp()},
    };
}

// Apart from the two arguments and the times, the keys are present but empty, so a client sees the
// full shape of an unapproved record.
Json makeVisualBible(const std::string& characterId, const std::string& canonicalAppearance)
{
    return Json{{"characterId", characterId},
                {"canonicalAppearance", canonicalAppearance},
                {"approvedPortraitImageId", ""},
                {"approvedFullBodyImageId", ""},
                {"approvedSheetImageId", ""},
                {"clothingVariants", Json::array()},
                {"props", Json::array()},
                {"avoidTraits", Json::array()},
                {"preferredWorkflow", ""},
                {"referenceImageIds", Json::array()},
                {"createdAt", hostTimestamp()},
                {"updatedAt", hostTimestamp()}};
}

// Differs from the protagonist in makeStory: not owned by the player, without history or
// storytellerId, but with state that changes during play, such as location, mood and active.
Json makeMemoryCharacter(const std::string& id, const std::string& name, const std::string& role)
{
    return Json{{"id", id},
                {"name", name},
                {"pronouns", ""},
                {"age", ""},
                {"role", role},
                {"appearance", ""},
                {"nature", ""},
                {"desire", ""},
                {"fear", ""},
                {"secrets", Json::array()},
                {"voice", Json::object()},
                {"archetypes", Json::array()},
                {"playerOwned", false},
                {"location", ""},
                {"condition", ""},
                {"mood", ""},
                {"relationships", Json::array()},
                {"active", true},
                {"sourceTurnId", ""}};
}

// Replaces any story stored under the same id. Zero turns gives an empty story at revision 1.
Json& seedStory(HostState& state, const std::string& id, int turns, const std::string& title)
{
    Json story = makeStory(id, title);
    for (int sequence = 1; sequence <= turns; ++sequence) {
        story["turns"].push_back(makeTurn(sequence, "act", "Step " + std::to_string(sequence),
                                          "Passage " + std::to_string(sequence) + ": the road bends."));
    }
    // One revision for the new story and one for each turn, so three turns give 4.
    story["revision"] = turns + 1;
    // The result is the stored story, not a copy: what the caller changes through it is what the
    // routes serve.
    return state.stories[id] = std::move(story);
}

// Gives null for an unknown id. It does not look at which key the story belongs to, so a caller
// that cares has to check that itself.
Json* findStory(HostState& state, const std::string& id)
{
    const auto it = state.stories.find(id);
    return it == state.stories.end() ? nullptr : &it->second;
}

// Builds a separate answer and leaves the stored story whole. A story without a turns key gets an
// answer without one.
Json storyForAnswer(const Json& story)
{
    // Everything but the turns is copied; of these only the newest two dozen.
    Json answer = Json::object();
    for (auto it = story.begin(); it != story.end(); ++it) {
        if (it.key() != "turns") {
            answer[it.key()] = it.value();
            continue;
        }
        const Json& turns = it.value();
        // Short lists go out whole. The size test also protects the step back of 24 below, which
        // would otherwise start before the first turn.
        if (!turns.is_array() || turns.size() <= 24) {
            answer["turns"] = turns;
            continue;
        }
        Json newest = Json::array();
        // Keeps the original order: of 30 turns, the 7th to the 30th are sent.
        for (auto turn = turns.end() - 24; turn != turns.end(); ++turn)
            newest.push_back(*turn);
        answer["turns"] = std::move(newest);
    }
    return answer;
}

} // namespace storyhost
