// Story changes: creation, versions, erase, settings, cast, memory, undo,
// forks, keepsakes, rolls, saved places, the tabletop, the helper's thread and
// the story package. Paged changes answer {storyId, revision}; the others
// answer the record their caller needs.

#include "castmemory.h"
#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"
#include "storyroutes.h"

namespace storyhost {

namespace {

// Export sends this type and import compares the whole Content-Type header with it, so both ends
// must use the same string.
const char* const kPackageType = "application/vnd.quillmere.story+zip";

Response badRequest(const std::string& message)
{
    return Response::error(400, "bad_request", message);
}

// Reads the revision as it stands, so handlers that change a story call bump first; otherwise the
// client would be told the old number.
Response mutation(const Json& story)
{
    return Response::json(200, Json{{"storyId", story["id"]}, {"revision", story["revision"]}});
}

// The timestamp is computed from the new revision, so the increment has to come first. The story
// must already hold an integer revision.
void bump(Json& story)
{
    story["revision"] = story["revision"].get<int64_t>() + 1;
    story["updatedAt"] = hostTimestamp(int(story["revision"].get<int64_t>()));
}

// The key is looked for before it is read, since indexing a const object with a missing key is not
// allowed. A number written with a fraction, such as 3.0, does not count as an integer.
bool hasInteger(const Json& body, const char* key)
{
    return body.contains(key) && body[key].is_number_integer();
}

bool hasText(const Json& body, const char* key)
{
    return body.contains(key) && body[key].is_string();
}

// A change made against another revision than the story's own is refused.
std::optional<Response> staleRevision(const Json& story, const Json& body, const char* key)
{
    // A missing or non-integer revision is a 400, a differing one a 409, and an empty result lets
    // the handler go on. The test is for equality, so a number ahead of the story's is refused
    // too: at revision 7 only 7 passes.
    if (!hasInteger(body, key))
        return badRequest(std::string("The change needs \"") + key + "\".");
    if (body[key].get<int64_t>() != story["revision"].get<int64_t>())
        return Response::error(409, "revision_conflict", "The story has changed since you last saw it.");
    return std::nullopt;
}

// Gives a reference into the story, creating the reader part on first use, so callers may write
// through it at once. Anything there that is not an object is replaced.
Json& readerOf(Json& story)
{
    if (!story.contains("reader") || !story["reader"].is_object())
        story["reader"] = Json{{"keepsakes", Json::array()}, {"rolls", Json::array()}};
    return story["reader"];
}

Json storyAnswer(const Json& story)
{
    return storyForAnswer(story);
}

// The result points into the story's own arrays, so writing through it edits the story, and it
// must not be used after turns or variants are added or erased. `turnOut` is set only on a hit; on
// a miss the caller's pointer keeps its value.
Json* findVariant(Json& story, const std::string& variantId, Json** turnOut = nullptr)
{
    for (Json& turn : story["turns"]) {
        for (Json& variant : turn["variants"]) {
            if (variant.value("id", "") == variantId) {
                if (turnOut)
                    *turnOut = &turn;
                return &variant;
            }
        }
    }
    return nullptr;
}

// Builds a whole keepsake from a body that validKeepsakeBody has passed; value() throws when a
// present field has another type, so that check must come first. `revision` is the story's number
// after bump.
Json keepsakeFrom(const Json& body, const std::string& id, int revision)
{
    Json keepsake{{"id", id},
                  {"kind", body.value("kind", "")},
                  {"title", body.value("title", "")},
                  {"text", body.value("text", "")},
                  {"note", body.value("note", "")},
                  {"pinned", body.value("pinned", false)}};
    // The links to a passage and a version are optional. One that is missing or not text is left
    // out of the keepsake rather than stored empty.
    if (hasText(body, "turnId"))
        keepsake["turnId"] = body["turnId"];
    if (hasText(body, "variantId"))
        keepsake["variantId"] = body["variantId"];
    keepsake["createdAt"] = hostTimestamp(revision);
    keepsake["updatedAt"] = hostTimestamp(revision);
    return keepsake;
}

// Creating and editing share this check, so an edit must send every field again and not only the
// changed ones. It proves that a revision is present; staleRevision then compares it.
bool validKeepsakeBody(const Json& body)
{
    return hasInteger(body, "revision") && hasText(body, "kind") && hasText(body, "title") && hasText(body, "text")
           && hasText(body, "note") && body.contains("pinned") && body["pinned"].is_boolean();
}

// Each handler checks its input, changes the story in place, bumps it where its revision should
// move, and answers last. The handlers hold `host` by reference, so the host must outlive its
// routes.
void installStoryChanges(StoryHost& host)
{
    // There is no story to look up yet, so this route does not use withStory: it checks the access
    // key and takes the host's lock itself.
    host.route("POST", "/v1/stories", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto body = objectBody(request);
        if (!body || !hasText(*body, "title") || !body->contains("protagonist"))
            return badRequest("A new story needs a title and a protagonist.");
        // The guard lives until the handler returns, which covers the counter, the insertion and
        // the writes through the `story` reference below.
        auto guard = host.lock();
        HostState& state = host.state();
        const std::string id = "story_new_" + std::to_string(++state.createdStories);
        // A positive count is copied under the new story's id, so each created story gets its own
        // entry; with zero none is made.
        if (state.createdStoryFailedReads > 0)
            state.failingReads[id] = state.createdStoryFailedReads;
        // seedStory hands back a reference, and the lines below fill in the seed through it. There
        // is no later step that stores the story.
        Json& story = seedStory(state, id, 0, (*body)["title"].get<std::string>());
        story["seed"]["premise"] = body->value("premise", "");
        story["seed"]["protagonist"] = (*body)["protagonist"];
        // When the body names no companions, whatever seedStory put there stays.
        if (body->contains("companions"))
            story["seed"]["companions"] = (*body)["companions"];
        return mutation(story);
    });

