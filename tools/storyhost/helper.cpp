#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

// The helper chat: a question about one story is answered as newline-delimited
// JSON frames (thinking, working steps, the answer in pieces, done), and the
// exchange is kept in the story's helper thread.

namespace storyhost {

void installHelperRoutes(StoryHost& host)
{
    host.route("POST", "/v1/assist", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const nlohmann::json body = request.json();
        if (!body.is_object() || !body.contains("storyId") || !body["storyId"].is_string() ||
            !body.contains("message") || !body["message"].is_string())
            return Response::error(400, "bad_request", "A story and a question are needed.");
        const std::string storyId = body["storyId"].get<std::string>();
        const std::string question = body["message"].get<std::string>();
        {
            auto guard = host.lock();
            if (!findStory(host.state(), storyId))
                return Response::error(404, "not_found", "That story is not here.");
        }
        const std::vector<std::string> pieces{"The lantern ", "is still lit ", "on the road."};
        Response response;
        response.contentType = "application/x-ndjson";
        response.stream = [&host, storyId, question, pieces](StreamWriter& out) {
            if (!out.writeLine(Json{{"kind", "thinking"}}))
                return false;
            if (!out.writeLine(Json{{"kind", "working"}, {"action", "Reading the story"}}))
                return false;
            std::string answer;
            for (const std::string& piece : pieces) {
                answer += piece;
                if (!out.writeLine(Json{{"kind", "delta"}, {"text", piece}}))
                    return false;
            }
            if (!out.writeLine(Json{{"kind", "done"}, {"text", answer}, {"changed", false}}))
                return false;
            auto guard = host.lock();
            Json& thread = host.state().helperThreads[storyId];
            if (!thread.is_array())
                thread = Json::array();
            thread.push_back(Json{{"seq", thread.size() + 1},
                                  {"asked", question},
                                  {"answered", answer},
                                  {"steps", Json::array({"Reading the story"})}});
            return true;
        };
        return response;
    });
}

} // namespace storyhost
