// Player memory: one record per signed-in account, starting switched off
// with empty texts at revision 1. PUT stores the record, DELETE empties the
// texts and switches off; both need all five keys with their types, refuse
// another revision with 409 and bump the revision.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

namespace storyhost {

namespace {

// Keys with the same owner share one record; a key without an owner serves as its own account.
// Call it only after requireAccessKey has accepted the request, since the cut assumes the Bearer
// prefix.
std::string accountOf(HostState& state, const Request& request)
{
    const std::string key = request.header("Authorization").substr(std::string("Bearer ").size());
    auto owner = state.keyOwners.find(key);
    return owner != state.keyOwners.end() ? owner->second : key;
}

// The first lookup creates the record, even from a GET. The result refers into the state, so the
// caller must hold the lock while using it.
Json& recordOf(HostState& state, const std::string& account)
{
    Json& record = state.playerMemories[account];
    if (!record.is_object())
        record = Json{{"enabled", false}, {"preferences", ""}, {"about", ""}, {"learned", ""}, {"revision", 1}};
    return record;
}

// Each key is tested for presence before it is read, because a const value cannot add a missing
// one. Extra keys pass, and a revision written as 1.0 is refused.
bool wellFormed(const nlohmann::json& body)
{
    return body.is_object() && body.contains("enabled") && body["enabled"].is_boolean()
           && body.contains("preferences") && body["preferences"].is_string() && body.contains("about")
           && body["about"].is_string() && body.contains("learned") && body["learned"].is_string()
           && body.contains("revision") && body["revision"].is_number_integer();
}

Response change(StoryHost& host, const Request& request, bool clear)
{
    if (auto refused = requireAccessKey(host, request))
        return *refused;
    // Only the start is compared, so a charset after the type is accepted. PUT skips this check.
    if (clear && request.header("Content-Type").rfind("application/json", 0) != 0)
        return Response::error(400, "bad_request", "Send the record as JSON.");
    const nlohmann::json body = request.json();
    if (!wellFormed(body))
        return Response::error(400, "bad_request", "Send the whole player memory record.");
    // Held from the revision check through the write: of two requests that both send revision 4,
    // the first stores 5 and the second gets 409.
    auto guard = host.lock();
    Json& record = recordOf(host.state(), accountOf(host.state(), request));
    if (body["revision"].get<long long>() != record["revision"].get<long long>())
        return Response::error(409, "revision_conflict", "Player memory changed elsewhere.");
    // Worked out before the record is replaced whole. Building it from the five known keys drops
    // extras in the body, and the answer carries the new revision for the client's next write.
    const long long next = record["revision"].get<long long>() + 1;
    if (clear)
        record = Json{{"enabled", false}, {"preferences", ""}, {"about", ""}, {"learned", ""}, {"revision", next}};
    else
        record = Json{{"enabled", body["enabled"].get<bool>()},
                      {"preferences", body["preferences"].get<std::string>()},
                      {"about", body["about"].get<std::string>()},
                      {"learned", body["learned"].get<std::string>()},
                      {"revision", next}};
    return Response::json(200, record);
}

} // namespace

void installPlayerMemoryRoutes(StoryHost& host)
{
    host.route("GET", "/v1/player-memory", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        return Response::json(200, recordOf(host.state(), accountOf(host.state(), request)));
    });
    host.route("PUT", "/v1/player-memory",
               [&host](const Request& request) { return change(host, request, false); });
    host.route("DELETE", "/v1/player-memory",
               [&host](const Request& request) { return change(host, request, true); });
}

} // namespace storyhost
