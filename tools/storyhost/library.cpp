/*
 * Answers GET requests for stored stories from the shared host state. Each handler checks the
 * access key, takes the host lock, finds its data and builds the whole JSON answer before the lock
 * is released. Reads that need just the story go through storyRead, while the list and the turn
 * pages do these steps themselves because they also handle the caller's key or query values.
 * Extras such as memories and savepoints sit in maps keyed by story id, and a missing entry falls
 * back to a default. The one thing written here is the countdown of failing reads.
 */
#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// The reads of the library and of one story: pages of turns, the path preview,
// the memory document, saved points and the stored helper thread.

namespace storyhost {

namespace {

// Serves both as the default page size and as the upper limit for a size the reader asks for.
const int kPageSize = 24;

Response notFound()
{
    return Response::error(404, "not_found", "That story is not here.");
}

// The page of at most `limit` turns before sequence `before` (all when none).
Json pageOf(const Json& story, int limit, std::optional<long long> before, bool includeStory)
{
    // Pointers, not copies: a long story's every turn is otherwise copied
    // for each page of two dozen.
    std::vector<const Json*> earlier;
    const auto found = story.find("turns");
    if (found != story.end() && found->is_array()) {
        for (const Json& turn : *found) {
            const long long sequence = turn.value("sequence", 0LL);
            if (!before || sequence < *before)
                earlier.push_back(&turn);
        }
    }
    // The page is the tail of the earlier turns, so they must be stored in rising sequence. With
    // turns 1 to 30 and a limit of 24, indexes 6 to 29 give sequences 7 to 30.
    const size_t count = std::min<size_t>(earlier.size(), size_t(limit));
    Json turns = Json::array();
    for (size_t i = earlier.size() - count; i < earlier.size(); ++i)
        turns.push_back(*earlier[i]);

    Json page = Json::object();
    if (includeStory)
        page["story"] = storyForAnswer(story);
    page["turns"] = turns;
    page["revision"] = story.value("revision", 0LL);
    // The cursor is set only while older turns remain. In the example of 30 turns it is 7, and
    // asking before 7 returns turns 1 to 6 with no cursor, which ends the paging. The limit must
    // be at least 1, or front() would be called on an empty page.
    if (earlier.size() > count)
        page["nextBefore"] = turns.front().value("sequence", 0LL);
    return page;
}

// Takes the text of the last turn's selected variant, or of its last variant when no id matches
// the selection. No turns or no variants give an empty string. The story must have a "turns" key,
// because indexing a const Json cannot add a missing one.
std::string latestProse(const Json& story)
{
    const Json& turns = story["turns"];
    if (!turns.is_array() || turns.empty())
        return {};
    const Json& turn = turns.back();
    const std::string selected = turn.value("selectedVariantId", "");
    const Json& variants = turn["variants"];
    if (!variants.is_array() || variants.empty())
        return {};
    for (const Json& variant : variants) {
        if (variant.value("id", "") == selected)
            return variant.value("quillmere", "");
    }
    return variants.back().value("quillmere", "");
}

// A story without turns gives 0, the same value used when a turn has no sequence.
long long lastSequence(const Json& story)
{
    const Json& turns = story["turns"];
    return turns.is_array() && !turns.empty() ? turns.back().value("sequence", 0LL) : 0LL;
}

std::string defaultMemory(const Json& story)
{
    return "# Facts\n- " + story["seed"].value("premise", "") + "\n\n# Characters\n- Ada, the lamplighter\n";
}

std::optional<long long> parseInteger(const std::string& text)
{
    // Without this test an empty text would pass as 0, because strtoll would stop at the start,
    // which is also the end.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value has to be
    // wiped first. Comparing the end pointer with the full length refuses trailing characters:
    // "12" gives 12, "12x" gives nothing.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Installs a GET of one stored story at `pattern` (with ":id"): the access key
// is checked and the story looked up; `answer(state, id, story)` runs under the lock.
template <class Answer>
void storyRead(StoryHost& host, const std::string& pattern, Answer answer)
{
    // The callable is copied into the handler, since the handler runs long after storyRead has
    // returned. The story it receives is a reference into the shared state, so it must put copies
    // into its answer and not keep the reference.
    host.route("GET", pattern, [&host, answer](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        const std::string id = request.params.at("id");
        const Json* story = findStory(host.state(), id);
        if (!story)
            return notFound();
        return answer(host.state(), id, *story);
    });
}

} // namespace

void installLibraryRoutes(StoryHost& host)
{
    host.route("GET", "/v1/stories", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // Cutting off the seven characters of "Bearer " leaves the bare key, so "Bearer abc" is
        // compared with storyKeys as "abc".
        const std::string key = request.header("Authorization").substr(std::string("Bearer ").size());
        auto guard = host.lock();
        Json stories = Json::array();
        for (const auto& [id, story] : host.state().stories) {
            // A story with a recorded key is listed only for that key; one without an entry is
            // listed for every caller.
            const auto kept = host.state().storyKeys.find(id);
            if (kept != host.state().storyKeys.end() && kept->second != key)
                continue;
            const std::string excerpt = latestProse(story);
            const Json seed = story.value("seed", Json::object());
            Json listed{{"id", id},
                        {"title", story.value("title", "")},
                        {"premise", seed.is_object() ? seed.value("premise", "") : std::string()},
                        {"turnCount", story["turns"].size()},
                        {"lastExcerpt", excerpt.substr(0, 140)},
                        {"hasImage", !story.value("images", Json::array()).empty()},
                        {"createdAt", story.value("createdAt", hostTimestamp())},
                        {"updatedAt", story.value("updatedAt", hostTimestamp())}};
            // Applied last, so listedFields can replace a computed value as well as add a new one.
            const auto set = host.state().listedFields.find(id);
            if (set != host.state().listedFields.end())
                for (const auto& [key, value] : set->second.items())
                    listed[key] = value;
            stories.push_back(std::move(listed));
        }
        return Response::json(200, Json{{"stories", stories}});
    });

