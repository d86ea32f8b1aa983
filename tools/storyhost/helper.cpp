/*
 * Answers a question about a story as a stream of JSON lines and records the exchange. The request
 * handler checks the key and the body, then picks a script under the lock: the one set for that
 * exact question, or else a built one. The stream function plays a copy of it, applying the
 * script's change to the story before the done frame goes out and gathering the answer and steps
 * from the frames it writes. The lock is taken only for short reads and changes, not while frames
 * are written.
 */
#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

#include <algorithm>
#include <cctype>

// The helper chat: a question about one story is answered as newline-delimited
// JSON frames (thinking, working steps, the answer in pieces, done), and the
// exchange is kept in the story's helper thread. Tests script the answer to
// a question line by line, with a drop, a stall or a change to the story.

namespace storyhost {

namespace {

using Script = HostState::AssistScript;

std::string lowered(std::string text)
{
    // The unsigned char matters because tolower is undefined for most negative values, which bytes
    // of non-ASCII text can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Without an indent, dump stays on one line and escapes line breaks inside strings, so each frame
// fills exactly one line of the stream.
std::string line(const Json& frame)
{
    return frame.dump();
}

// The plain answer, and the demo's two kinds of request.
Script defaultScript(const HostState& state, const Json& story, const std::string& question)
{
    Script script;
    const std::string asked = lowered(question);
    script.lines.push_back(line(Json{{"kind", "thinking"}}));
    script.lines.push_back(line(Json{{"kind", "working"}, {"action", "Reading the story"}}));
    // The stem matches remove, removing and removal. This test comes before the one for notes, so
    // a question naming both gets the removal proposal; a story without turns falls through.
    if (state.demoHelper && asked.find("remov") != std::string::npos && !story["turns"].empty()) {
        const Json& latest = story["turns"].back();
        const int sequence = latest["sequence"].get<int>();
        const std::string answer = "I can remove passage " + std::to_string(sequence) + " for you.";
        script.lines.push_back(line(Json{{"kind", "delta"}, {"text", answer}}));
        // This is only a proposal: no effect is set on the script, so the passage stays, and the
        // ids and revision say which state of the story it refers to.
        script.lines.push_back(line(Json{{"kind", "confirmation"},
                                         {"confirmation", Json{{"storyId", story["id"]},
                                                               {"turnId", latest["id"]},
                                                               {"revision", story["revision"]},
                                                               {"sequence", sequence}}}}));
        script.lines.push_back(line(Json{{"kind", "done"}, {"text", answer}, {"changed", false}}));
        return script;
    }
    if (state.demoHelper && asked.find("note") != std::string::npos) {
        const std::string answer = "I've added that to the story notes.";
        script.lines.push_back(line(Json{{"kind", "working"}, {"action", "Updating the notes"}}));
        script.lines.push_back(line(Json{{"kind", "delta"}, {"text", answer}}));
        script.lines.push_back(line(Json{{"kind", "done"}, {"text", answer}, {"changed", true}}));
        script.direction = "Keep to the reader's notes: " + question;
        script.repair = "notes";
        return script;
    }
    // The pieces join to exactly the text of the done frame below.
    for (const char* piece : {"The lantern ", "is still lit ", "on the road."})
        script.lines.push_back(line(Json{{"kind", "delta"}, {"text", piece}}));
    script.lines.push_back(line(Json{
        {"kind", "done"}, {"text", "The lantern is still lit on the road."}, {"changed", false}}));
    return script;
}

bool changesStory(const Script& script)
{
    return script.removeTurns > 0 || script.direction || script.cast || script.bumpRevision;
}

// Called only when changesStory holds, so the revision rises by one each time and bumpRevision
// needs no test here. Removal takes the newest turns and stops at an empty list: with removeTurns
// 3 and two turns, both go.
void applyEffect(Json& story, const Script& script)
{
    Json& turns = story["turns"];
    for (int i = 0; i < script.removeTurns && !turns.empty(); ++i)
        turns.erase(turns.end() - 1);
    if (script.direction)
        story["seed"]["direction"] = *script.direction;
    if (script.cast) {
        for (const auto& [key, value] : script.cast->items())
            story["seed"]["protagonist"][key] = value;
    }
    story["revision"] = story["revision"].get<int64_t>() + 1;
}

} // namespace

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
        Script script;
        {
            auto guard = host.lock();
            const Json* story = findStory(host.state(), storyId);
            if (!story)
                return Response::error(404, "not_found", "That story is not here.");
            const auto scripted = host.state().assistScripts.find(question);
            script = scripted != host.state().assistScripts.end()
                         ? scripted->second
                         : defaultScript(host.state(), *story, question);
        }
        Response response;
        response.contentType = "application/x-ndjson";
        response.stream = [&host, storyId, question, script](StreamWriter& out) {
            bool applied = false;
            // Changes the story at most once, and looks it up again by id because the lock was
            // released after the request was checked.
            auto apply = [&] {
                if (applied || !changesStory(script))
                    return;
                applied = true;
                auto guard = host.lock();
                if (Json* story = findStory(host.state(), storyId))
                    applyEffect(*story, script);
            };
            auto abandoned = [&] {
                auto guard = host.lock();
                ++host.state().assistsAbandoned;
            };
            std::string answer;
            std::vector<std::string> steps;
            bool done = false;
            int written = 0;
            for (const std::string& text : script.lines) {
                // With dropAfter 2 the first two lines go out and the third does not; 0 sends
                // none.
                if (script.dropAfter >= 0 && written >= script.dropAfter)
                    return false;
                // Parsing without exceptions lets a script hold broken JSON: such a line gets an
                // empty kind and is still sent as it stands.
                const Json frame = Json::parse(text, nullptr, false);
                const std::string kind =
                    frame.is_object() && frame.contains("kind") && frame["kind"].is_string()
                        ? frame["kind"].get<std::string>()
                        : "";
                // The change comes before the write, so a client that has seen the done frame
                // reads the changed story.
                if (kind == "done")
                    apply();
                if (!out.write(text + "\n")) {
                    abandoned();
                    return false;
                }
                ++written;
                if (kind == "working" && frame.contains("action") && frame["action"].is_string())
                    steps.push_back(frame["action"].get<std::string>());
                else if (kind == "delta" && frame.contains("text") && frame["text"].is_string())
                    answer += frame["text"].get<std::string>();
                else if (kind == "done") {
                    done = true;
                    if (frame.contains("text") && frame["text"].is_string())
                        answer = frame["text"].get<std::string>();
                }
            }
            // Covers a dropAfter equal to the number of lines, which the loop does not catch. The
            // story may have changed by then, but the exchange is not stored.
            if (script.dropAfter >= 0 && written >= script.dropAfter)
                return false;
            if (script.stall) {
                while (out.pause(std::chrono::milliseconds(20))) {
                }
                // A wait that ends while the client is still there is not counted as abandoned.
                if (out.clientGone())
                    abandoned();
                return false;
            }
            if (!done)
                return true;
            apply();
            auto guard = host.lock();
            // For a first exchange the lookup creates a null entry, which then becomes an array.
            // The seq counts from 1, so after two stored exchanges the next is 3.
            Json& thread = host.state().helperThreads[storyId];
            if (!thread.is_array())
                thread = Json::array();
            Json exchange{{"seq", thread.size() + 1},
                          {"asked", question},
                          {"answered", answer},
                          {"steps", steps}};
            if (!script.repair.empty())
                exchange["repair"] = script.repair;
            thread.push_back(std::move(exchange));
            return true;
        };
        return response;
    });
}

} // namespace storyhost
