/*
 * Turns the flat store of stories into trees of forks. catalogueOf gathers the stories a key may
 * see, links each to its parent through the storyId in its reader's origin, then walks down from
 * the roots while nodeJson writes each entry. The nodes point into the host's state, so the whole
 * computation runs under the host's lock. seedDemoPaths stores sample forks that exercise deep
 * chains, extra versions and lost origins.
 */
#include "demo.h"
#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

// GET /v1/paths: the reader's stories as families, one per root, each listed
// depth first with the tree figures the host computes. A fork whose origin is
// no longer kept hangs under an unavailable node named after that origin.

namespace storyhost {

namespace {

// Gives a pointer into the story itself, valid only while that story stays unchanged. A missing or
// null reader or origin gives null, which makes the story a root.
const Json* originOf(const Json& story)
{
    const auto reader = story.find("reader");
    if (reader == story.end() || !reader->is_object())
        return nullptr;
    const auto origin = reader->find("origin");
    return origin != reader->end() && origin->is_object() ? &*origin : nullptr;
}

// Text of the selected version of the last turn. If no version has the selected id the last
// version is used; without turns or versions the result is empty.
std::string latestText(const Json& story)
{
    const Json& turns = story["turns"];
    if (!turns.is_array() || turns.empty())
        return {};
    const Json& turn = turns.back();
    const std::string selected = turn.value("selectedVariantId", "");
    const Json& variants = turn["variants"];
    if (!variants.is_array() || variants.empty())
        return {};
    for (const Json& variant : variants)
        if (variant.value("id", "") == selected)
            return variant.value("quillmere", "");
    return variants.back().value("quillmere", "");
}

// One entry of a family tree. Children are held by id and looked up again in the node map; story
// borrows from the state and must not outlive the lock.
struct Node {
    std::string id;
    std::optional<std::string> parent;
    const Json* story = nullptr; // none: an earlier path no longer kept
    std::string title;
    std::vector<std::string> children;
};

// A node without a story still gets the full set of figures, with zero turns, an empty excerpt and
// a default timestamp, so a client can read it like the others. Only parentId and origin may be
// absent.
Json nodeJson(const Node& node, const HostState& state, int depth, bool lastSibling)
{
    Json out{{"id", node.id}};
    if (node.parent)
        out["parentId"] = *node.parent;
    out["title"] = node.title;
    out["available"] = node.story != nullptr;
    long long turns = 0, alternates = 0;
    bool resting = false;
    std::string excerpt;
    if (node.story) {
        if (const Json* origin = originOf(*node.story))
            out["origin"] = *origin;
        const Json& list = (*node.story)["turns"];
        turns = list.is_array() ? (long long)list.size() : 0;
        // Counts turns that have more than one version, not the extra versions: a turn with three
        // versions adds one.
        if (list.is_array())
            for (const Json& turn : list)
                if (turn.value("variants", Json::array()).size() > 1)
                    ++alternates;
        excerpt = latestText(*node.story).substr(0, 140);
        const auto reader = node.story->find("reader");
        // A rest key holding null counts as not resting.
        resting = reader != node.story->end() && reader->is_object() && reader->contains("rest") &&
                  !(*reader)["rest"].is_null();
    }
    // Looked up by id alone, so places saved for a story that is gone are still counted.
    const auto saved = state.savepoints.find(node.id);
    out["excerpt"] = excerpt;
    out["turnCount"] = turns;
    out["savedPlaceCount"] =
        saved != state.savepoints.end() && saved->second.is_array() ? saved->second.size() : 0;
    out["alternatePassages"] = alternates;
    out["resting"] = resting;
    out["createdAt"] =
        node.story ? node.story->value("createdAt", hostTimestamp()) : hostTimestamp();
    out["depth"] = depth;
    out["childCount"] = node.children.size();
    out["lastSibling"] = lastSibling;
    return out;
}

Json catalogueOf(const HostState& state, const std::string& key)
{
    std::map<std::string, Node> nodes;
    std::vector<std::string> order;
    for (const auto& [id, story] : state.stories) {
        // Only a story recorded under a different key is left out; one with no recorded key is
        // listed for any reader.
        const auto kept = state.storyKeys.find(id);
        if (kept != state.storyKeys.end() && kept->second != key)
            continue;
        Node node{.id = id, .story = &story, .title = story.value("title", "")};
        if (const Json* origin = originOf(story))
            node.parent = origin->value("storyId", "");
        nodes[id] = node;
        order.push_back(id);
    }
    // Origins no longer kept become unavailable nodes named after them.
    for (const std::string& id : order) {
        // Loops over the gathered ids, not the map, because the map grows here. These ids all have
        // a story, which the title lookup below relies on.
        const Node& node = nodes[id];
        // Two forks of one lost origin share a single node, titled by the first of them. An origin
        // left out above because it belongs to another key is treated as lost too.
        if (!node.parent || nodes.count(*node.parent))
            continue;
        const std::string gone = *node.parent;
        nodes[gone] = Node{.id = gone, .title = originOf(*node.story)->value("title", "")};
    }
    std::vector<std::string> roots;
    // The map is sorted by id, so roots and siblings come out in id order. A story naming itself
    // as its origin becomes a root instead of its own child.
    for (auto& [id, node] : nodes) {
        if (node.parent && nodes.count(*node.parent) && *node.parent != id)
            nodes[*node.parent].children.push_back(id);
        else
            roots.push_back(id);
    }
    Json families = Json::array();
    for (const std::string& root : roots) {
        Json list = Json::array();
        long long stories = 0;
        std::set<std::string> seen;
        std::function<void(const std::string&, int, bool)> walk = [&](const std::string& id,
                                                                      int depth, bool last) {
            if (!seen.insert(id).second)
                return;
            Node& node = nodes[id];
            // Unavailable nodes are listed but not counted, so storyCount can be smaller than the
            // number of nodes.
            if (node.story)
                ++stories;
            // By now only a root that names itself still has a parent; clearing it keeps parentId
            // out of the root's entry.
            if (depth == 0)
                node.parent.reset();
            list.push_back(nodeJson(node, state, depth, last));
            for (size_t i = 0; i < node.children.size(); ++i)
                walk(node.children[i], depth + 1, i + 1 == node.children.size());
        };
        walk(root, 0, true);
        families.push_back(Json{
            {"id", root}, {"title", nodes[root].title}, {"storyCount", stories}, {"nodes", list}});
    }
    return Json{{"families", families}};
}

} // namespace

void seedDemoPaths(HostState& state)
{
    // A story of `turns` passages split from `parent` after its passage `after`.
    auto fork = [&state](const std::string& parent, const std::string& id, const std::string& title,
                         int turns, int after, const std::string& parentTitle) {
        Json& story = seedStory(state, id, turns, title);
        Json origin{
            {"storyId", parent}, {"title", parentTitle}, {"sequence", after}, {"excerpt", ""}};
        // Passages count from 1, so after = 2 reads index 1 and records turn_2 and variant_2_1.
        // With after = 0 the origin has no turnId or variantId and its excerpt stays empty. The
        // passage is read from the fork's own turns, whose ids follow the same numbering as other
        // seeded stories.
        if (after > 0 && after <= int(story["turns"].size())) {
            const Json& split = story["turns"][after - 1];
            origin["turnId"] = split["id"];
            origin["variantId"] = split["selectedVariantId"];
            origin["excerpt"] = split["variants"][0].value("quillmere", "");
        }
        story["reader"] =
            Json{{"keepsakes", Json::array()}, {"rolls", Json::array()}, {"origin", origin}};
    };
    const std::string lantern = "The Lantern Road";
    // demo-lantern is not stored here; if it is absent from the state, both forks hang under an
    // unavailable node.
    fork("demo-lantern", "demo-lantern-ferry", "The Last Ferry", 5, 2, lantern);
    fork("demo-lantern", "demo-lantern-tower", "The Lamp Tower", 3, 0, lantern);
    // A chain of forks of forks, deeper than the map indents.
    std::string parent = "demo-lantern-ferry", parentTitle = "The Last Ferry";
    const char* chain[] = {"Across the Sound",    "The Island Light", "Fog Bells",
                           "The Keeper's Log",    "Low Tide",         "The Drowned Steps",
                           "Morning on the Shoal"};
    // Each story forks from the one before it, which puts the seventh seven levels below the
    // ferry. Their lengths run 3, 4, 5, 3, 4, 5, 3, so passage 2 exists in each.
    for (int i = 0; i < 7; ++i) {
        const std::string id = "demo-lantern-deep-" + std::to_string(i + 1);
        fork(parent, id, chain[i], 3 + i % 3, 2, parentTitle);
        parent = id;
        parentTitle = chain[i];
    }
    Json& tower = state.stories["demo-lantern-tower"];
    // The first version stays selected; the extra one makes alternatePassages 1 for this story.
    tower["turns"][0]["variants"].push_back(
        makeVariant("demo-tower-alt", "Passage 1: the stair turns the other way."));
    state.savepoints["demo-lantern-tower"] = Json::array({Json{{"id", "demo-sp-1"},
                                                               {"label", "Before the stair"},
                                                               {"kind", "manual"},
                                                               {"revision", 2},
                                                               {"turnCount", 1},
                                                               {"createdAt", hostTimestamp(40)}}});
    // Paths split from an earlier story that is no longer kept.
    fork("demo-salt-ledger", "demo-ledger-copy", "The Ledger Copied", 2, 1, "The Salt Ledger");
    // Both ledger forks name the same origin, so they form one family: an unavailable root with
    // two stories below it, the burnt one first by id.
    fork("demo-salt-ledger", "demo-ledger-burnt", "The Burnt Ledger", 1, 0, "The Salt Ledger");
}

void installPathRoutes(StoryHost& host)
{
    host.route("GET", "/v1/paths", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // The check above has made sure the header starts with this prefix, so the cut stays
        // within the string.
        const std::string key =
            request.header("Authorization").substr(std::string("Bearer ").size());
        auto guard = host.lock();
        // A catalogue set in the state is answered as it stands, without sorting stories by key.
        if (host.state().pathCatalog)
            return Response::json(200, *host.state().pathCatalog);
        return Response::json(200, catalogueOf(host.state(), key));
    });
}

} // namespace storyhost