    // Selecting asks for no revision, so it applies to the story as it stands, yet it still
    // advances the revision and makes numbers held by other clients stale.
    host.route("POST", "/v1/stories/:id/variants/select", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "variantId"))
                return badRequest("Name the version to select.");
            // findVariant fills this in on a hit. The selection is stored on the turn that owns
            // the version, not on the version itself, so the pointer is only followed after the
            // check.
            Json* turn = nullptr;
            if (!findVariant(story, (*body)["variantId"].get<std::string>(), &turn))
                return Response::error(404, "variant_not_found", "That version is not here.");
            (*turn)["selectedVariantId"] = (*body)["variantId"];
            bump(story);
            return mutation(story);
        });
    });

    // Rewrites the text of one version and marks it as manual. It does not select that version;
    // the turn's selectedVariantId stays as it was.
    host.route("PATCH", "/v1/stories/:id/variants/:variantId", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "quillmere"))
                return badRequest("Send the version's new text.");
            Json* variant = findVariant(story, request.params.at("variantId"));
            if (!variant)
                return Response::error(404, "variant_not_found", "That version is not here.");
            (*variant)["quillmere"] = (*body)["quillmere"];
            (*variant)["manual"] = true;
            bump(story);
            return mutation(story);
        });
    });

    // Erases the named passage and everything after it: with passages t1 to t5, erasing t3 leaves
    // t1 and t2.
    host.route("POST", "/v1/stories/:id/erase", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "turnId"))
                return badRequest("Name the passage to erase.");
            if (auto stale = staleRevision(story, *body, "expectedRevision"))
                return *stale;
            Json& turns = story["turns"];
            for (auto it = turns.begin(); it != turns.end(); ++it) {
                if ((*it)["id"] == (*body)["turnId"]) {
                    // The erase invalidates the iterator, so the handler has to return from inside
                    // the loop.
                    turns.erase(it, turns.end());
                    bump(story);
                    return mutation(story);
                }
            }
            // Reached only when no passage matched, so the story and its revision are unchanged.
            return Response::error(404, "turn_not_found", "That passage is not here.");
        });
    });

    // One request may carry several settings, and they share a single revision step. An empty
    // object is refused, so the revision does not move for a request that changes nothing.
    host.route("PATCH", "/v1/stories/:id/settings", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || body->empty())
                return badRequest("Nothing to change.");
            // Two keys belong to the seed and are routed there; any other key lands in the story's
            // settings with its value as sent. A null is stored as null and does not remove the
            // setting.
            for (auto it = body->begin(); it != body->end(); ++it) {
                if (it.key() == "current")
                    story["seed"]["current"] = it.value();
                else if (it.key() == "storyNotes")
                    story["seed"]["direction"] = it.value();  // the story carries its notes in the seed
                else
                    story["settings"][it.key()] = it.value();
            }
            bump(story);
            return mutation(story);
        });
    });

    host.route("PATCH", "/v1/stories/:id/cast", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "target"))
                return badRequest("Name the part of the cast to change.");
            // The revision is optional for cast changes: it is compared only when sent, but once
            // the key is present it must be an integer.
            if (body->contains("expectedRevision")) {
                if (auto stale = staleRevision(story, *body, "expectedRevision"))
                    return *stale;
            }
            const std::string target = (*body)["target"];
            Json& seed = story["seed"];
            // A list that is missing or not an array counts as empty, which matches the empty
            // array it is turned into further down.
            const auto sizeOf = [&seed](const char* key) {
                return seed.contains(key) && seed[key].is_array() ? int64_t(seed[key].size()) : int64_t(0);
            };
            // The counts must be taken before the seed is edited. After a push_back they would be
            // one too high, and followCastChange would look for the new record's place one step
            // too far along.
            CastPlace place{.companions = sizeOf("companions"), .others = sizeOf("others")};
            bool removed = false;
            if (target == "protagonist") {
                if (!body->contains("character"))
                    return badRequest("Describe the protagonist.");
                seed["protagonist"] = (*body)["character"];
            } else if (target == "companion" || target == "other") {
                place.part = target == "companion" ? CastPlace::Part::companion : CastPlace::Part::other;
                Json& list = seed[target == "companion" ? "companions" : "others"];
                // Indexing a missing key creates a null, so this covers both an absent list and
                // one of the wrong type before size() and push_back are used.
                if (!list.is_array())
                    list = Json::array();
                // An integer index means an edit or a removal; without one the request adds a
                // character at the end. The bounds check also guarantees the non-negative position
                // that followCastChange relies on.
                if (hasInteger(*body, "index")) {
                    const int64_t index = (*body)["index"];
                    if (index < 0 || index >= int64_t(list.size()))
                        return Response::error(404, "cast_member_not_found", "That character is not here.");
                    place.index = index;
                    // Removal wins when the body holds both `remove` and a character. It needs an
                    // index, so the protagonist cannot be removed here.
                    if (body->value("remove", false)) {
                        list.erase(list.begin() + index);
                        removed = true;
                    } else if (body->contains("character")) {
                        // The seed entry is replaced whole, while followCastChange copies only the
                        // shared fields into the memory record and leaves the rest of it alone.
                        list[size_t(index)] = (*body)["character"];
                    } else {
                        return badRequest("Describe the character or remove it.");
                    }
                } else if (body->contains("character")) {
                    list.push_back((*body)["character"]);
                } else {
                    return badRequest("Describe the new character.");
                }
            } else {
                return badRequest("Unknown part of the cast.");
            }
            // The memory's cast moves with the seeded cast.
            followCastChange(story, place, body->value("character", Json::object()), removed);
            // Every refusal above returns before this point, so the revision moves once, after
            // both the seed and the memory have followed the change.
            bump(story);
            return mutation(story);
        });
    });

    // The sent text goes into the host state's `memories` under the story's id, not into the story
    // object. The story's revision still advances, so a second save must quote the new number.
    host.route("PATCH", "/v1/stories/:id/memory", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "memory") || !hasInteger(*body, "revision"))
                return badRequest("Send the memory and the revision it was made against.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            state.memories[story["id"].get<std::string>()] = (*body)["memory"];
            bump(story);
            // Built after bump, so the client gets the revision for its next save. throughSequence
            // is the number of passages the story holds now.
            return Response::json(200, Json{{"memory", (*body)["memory"]},
                                            {"revision", story["revision"]},
                                            {"throughSequence", int64_t(story["turns"].size())}});
        });
    });

    // Undo has two sources: a snapshot left by a restore, and otherwise the last passage. With
    // five passages restored to a point with two, the first undo brings back five and the second
    // leaves four.
    host.route("POST", "/v1/stories/:id/undo", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body)
                return badRequest("Send the revision.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            // A recorded restore is undone first: the story returns to the state before it.
            const std::string storyId = story["id"];
            if (auto before = state.undoTurns.find(storyId); before != state.undoTurns.end()) {
                // The snapshot is copied before its entry is erased, since erasing destroys it.
                // Without the erase every later undo would bring back the same turns.
                story["turns"] = before->second;
                state.undoTurns.erase(before);
                bump(story);
                return Response::json(200, storyAnswer(story));
            }
            // Removing from an empty array would step before its beginning, so this case is
            // answered with a conflict and no revision change.
            if (story["turns"].empty())
                return Response::error(409, "nothing_to_undo", "There is nothing to undo.");
            story["turns"].erase(story["turns"].end() - 1);
            bump(story);
            return Response::json(200, storyAnswer(story));
        });
    });

    // The source story is only read here, so its revision does not move and is not compared; the
    // body merely has to carry an integer.
    host.route("POST", "/v1/stories/:id/fork", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !hasInteger(*body, "revision"))
                return badRequest("Send the revision.");
            // A full copy, so the settings, seed, keepsakes and rolls come along and later changes
            // to either story leave the other alone.
            Json fork = story;
            if (hasText(*body, "savepointId")) {
                // A path from a saved point starts from the point's passages.
                const auto point = state.savepointTurns.find((*body)["savepointId"].get<std::string>());
                // Checked before the fork counter is raised, so a refused request uses up no
                // number and stores nothing.
                if (point == state.savepointTurns.end())
                    return Response::error(404, "not_found", "That saved point is not in this story.");
                fork["turns"] = point->second;
            }
            // The counter is shared by all stories: if it stood at 3, forking story_new_2 gives
            // story_new_2_path_4.
            fork["id"] = story["id"].get<std::string>() + "_path_" + std::to_string(++state.forkedStories);
            fork["title"] = hasText(*body, "title") ? (*body)["title"] : story["title"];
            // The named passage is kept and those after it go: with t1 to t5, forking at t3 keeps
            // t1 to t3. Erase, by contrast, drops the named passage as well.
            if (hasText(*body, "turnId")) {
                Json& turns = fork["turns"];
                for (auto it = turns.begin(); it != turns.end(); ++it) {
                    if ((*it)["id"] == (*body)["turnId"]) {
                        turns.erase(it + 1, turns.end());
                        // The loop must end here, because the erase has invalidated the end of the
                        // range it walks.
                        break;
                    }
                }
            }
            // The fork counts its own revisions from 1, whatever number the source had reached, so
            // the first checked change to it must quote 1.
            fork["revision"] = 1;
            Json origin{{"storyId", story["id"]}, {"title", story["title"]}};
            if (hasText(*body, "turnId"))
                origin["turnId"] = (*body)["turnId"];
            // Counted after the cut, so it is the number of passages the fork starts with. The
            // empty excerpt below stays when there are no passages or no version matches the
            // selected one.
            origin["sequence"] = int64_t(fork["turns"].size());
            origin["excerpt"] = "";
            // The split passage's selected version and its text travel with the fork.
            if (!fork["turns"].empty()) {
                // The last passage left after the cut is where the paths part. Its selected
                // version gives the variant id and an excerpt of at most 280 bytes; a shorter text
                // is taken whole.
                const Json& split = fork["turns"].back();
                const std::string selected = split.value("selectedVariantId", "");
                for (const Json& variant : split.value("variants", Json::array())) {
                    if (variant.value("id", "") == selected) {
                        origin["variantId"] = selected;
                        origin["excerpt"] = variant.value("quillmere", "").substr(0, 280);
                    }
                }
            }
            // This overwrites an origin copied along from the source, so a fork of a fork names
            // its direct source and not the first story.
            readerOf(fork)["origin"] = origin;
            const std::string forkId = fork["id"];
            state.stories[forkId] = fork;
            return Response::json(200, storyAnswer(fork));
        });
    });

    host.route("POST", "/v1/stories/:id/keepsakes", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !validKeepsakeBody(*body))
                return badRequest("A keepsake needs its revision, kind, title, text, note and pin.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            // The bump comes before the keepsake is built so that its times match the revision
            // that holds it: added to a story at 7, it is stamped for 8.
            bump(story);
            const std::string id = "keepsake_" + std::to_string(++state.keptKeepsakes);
            readerOf(story)["keepsakes"].push_back(keepsakeFrom(*body, id, int(story["revision"].get<int64_t>())));
            return Response::json(200, storyAnswer(story));
        });
    });

    host.route("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !validKeepsakeBody(*body))
                return badRequest("A keepsake needs its revision, kind, title, text, note and pin.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            // The match is replaced in place, so it keeps its position and its id, which comes
            // from the path. A turnId or variantId missing from the body is gone afterwards.
            for (Json& keepsake : readerOf(story)["keepsakes"]) {
                if (keepsake["id"] == request.params.at("keepsakeId")) {
                    bump(story);
                    keepsake = keepsakeFrom(*body, request.params.at("keepsakeId"), int(story["revision"].get<int64_t>()));
                    return Response::json(200, storyAnswer(story));
                }
            }
            // The bump happens only on a match, so an unknown id leaves the revision as it was.
            return Response::error(404, "keepsake_not_found", "That keepsake is not here.");
        });
    });

    host.route("DELETE", "/v1/stories/:id/keepsakes/:keepsakeId", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            // The header must be exactly application/json; the same type followed by a charset is
            // refused. The body is needed because it carries the revision.
            if (!body || request.header("Content-Type") != "application/json")
                return badRequest("Removing a keepsake needs a JSON body with the revision.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            Json& keepsakes = readerOf(story)["keepsakes"];
            for (auto it = keepsakes.begin(); it != keepsakes.end(); ++it) {
                if ((*it)["id"] == request.params.at("keepsakeId")) {
                    // Erasing invalidates the iterator, so the handler bumps and returns without
                    // another step of the loop.
                    keepsakes.erase(it);
                    bump(story);
                    return Response::json(200, storyAnswer(story));
                }
            }
            return Response::error(404, "keepsake_not_found", "That keepsake is not here.");
        });
    });

    host.route("POST", "/v1/stories/:id/rolls", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "expression"))
                return badRequest("A roll needs its revision and expression.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            // If the reader part exists without rolls, this creates a null, which has size 0 and
            // becomes an array on push_back.
            Json& rolls = readerOf(story)["rolls"];
            // Numbered within the story: after two rolls the next is roll_3 with sequence 3. The
            // sequence, not the story's revision, also sets its timestamp.
            const int64_t sequence = int64_t(rolls.size()) + 1;
            // Nothing is rolled: the expression is stored but not evaluated, and each roll is a
            // single die showing 4 with no modifier. The same request therefore gives a
            // predictable result.
            Json roll{{"id", "roll_" + std::to_string(sequence)},
                      {"expression", (*body)["expression"]},
                      {"label", body->value("label", "")},
                      {"dice", Json::array({4})},
                      {"modifier", 0},
                      {"total", 4},
                      {"sequence", sequence},
                      {"createdAt", hostTimestamp(int(sequence))}};
            // Success is recorded only when a target is given. Against the fixed total of 4, a
            // target of 4 succeeds and a target of 5 fails.
            if (hasInteger(*body, "target")) {
                roll["target"] = (*body)["target"];
                roll["success"] = 4 >= (*body)["target"].get<int64_t>();
            }
            rolls.push_back(roll);
            bump(story);
            return Response::json(200, storyAnswer(story));
        });
    });

    // Saving a place does not change the story, so its revision is neither compared nor advanced.
    // The point records the story's own revision, not the one sent.
    host.route("POST", "/v1/stories/:id/savepoints", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !hasText(*body, "label") || !hasInteger(*body, "revision"))
                return badRequest("A saved place needs its revision and label.");
            const std::string id = "savepoint_" + std::to_string(++state.savedPlaces);
            const Json point{{"id", id},
                             {"label", (*body)["label"]},
                             {"kind", "manual"},
                             {"revision", story["revision"]},
                             {"turnCount", int64_t(story["turns"].size())},
                             {"createdAt", hostTimestamp(state.savedPlaces)}};
            // Indexing creates a null entry for a story without saved places; the check below
            // turns it into an array.
            Json& list = state.savepoints[story["id"].get<std::string>()];
            if (!list.is_array())
                list = Json::array();
            list.push_back(point);
            // The passages are copied into their own map under the point's id, apart from the
            // listed record, so the answer stays small. The shared counter keeps these ids
            // distinct between stories.
            state.savepointTurns[id] = story["turns"];
            return Response::json(200, point);
        });
    });

    // Puts a saved point's passages back and leaves a snapshot for undo. Only one snapshot is held
    // per story, so a second restore replaces the first one's.
    host.route("POST", "/v1/stories/:id/savepoints/:savepointId/restore", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body)
                return badRequest("Send the revision.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            const auto point = state.savepointTurns.find(request.params.at("savepointId"));
            if (point == state.savepointTurns.end())
                return Response::error(404, "not_found", "That saved point is not in this story.");
            // The state before the restore becomes what undo returns to.
            state.undoTurns[story["id"].get<std::string>()] = story["turns"];
            // The snapshot above must be taken before this line overwrites the turns. The point
            // itself is copied and stays, so it can be restored again.
            story["turns"] = point->second;
            bump(story);
            return Response::json(200, storyAnswer(story));
        });
    });

    // The game is replaced as a whole, not merged, so the client must send every part it wants to
    // keep.
    host.route("PATCH", "/v1/stories/:id/game", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            auto body = objectBody(request);
            if (!body || !body->contains("game") || !(*body)["game"].is_object())
                return badRequest("Send the revision and the game.");
            if (auto stale = staleRevision(story, *body, "revision"))
                return *stale;
            readerOf(story)["game"] = (*body)["game"];
            bump(story);
            return Response::json(200, storyAnswer(story));
        });
    });

    // Clears the thread without a body or revision and without a bump, since the story itself is
    // untouched. Erasing an absent thread does nothing, so repeating the request gives the same
    // answer.
    host.route("DELETE", "/v1/stories/:id/helper", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            state.helperThreads.erase(story["id"].get<std::string>());
            return Response::json(200, Json{{"exchanges", Json::array()}});
        });
    });
}