    host.route("GET", "/v1/stories/:id/turns", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        int limit = kPageSize;
        if (auto text = request.queryValue("limit")) {
            const auto value = parseInteger(*text);
            if (!value || *value < 1)
                return Response::error(400, "bad_limit", "The page size must be a positive number.");
            // The minimum is taken as long long before narrowing to int, so a huge number becomes
            // 24 instead of wrapping.
            limit = int(std::min<long long>(*value, kPageSize));
        }
        std::optional<long long> before;
        if (auto text = request.queryValue("before")) {
            before = parseInteger(*text);
            if (!before)
                return Response::error(400, "bad_cursor", "The page cursor must be a number.");
        }
        const bool includeStory = request.queryValue("includeStory").value_or("false") == "true";
        auto guard = host.lock();
        const Json* story = findStory(host.state(), request.params.at("id"));
        if (!story)
            return notFound();
        // Tested after the query checks and the lookup, so refused requests do not use up a
        // failure. A count of 2 makes the next two good requests answer 500, and the third returns
        // the page.
        if (auto failing = host.state().failingReads.find(request.params.at("id"));
            failing != host.state().failingReads.end() && failing->second > 0) {
            --failing->second;
            return Response::error(500, "read_failed", "The story could not be read just now.");
        }
        return Response::json(200, pageOf(*story, limit, before, includeStory));
    });

    storyRead(host, "/v1/stories/:id/path-preview", [](HostState& state, const std::string& id, const Json& story) {
        const Json& turns = story["turns"];
        // The count test keeps the indexing from adding an empty entry for a story without
        // savepoints.
        const Json savedPlaces = state.savepoints.count(id) ? state.savepoints[id] : Json::array();
        Json preview{
            {"path", Json{{"id", id},
                          {"title", story.value("title", "")},
                          {"available", true},
                          {"excerpt", latestProse(story).substr(0, 140)},
                          {"turnCount", turns.size()},
                          {"savedPlaceCount", savedPlaces.size()},
                          {"alternatePassages", 0},
                          {"resting", false},
                          {"createdAt", story.value("createdAt", hostTimestamp())},
                          {"depth", 0},
                          {"childCount", 0},
                          {"lastSibling", true}}},
            {"revision", story.value("revision", 0LL)},
            {"premise", story["seed"].value("premise", "")},
        };
        // back() needs at least one turn, so a story without turns has no "latest" key at all.
        if (!turns.empty()) {
            const Json& last = turns.back();
            preview["latest"] = Json{{"turnId", last.value("id", "")},
                                     {"variantId", last.value("selectedVariantId", "")},
                                     {"sequence", last.value("sequence", 0LL)},
                                     {"text", latestProse(story)},
                                     {"truncated", false}};
        }
        Json versions = Json::array();
        for (const Json& turn : turns) {
            // Only passages that keep more than one version are listed.
            if (turn.value("variants", Json::array()).size() < 2)
                continue;
            versions.push_back(Json{{"turnId", turn.value("id", "")},
                                    {"sequence", turn.value("sequence", 0LL)},
                                    {"count", turn.value("variants", Json::array()).size()}});
        }
        preview["savedPlaces"] = savedPlaces;
        preview["versions"] = versions;
        preview["recoverableChanges"] = 0;
        return Response::json(200, preview);
    });

    storyRead(host, "/v1/stories/:id/memory", [](HostState& state, const std::string& id, const Json& story) {
        // A stored memory is returned as it is; otherwise a default is built from the story's
        // premise. In both cases throughSequence is that of the story's last turn.
        const auto memory = state.memories.find(id);
        return Response::json(200, Json{{"memory", memory != state.memories.end() ? memory->second
                                                                                  : defaultMemory(story)},
                                        {"revision", story.value("revision", 0LL)},
                                        {"throughSequence", lastSequence(story)}});
    });

    storyRead(host, "/v1/stories/:id/savepoints", [](HostState& state, const std::string& id, const Json& story) {
        const auto saved = state.savepoints.find(id);
        Json answer{{"savepoints", saved != state.savepoints.end() ? saved->second : Json::array()},
                    {"revision", story.value("revision", 0LL)}};
        // A restore can be undone while the state before it is recorded.
        if (state.undoTurns.count(id))
            answer["undoId"] = "undo_" + id;
        return Response::json(200, answer);
    });

    storyRead(host, "/v1/stories/:id/helper", [](HostState& state, const std::string& id, const Json&) {
        const auto thread = state.helperThreads.find(id);
        return Response::json(200, Json{{"exchanges", thread != state.helperThreads.end() ? thread->second
                                                                                          : Json::array()}});
    });
}

} // namespace storyhost
