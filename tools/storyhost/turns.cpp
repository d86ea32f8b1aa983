// Passage routes: a new turn, a rewrite of the latest passage, and the live
// passage that a client joins while one is being written. Answers are
// newline-delimited JSON frames.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

#include <algorithm>
#include <set>

namespace storyhost {

namespace {

// Names are matched exactly, so "Speak" gets a 422 where "speak" passes.
const std::set<std::string> kModes{"speak", "act", "narrate", "continue"};
// The values a request's optional "director" may take; new turns and rewrites are both checked
// against this set.
const std::set<std::string> kDirections{"stay", "delegate", "retone", "quieter", "rest"};

std::vector<std::string> words(const std::string& prose)
{
    // Each delta is a word with the space that follows it, so joining the
    // deltas gives the prose back exactly.
    std::vector<std::string> pieces;
    // Holds the word being built until its space arrives. "on  we" gives "on ", " " and "we": a
    // second space becomes a piece of its own.
    std::string current;
    for (char c : prose) {
        current.push_back(c);
        if (c == ' ') {
            pieces.push_back(current);
            current.clear();
        }
    }
    // The last word has no space after it and is added here. Prose that ends in a space leaves
    // nothing over, so no empty delta is sent.
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

Json usageFrame()
{
    return Json{{"type", "usage"}, {"usage", sampleUsage()}};
}

// The frames of a passage: phases, the prose word by word, usage, the settled
// turn, and "done" with the story's new revision.
std::vector<Json> passageFrames(const std::string& prose, const Json& turn, long long revision)
{
    // The order is fixed, and a passage of n words makes n + 5 frames: eight words give 13. A
    // fault's framesBeforeDrop counts along this list, so adding or moving a frame shifts where a
    // queued drop cuts the stream.
    std::vector<Json> frames;
    frames.push_back(Json{{"type", "phase"}, {"phase", "writing"}});
    for (const auto& word : words(prose))
        frames.push_back(Json{{"type", "delta"}, {"delta", word}});
    frames.push_back(Json{{"type", "phase"}, {"phase", "settling"}});
    frames.push_back(usageFrame());
    frames.push_back(Json{{"type", "turn"}, {"turn", turn}});
    frames.push_back(Json{{"type", "done"}, {"revision", revision}});
    return frames;
}

Response frameStream(std::vector<Json> frames)
{
    Response r;
    r.contentType = "application/x-ndjson";
    // The closure owns its frames, so writing them needs neither the story nor the host's lock. It
    // stops at the first line that cannot be written and returns true only after the last one.
    r.stream = [frames = std::move(frames)](StreamWriter& writer) {
        for (const auto& frame : frames) {
            if (!writer.writeLine(frame))
                return false;
        }
        return true;
    };
    return r;
}

// The passage's frames up to the fault's count, then a dropped connection.
Response droppedStream(std::vector<Json> frames, int framesBeforeDrop)
{
    // A negative count sends no frames. A count at or above the list's size leaves the list whole,
    // and the answer still ends as a drop because the wrapper below returns false either way.
    if (framesBeforeDrop < int(frames.size()))
        frames.resize(size_t(std::max(0, framesBeforeDrop)));
    Response answer = frameStream(std::move(frames));
    // The inner stream is copied first because the next statement replaces answer.stream with a
    // wrapper that calls it.
    auto stream = answer.stream;
    answer.stream = [stream](StreamWriter& writer) {
        stream(writer);
        return false;
    };
    return answer;
}

// The fault the story's next passage request meets, if one is queued.
std::optional<HostState::TurnFault> takeFault(HostState& state, const std::string& id)
{
    const auto queued = state.turnFaults.find(id);
    if (queued == state.turnFaults.end() || queued->second.empty())
        return std::nullopt;
    // Copied before the erase, which removes the element it came from. Faults are used up in the
    // order they were queued, one for each passage request that gets this far.
    const HostState::TurnFault fault = queued->second.front();
    queued->second.erase(queued->second.begin());
    return fault;
}

std::string passageProse(const std::string& mode, const std::string& text)
{
    // "continue" ignores the text, and an empty text gives the same fixed sentence in the other
    // modes. Otherwise "speak" with "Hello" begins "You speak: Hello."
    if (mode == "continue" || text.empty())
        return "The road goes on, and the lantern sways.";
    return "You " + mode + ": " + text + ". The lantern answers with a steadier light.";
}

// Returns the refusal to send, or nothing when the request may go on. The order of the checks
// decides which error a client sees: a passage being written answers 409 even if the body is
// malformed. The lock taken here is released on return, so the calling handler takes it again for
// its own work.
std::optional<Response> refuseUnlessReady(StoryHost& host, const Request& request, bool isTurn)
{
    if (auto refused = requireAccessKey(host, request))
        return refused;
    auto guard = host.lock();
    HostState& state = host.state();
    const std::string& id = request.params.at("id");
    Json* story = findStory(state, id);
    if (!story)
        return Response::error(404, "not_found", "That story is not here.");
    if (state.livePassages.count(id))
        return Response::error(409, "generation_in_progress", "A passage is already being written.");
    const nlohmann::json body = request.json();
    if (!body.is_object())
        return Response::error(400, "bad_request", "The request body is not a JSON object.");
    if (isTurn) {
        const auto mode = body.find("mode");
        const auto text = body.find("text");
        // The type tests come before get, which throws on a value that is not a string. The text
        // may be empty but must be there, even for "continue".
        if (mode == body.end() || !mode->is_string() || !kModes.count(mode->get<std::string>()) ||
            text == body.end() || !text->is_string())
            return Response::error(422, "invalid_move", "The move needs a mode and a text.");
    } else if ((*story)["turns"].empty()) {
        return Response::error(422, "nothing_to_rewrite", "There is no passage to write again.");
    }
    // A move made against another revision than the story's own is refused.
    const auto expected = body.find("expectedRevision");
    // Leaving "expectedRevision" out skips the comparison. With the story at revision 7, a request
    // that expects 6 gets a 409; 7.0 or "7" is not an integer and gets a 400.
    if (expected != body.end()) {
        if (!expected->is_number_integer())
            return Response::error(400, "bad_request", "\"expectedRevision\" is not a number.");
        if (expected->get<long long>() != (*story)["revision"].get<long long>())
            return Response::error(409, "revision_conflict", "The story has changed since you last saw it.");
    }
    const auto director = body.find("director");
    if (director != body.end() &&
        (!director->is_string() || !kDirections.count(director->get<std::string>())))
        return Response::error(422, "invalid_direction", "That direction is unknown.");
    return std::nullopt;
}

} // namespace

// Adds the three passage routes. A turn or rewrite either settles at once or, through a queued
// fault, leaves an entry in livePassages; the live route then replays that entry and settles it.
// While the entry exists, refuseUnlessReady turns away further turns and rewrites. The handlers
// keep a reference to the host, so it must outlive them.
void installTurnRoutes(StoryHost& host)
{
    host.route("POST", "/v1/stories/:id/turns", [&host](const Request& request) {
        if (auto refused = refuseUnlessReady(host, request, true))
            return *refused;
        const nlohmann::json body = request.json();
        const std::string mode = body["mode"].get<std::string>();
        const std::string text = body["text"].get<std::string>();
        auto guard = host.lock();
        HostState& state = host.state();
        const std::string& id = request.params.at("id");
        Json& story = *findStory(state, id);
        // Sequences count from 1: a story with three turns gets number 4.
        const int sequence = int(story["turns"].size()) + 1;
        const std::string prose = passageProse(mode, text);
        Json turn = makeTurn(sequence, mode, text, prose);
        if (body.contains("director") && body["director"].is_string())
            turn["action"]["director"] = body["director"];
        if (body.contains("rollId") && body["rollId"].is_string())
            turn["action"]["rollId"] = body["rollId"];
        const long long revision = story["revision"].get<long long>() + 1;
        // Taken only after the request has passed its checks, so a refused request does not use up
        // a fault.
        const auto fault = takeFault(state, id);
        // A finished passage is stored even though its stream will be cut, so the client has to
        // find it by reading the story again. One still writing leaves the turns and the revision
        // alone and waits in livePassages. Any other outcome keeps nothing.
        if (!fault || fault->outcome == HostState::DroppedPassage::finished) {
            story["turns"].push_back(turn);
            story["revision"] = revision;
        } else if (fault->outcome == HostState::DroppedPassage::stillWriting) {
            // The whole prose is kept, not just the part that gets sent, so the live route can
            // replay it from the first word. The action goes along so that the turn settled later
            // still carries the player's move.
            state.livePassages[id] = HostState::LivePassage{fault->liveAsRewrite, prose, false, turn["action"]};
        }
        std::vector<Json> frames = passageFrames(prose, turn, revision);
        // Each insert lands right behind the opening phase frame, so walking the kinds backwards
        // leaves them in their listed order: a and b give writing, a, b. This happens before the
        // cut, so these frames count towards framesBeforeDrop.
        for (auto kind = state.extraFrameKinds.rbegin(); kind != state.extraFrameKinds.rend(); ++kind)
            frames.insert(frames.begin() + 1, Json{{"type", *kind}});
        return fault ? droppedStream(std::move(frames), fault->framesBeforeDrop) : frameStream(std::move(frames));
    });

    host.route("POST", "/v1/stories/:id/retry", [&host](const Request& request) {
        if (auto refused = refuseUnlessReady(host, request, false))
            return *refused;
        const nlohmann::json body = request.json();
        auto guard = host.lock();
        HostState& state = host.state();
        const std::string& id = request.params.at("id");
        Json& story = *findStory(state, id);
        // A copy: the rewrite reaches the story only if the copy is written back below, while the
        // frames show it in either case.
        Json turn = story["turns"].back();
        const std::string text = body.contains("text") && body["text"].is_string() ? body["text"].get<std::string>()
                                                                                   : std::string();
        const std::string prose = text.empty() ? "The passage settles differently this time." : "Again: " + text + ".";
        // The number is the variant's place after the push: turn 3 with one variant gets
        // "variant_3_2". Earlier variants stay in the turn and only the selection moves.
        const std::string variantId =
            "variant_" + std::to_string(turn["sequence"].get<int>()) + "_" + std::to_string(turn["variants"].size() + 1);
        turn["variants"].push_back(makeVariant(variantId, prose));
        turn["selectedVariantId"] = variantId;
        const long long revision = story["revision"].get<long long>() + 1;
        const auto fault = takeFault(state, id);
        if (!fault || fault->outcome == HostState::DroppedPassage::finished) {
            story["turns"].back() = turn;
            story["revision"] = revision;
        } else if (fault->outcome == HostState::DroppedPassage::stillWriting) {
            // A rewrite keeps no action, since settling it adds a variant to a turn that already
            // has one.
            state.livePassages[id] = HostState::LivePassage{true, prose, false, nullptr};
        }
        std::vector<Json> frames = passageFrames(prose, turn, revision);
        return fault ? droppedStream(std::move(frames), fault->framesBeforeDrop) : frameStream(std::move(frames));
    });

    host.route("GET", "/v1/stories/:id/live", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        HostState& state = host.state();
        const std::string& id = request.params.at("id");
        // Recorded before the story is looked up, so a request for an unknown story leaves an
        // entry too. The value does not move the starting point: the passage is replayed from its
        // beginning.
        state.liveAfters.push_back(request.queryValue("after").value_or(""));
        Json* story = findStory(state, id);
        if (!story)
            return Response::error(404, "not_found", "That story is not here.");
        const auto live = state.livePassages.find(id);
        if (live == state.livePassages.end()) {
            Response none;
            none.status = 204;
            return none;
        }
        // A copy, because the entry may be erased below while the passage is still needed for the
        // stream and the header.
        const HostState::LivePassage passage = live->second;
        std::vector<Json> frames;
        // A passage kept open sends its words but no usage, turn or done frame. Its entry stays
        // and the story is unchanged, so the next client to join gets the same words.
        if (passage.keepOpen) {
            frames.push_back(Json{{"type", "phase"}, {"phase", passage.isRetry ? "retrying" : "writing"}});
            for (const auto& word : words(passage.prose))
                frames.push_back(Json{{"type", "delta"}, {"delta", word}});
        } else {
            // Settle the passage into the story as the stream ends.
            Json turn;
            // The story changes while the answer is being built, before a frame is written, so a
            // client that leaves midway still finds the passage stored.
            long long revision = (*story)["revision"].get<long long>() + 1;
            // A rewrite of a story without turns has nothing to add a variant to and settles as a
            // new turn instead.
            if (passage.isRetry && !(*story)["turns"].empty()) {
                Json& last = (*story)["turns"].back();
                const std::string variantId = "variant_" + std::to_string(last["sequence"].get<int>()) + "_" +
                                              std::to_string(last["variants"].size() + 1);
                last["variants"].push_back(makeVariant(variantId, passage.prose));
                last["selectedVariantId"] = variantId;
                turn = last;
            } else {
                turn = makeTurn(int((*story)["turns"].size()) + 1, "continue", "", passage.prose);
                // The "continue" action made above stands only when the passage kept no action of
                // its own.
                if (passage.action.is_object())
                    turn["action"] = passage.action;
                (*story)["turns"].push_back(turn);
            }
            (*story)["revision"] = revision;
            frames = passageFrames(passage.prose, turn, revision);
            // From here on a new turn is accepted again, and another live request gets the 204.
            state.livePassages.erase(live);
        }
        Response answer = frameStream(std::move(frames));
        if (passage.keepOpen) {
            auto stream = answer.stream;
            answer.stream = [stream](StreamWriter& writer) {
                if (!stream(writer))
                    return false;
                // After the last word the connection stays idle, as if the writer were still
                // thinking, and then ends as a drop. If a write failed, the pause is skipped.
                writer.pause(std::chrono::hours(1));
                return false;
            };
        }
        // Set for open and settled passages alike, so a client knows it is joining a rewrite
        // before it reads the first frame.
        if (passage.isRetry)
            answer.headers.emplace_back("X-Quillmere-Live", "retry");
        return answer;
    });
}

} // namespace storyhost