void installPackageRoutes(StoryHost& host)
{
    // The package is a four-byte prefix followed by the story as JSON. Import relies on that
    // length when it skips the prefix.
    host.route("GET", "/v1/stories/:id/transfer", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState&) {
            Response answer;
            answer.contentType = kPackageType;
            // Not a real archive: the client never looks inside.
            answer.body = std::string("PK\x03\x04", 4) + story.dump();
            return answer;
        });
    });

    host.route("POST", "/v1/stories/import", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // The type is checked before the content: a wrong header gives 415, while the right header
        // on a body that does not start with PK gives 422.
        if (request.header("Content-Type") != kPackageType)
            return Response::error(415, "unsupported_media_type", "Send a story package.");
        if (request.body.rfind("PK", 0) != 0)
            return Response::error(422, "invalid_package", "That file is not a story package.");
        auto guard = host.lock();
        HostState& state = host.state();
        const std::string id = "story_imported_" + std::to_string(++state.importedStories);
        // With exceptions turned off, unreadable JSON yields a discarded value that is no object,
        // so the title falls back to "Imported story" instead of the request failing.
        Json packaged = Json::parse(request.body.substr(4), nullptr, false);
        const std::string title = packaged.is_object() && packaged.contains("title") && packaged["title"].is_string()
                                      ? packaged["title"].get<std::string>()
                                      : "Imported story";
        // Only the title is taken from the package; the rest of the new story comes from
        // seedStory, under an id of its own.
        Json& story = seedStory(state, id, 2, title);
        return Response::json(200, storyForAnswer(story));
    });
}

} // namespace

// Registers both groups of routes. Call it once the host exists, and keep the host alive for as
// long as requests may arrive.
void installChangeRoutes(StoryHost& host)
{
    installStoryChanges(host);
    installPackageRoutes(host);
}

} // namespace storyhost
