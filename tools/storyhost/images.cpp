// Scene images and their jobs, the image runners, the visual director, visual
// bibles, character portraits, draft generation and the world themes.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"
#include "storyroutes.h"

#include <algorithm>

namespace storyhost {

namespace {

// A tiny stand-in picture: the PNG signature followed by a label.
std::string pictureBytes(const std::string& label)
{
    // The label goes in after the eight signature bytes, so pictures for different ids or versions
    // differ in content and a reader can tell which one was served. For "image_3" the body is 8 +
    // 7 = 15 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) + label;
}

Response picture(const std::string& label)
{
    Response answer;
    answer.contentType = "image/png";
    answer.body = pictureBytes(label);
    return answer;
}

// Only the id, kind and prompt vary between shots; the rest is fixed. The result is stored whole
// under a job's "shot" key, and moveOn later reads the prompt and kind back from there.
Json shot(const std::string& id, const std::string& kind, const std::string& prompt)
{
    return Json{{"id", id},
                {"kind", kind},
                {"workflow", "storyhost-scene"},
                {"characters", Json::array()},
                {"location", ""},
                {"composition", "wide"},
                {"prompt", prompt},
                {"priority", 1},
                {"referenceImageIds", Json::array()}};
}

// Appends a queued job to the story's list and returns a reference to the stored element, not to
// the local one that was moved away. The reference holds only until that list grows again, so
// callers answer from it or copy it at once.
Json& newJob(HostState& state, const std::string& storyId, const std::string& turnId, const Json& jobShot)
{
    // One counter serves all stories, so job ids do not repeat between them. The job and its
    // future picture share the number: when the counter reaches 3 the pair is "job_3" and
    // "image_3", and the timestamps are derived from the same 3.
    const int number = ++state.imageJobCount;
    Json job{{"id", "job_" + std::to_string(number)},
             {"storyId", storyId},
             {"turnId", turnId},
             {"variantId", ""},
             {"shot", jobShot},
             {"provider", "comfy"},
             {"workflow", "storyhost-scene"},
             {"status", "queued"},
             {"progress", 0},
             {"errorCategory", nullptr},
             {"errorDetail", ""},
             {"imageId", "image_" + std::to_string(number)},
             {"retryOf", ""},
             {"attempt", 1},
             {"createdAt", hostTimestamp(number)},
             {"updatedAt", hostTimestamp(number)}};
    Json& jobs = state.imageJobs[storyId];
    // Indexing the map creates a null entry for a story that has had no job yet, so it is turned
    // into an array before the first append.
    if (!jobs.is_array())
        jobs = Json::array();
    jobs.push_back(std::move(job));
    return jobs.back();
}

// Returns a pointer into the stored list, so cancel and retry change the job in place. A story
// without jobs and an unknown job id both give nullptr. The lookup uses find rather than indexing,
// so asking about a story never adds an empty entry for it.
Json* findJob(HostState& state, const std::string& storyId, const std::string& jobId)
{
    auto it = state.imageJobs.find(storyId);
    if (it == state.imageJobs.end())
        return nullptr;
    for (Json& job : it->second) {
        if (job["id"] == jobId)
            return &job;
    }
    return nullptr;
}

// Moves an active job on one step; a completed job's picture joins its story.
void moveOn(HostState& state, Json& story, Json& job)
{
    // The status is copied before anything is changed, so one call makes one step at most: a
    // queued job becomes running and needs a second call to complete. Any other status, such as
    // "cancelled" or "complete", falls through both branches and only has its updatedAt set.
    const std::string status = job.value("status", "");
    if (status == "queued") {
        job["status"] = "running";
        job["progress"] = 50;
        job["startedAt"] = hostTimestamp(40);
    } else if (status == "running") {
        job["status"] = "complete";
        job["progress"] = 100;
        job["completedAt"] = hostTimestamp(50);
        const Json& jobShot = job["shot"];
        // The picture takes the imageId that was fixed when the job was created, so whoever holds
        // the job's answer can already ask for that picture. The seed uses the shared counter as
        // it stands at completion: if three jobs exist by then, it is 7003, whichever of them
        // completes.
        story["images"].push_back(Json{{"id", job["imageId"]},
                                       {"turnId", job["turnId"]},
                                       {"variantId", job["variantId"]},
                                       {"caption", ""},
                                       {"prompt", jobShot.value("prompt", "")},
                                       {"style", ""},
                                       {"mimeType", "image/png"},
                                       {"path", ""},
                                       {"seed", 7000 + state.imageJobCount},
                                       {"provider", job["provider"]},
                                       {"workflow", job["workflow"]},
                                       {"shotKind", jobShot.value("kind", "scene")},
                                       {"status", "complete"},
                                       {"referenceImageIds", Json::array()},
                                       {"createdAt", hostTimestamp(50)}});
        // The story gained an image, so its revision goes up by one. The story must already hold a
        // numeric revision, because get throws on any other type.
        story["revision"] = story["revision"].get<int64_t>() + 1;
    }
    job["updatedAt"] = hostTimestamp(50);
}

Json visualBible(const std::string& characterId)
{
    return makeVisualBible(characterId);
}

// Builds a full character from fixed text in which only the name and role differ. It supplies both
// the companion written into a generated draft and the default suggestion sent beside the draft.
Json seedJson(const std::string& name, const std::string& role)
{
    return Json{{"name", name},
                {"pronouns", "they/them"},
                {"age", "30"},
                {"role", role},
                {"appearance", "Weathered coat, ink-stained hands."},
                {"nature", "Careful"},
                {"history", "Grew up by the harbour."},
                {"desire", "To be trusted."},
                {"fear", "Deep water."},
                {"secrets", Json::array({"Once lied to a friend."})},
                {"voice", Json::object()},
                {"archetypes", Json::array()},
                {"playerOwned", false},
                {"storytellerId", ""}};
}

// Fills every asked field of the draft with a fixed text.
bool blankValue(const Json& value)
{
    // A key absent from the draft arrives here as null from valueAt, so a missing field counts as
    // blank just like an empty one.
    if (value.is_null())
        return true;
    // A string of nothing but spaces, tabs and line breaks is blank too: find_first_not_of finds
    // no other character and returns npos, as it also does for an empty string.
    if (value.is_string())
        return value.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos;
    if (value.is_array())
        return value.empty();
    // Numbers, booleans and objects count as filled, whatever they hold.
    return false;
}

// An empty field list asks for the whole draft: every blank field the reader
// did not lock.
Json wholeDraftFields(const Json& draft, const Json& locked)
{
    static const char* const names[] = {"title", "premise", "world", "tone", "openingImage", "themes", "companions"};
    static const char* const protagonist[] = {"name", "age", "role", "appearance", "nature",
                                              "history", "desire", "fear", "secrets"};
    // Names are compared whole, in the same dotted form as the result. Locking "protagonist.fear"
    // protects that one field, while a lock on plain "protagonist" matches none of the hero's
    // fields. A lock list that is not an array locks nothing.
    const auto isLocked = [&locked](const std::string& name) {
        return locked.is_array() && std::find(locked.begin(), locked.end(), Json(name)) != locked.end();
    };
    // Gives null instead of throwing when the key is missing or the value is not an object. A
    // draft without a protagonist therefore yields all nine protagonist fields, less the locked
    // ones.
    const auto valueAt = [](const Json& object, const std::string& key) {
        return object.is_object() && object.contains(key) ? object.at(key) : Json();
    };
    Json fields = Json::array();
    for (const char* name : names)
        if (!isLocked(name) && blankValue(valueAt(draft, name)))
            fields.push_back(name);
    const Json hero = valueAt(draft, "protagonist");
    for (const char* key : protagonist) {
        // The hero's keys get the "protagonist." prefix that generatedDraft looks for. With a
        // blank name and fear, and "protagonist.name" locked, only "protagonist.fear" is added.
        const std::string name = std::string("protagonist.") + key;
        if (!isLocked(name) && blankValue(valueAt(hero, key)))
            fields.push_back(name);
    }
    return fields;
}

// Works on its own copies of the draft and the field list and returns the changed draft, so fields
// that were not asked for come back as they were sent. A non-empty list is followed as given; the
// locks are consulted only when the list is empty and has to be worked out.
Json generatedDraft(Json draft, Json fields, const Json& locked)
{
    static const std::map<std::string, std::string> filled = {
        {"title", "The Lantern Road"},
        {"premise", "A lamplighter walks the last road out of the city."},
        {"world", "The city of Vell"},
        {"tone", "quiet"},
        {"openingImage", "A lantern swinging in the rain."}};
    // Only an empty array is expanded to the whole draft. A null list stays null, the loop below
    // then runs zero times, and the draft is returned unchanged.
    if (fields.is_array() && fields.empty())
        fields = wholeDraftFields(draft, locked);
    for (const auto& field : fields) {
        // Entries that are not strings are passed over, because converting them to a name would
        // throw. Names that match no branch below are likewise ignored.
        if (!field.is_string())
            continue;
        const std::string name = field;
        if (auto it = filled.find(name); it != filled.end()) {
            draft[name] = it->second;
        } else if (name == "themes") {
            draft["themes"] = Json::array({"home", "trust"});
        } else if (name == "companions") {
            // The whole list is replaced, not extended, so asking for companions twice still
            // leaves a single one.
            draft["companions"] = Json::array({seedJson("Bram", "ferryman")});
        } else if (name.rfind("protagonist.", 0) == 0) {
            // The prefix "protagonist." is 12 characters long, so "protagonist.fear" leaves the
            // key "fear" and the text "Filled fear". Secrets are handled apart because they are a
            // list, as in seedJson, while the other keys take plain text.
            const std::string key = name.substr(12);
            if (key == "secrets")
                draft["protagonist"]["secrets"] = Json::array({"Carries a stolen key."});
            else
                draft["protagonist"][key] = "Filled " + key;
        }
    }
    return draft;
}

void installImageRoutes(StoryHost& host)
{
    host.route("GET", "/v1/image-capabilities", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // The lock is taken after the key check and held until the answer is built, since the
        // answer reads shared state.
        auto guard = host.lock();
        // When capabilities are set in the state they replace the whole answer, and comfyReady
        // then has no effect. Otherwise comfyReady decides the availability and reason of the
        // "comfy" provider, while "auto" is reported as available either way.
        if (host.state().imageCapabilities)
            return Response::json(200, *host.state().imageCapabilities);
        const bool comfy = host.state().comfyReady;
        return Response::json(200, Json{
            {"providers", Json::array({Json{{"id", "auto"}, {"name", "Automatic"}, {"available", true}, {"reason", ""}, {"workflows", Json::array()}},
                                       Json{{"id", "comfy"}, {"name", "Comfy"}, {"available", comfy}, {"reason", comfy ? "" : "Comfy is offline."}, {"workflows", Json::array({"storyhost-scene"})}}})},
            {"workflows", Json::array({Json{{"id", "storyhost-scene"}, {"name", "Scene"}, {"provider", "comfy"}, {"shotKinds", Json::array({"scene", "low-light"})}, {"note", ""}},
                                       Json{{"id", "storyhost-any"}, {"name", "Anything"}, {"provider", nullptr}, {"shotKinds", Json::array({"portrait"})}, {"note", ""}}})}});
    });

    host.route("POST", "/v1/stories/:id/images", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !body->contains("turnId") || !(*body)["turnId"].is_string())
                return Response::error(400, "bad_request", "Name the passage to illustrate.");
            const std::string prompt = body->value("prompt", "the passage");
            // The answer carries the job as just stored, with status "queued" and progress 0. The
            // picture joins the story only later, through reads of the job list.
            Json& job = newJob(state, story["id"].get<std::string>(), (*body)["turnId"], shot("shot_scene", "scene", prompt));
            return Response::json(200, Json{{"type", "image_job"}, {"job", job}});
        });
    });

    host.route("GET", "/v1/stories/:id/image-jobs", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto it = state.imageJobs.find(story["id"].get<std::string>());
            // Reading the list is what drives the jobs: each one is moved on before the answer is
            // built. With imageJobsMoveOn set, a new job shows as running with progress 50 on the
            // first read and complete on the second, and by then its image is in the story. With
            // the flag off, reads leave the jobs as they are.
            if (it != state.imageJobs.end() && state.imageJobsMoveOn) {
                for (Json& job : it->second)
                    moveOn(state, story, job);
            }
            return Response::json(200, Json{{"jobs", it == state.imageJobs.end() ? Json::array() : it->second}});
        });
    });

    host.route("POST", "/v1/stories/:id/image-jobs/:jobId/cancel", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            // The job stays in the list with its new status. Because moveOn advances only queued
            // and running jobs, a cancelled one gets no picture unless it is retried.
            Json* job = findJob(state, story["id"], request.params.at("jobId"));
            if (!job)
                return Response::error(404, "job_not_found", "That picture is not being made.");
            (*job)["status"] = "cancelled";
            (*job)["cancelledAt"] = hostTimestamp(30);
            return Response::json(200, *job);
        });
    });

    host.route("POST", "/v1/stories/:id/image-jobs/:jobId/retry", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            // A retry reuses the same job, keeping its id and imageId, and puts it back to
            // "queued" so that moveOn picks it up again. The attempt goes from 1 to 2 on the first
            // retry.
            Json* job = findJob(state, story["id"], request.params.at("jobId"));
            if (!job)
                return Response::error(404, "job_not_found", "That picture is not being made.");
            (*job)["status"] = "queued";
            (*job)["attempt"] = (*job)["attempt"].get<int64_t>() + 1;
            return Response::json(200, *job);
        });
    });

    host.route("POST", "/v1/stories/:id/visual-director", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body)
                return Response::error(400, "bad_request", "Send the director's request.");
            const std::string kind = body->value("shotKind", "scene");
            // The same planned shot goes into both the answer's "shots" and the stored job, so the
            // two agree. The kind and direction sent by the reader become the shot's kind and
            // prompt, with defaults when they are absent.
            const Json planned = shot("shot_director", kind, body->value("direction", "as the story asks"));
            // This takes a copy of the stored job, so the answer shows it as queued even if the
            // stored one changes afterwards.
            const Json job = newJob(state, story["id"].get<std::string>(), body->value("turnId", ""), planned);
            return Response::json(200, Json{{"shots", Json::array({planned})},
                                            {"jobs", Json::array({job})},
                                            {"route", "director/standard"},
                                            {"provider", "storyhost"},
                                            {"model", "director-1"}});
        });
    });

    host.route("GET", "/v1/stories/:id/images/:imageId", [&host](const Request& request) {
        return withStory(host, request, [&](Json&, HostState& state) {
            const std::string imageId = request.params.at("imageId");
            // Scripted pictures are looked up first, so they can stand in for a generated image or
            // serve an id without the usual prefix. A scripted status other than 200 turns into an
            // error answer with that same status.
            if (const auto scripted = state.scriptedPictures.find(imageId); scripted != state.scriptedPictures.end()) {
                if (scripted->second.status != 200)
                    return Response::error(scripted->second.status, "image_not_found", "That picture is gone.");
                Response answer;
                answer.contentType = "image/png";
                answer.body = scripted->second.body;
                return answer;
            }
            // rfind with position 0 tests for a prefix. Nothing is checked against the jobs, so
            // any id that begins with "image_" gets a picture labelled with that id.
            if (imageId.rfind("image_", 0) != 0)
                return Response::error(404, "image_not_found", "That picture is gone.");
            return picture(imageId);
        });
    });

    host.route("GET", "/v1/stories/:id/characters/:characterId/visual-bible", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            // Bibles of all stories share one map, so the key joins both ids as "story/character".
            // This must match the key built by the PATCH route, or changes would not be found
            // again.
            const std::string key = story["id"].get<std::string>() + "/" + request.params.at("characterId");
            auto it = state.visualBibles.find(key);
            // A character without a stored bible gets a default built for this answer alone; the
            // read does not store it.
            return Response::json(200, it == state.visualBibles.end() ? visualBible(request.params.at("characterId"))
                                                                      : it->second);
        });
    });

    host.route("PATCH", "/v1/stories/:id/characters/:characterId/visual-bible", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || body->empty())
                return Response::error(400, "bad_request", "Nothing to change.");
            const std::string key = story["id"].get<std::string>() + "/" + request.params.at("characterId");
            auto it = state.visualBibles.find(key);
            // Changes are made on a copy, either of the stored bible or of a fresh default, and
            // the result is put back only at the end.
            Json bible = it == state.visualBibles.end() ? visualBible(request.params.at("characterId")) : it->second;
            for (auto field = body->begin(); field != body->end(); ++field) {
                // Only keys the bible already has can be changed; others are dropped without an
                // error. The characterId is kept so that the bible stays tied to the character in
                // its map key.
                if (bible.contains(field.key()) && field.key() != "characterId")
                    bible[field.key()] = field.value();
            }
            // Set after the loop, so an updatedAt sent in the body does not survive.
            bible["updatedAt"] = hostTimestamp(60);
            state.visualBibles[key] = bible;
            return Response::json(200, bible);
        });
    });
}

void installPortraitRoutes(StoryHost& host)
{
    host.route("GET", "/v1/stories/:id/portraits", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            Json portraits = Json::array();
            Json pending = Json::array();
            auto it = state.portraits.find(story["id"].get<std::string>());
            // The drawn portraits are copied into the answer before any waiting ones are drawn
            // below. A portrait drawn during this read is therefore still listed as pending here
            // and appears among the portraits on the next read.
            if (it != state.portraits.end()) {
                for (const auto& [characterId, portrait] : it->second.items())
                    portraits.push_back(portrait);
            }
            auto waiting = state.pendingPortraits.find(story["id"].get<std::string>());
            if (waiting != state.pendingPortraits.end()) {
                pending = waiting->second;
                // Portraits listed as pending often enough are drawn for the next read.
                Json stillPending = Json::array();
                for (const Json& characterId : waiting->second) {
                    if (!characterId.is_string())
                        continue;
                    const std::string key = story["id"].get<std::string>() + "/" + characterId.get<std::string>();
                    // The count is kept per story and character and goes up once per read. With
                    // portraitPendingReads at 3, reads one and two leave the character waiting and
                    // read three draws it. A setting of 1 or less draws it on the first read.
                    if (++state.portraitPendingSeen[key] < state.portraitPendingReads) {
                        stillPending.push_back(characterId);
                        continue;
                    }
                    Json& drawn = state.portraits[story["id"].get<std::string>()];
                    if (!drawn.is_object())
                        drawn = Json::object();
                    // Matches what the POST route stores for a first portrait, version "v1" with
                    // seed 1000 + 1, so a later redraw can carry on from it.
                    drawn[characterId.get<std::string>()] =
                        Json{{"characterId", characterId}, {"seed", 1001}, {"version", "v1"}};
                }
                // Replaced only after the loop, because the loop is still walking the old list.
                // Entries that were not strings were not carried over, so they disappear here.
                waiting->second = stillPending;
            }
            return Response::json(200, Json{{"available", state.portraitsReady},
                                            {"auto", false},
                                            {"portraits", portraits},
                                            {"pending", pending}});
        });
    });

    host.route("POST", "/v1/stories/:id/portraits", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            auto body = objectBody(request);
            if (!body || !body->contains("characterId") || !(*body)["characterId"].is_string()
                || !body->contains("redraw") || !(*body)["redraw"].is_boolean())
                return Response::error(400, "bad_request", "Name the character and whether to redraw.");
            const std::string characterId = (*body)["characterId"];
            Json& portraits = state.portraits[story["id"].get<std::string>()];
            if (!portraits.is_object())
                portraits = Json::object();
            // A character without a portrait gets version 1 whatever redraw says. With "v2"
            // stored, redraw true gives "v3" and seed 1003, while redraw false writes "v2" and
            // seed 1002 again.
            int version = 1;
            if (portraits.contains(characterId)) {
                const std::string current = portraits[characterId]["version"];
                // substr(1) drops the leading "v" before the number is read. Stored versions must
                // keep the "v" plus digits form, because stoi throws when no number follows.
                version = std::stoi(current.substr(1)) + ((*body)["redraw"].get<bool>() ? 1 : 0);
            }
            portraits[characterId] = Json{{"characterId", characterId},
                                          {"seed", 1000 + version},
                                          {"version", "v" + std::to_string(version)}};
            return Response::json(200, Json{{"portrait", portraits[characterId]}});
        });
    });

    host.route("DELETE", "/v1/stories/:id/portraits/:characterId", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            Json& portraits = state.portraits[story["id"].get<std::string>()];
            const std::string characterId = request.params.at("characterId");
            // Indexing the map above yields null for a story without portraits, so the type is
            // tested before the key is looked up.
            if (!portraits.is_object() || !portraits.contains(characterId))
                return Response::error(404, "portrait_not_found", "That character has no portrait.");
            portraits.erase(characterId);
            // A 204 answer has no body, so the content type is cleared rather than left at its
            // default.
            Response answer;
            answer.status = 204;
            answer.contentType.clear();
            return answer;
        });
    });

    host.route("GET", "/v1/stories/:id/portraits/:characterId", [&host](const Request& request) {
        return withStory(host, request, [&](Json& story, HostState& state) {
            Json& portraits = state.portraits[story["id"].get<std::string>()];
            const std::string characterId = request.params.at("characterId");
            if (!portraits.is_object() || !portraits.contains(characterId))
                return Response::error(404, "portrait_not_found", "That character has no portrait.");
            const std::string label = characterId + "@" + request.queryValue("v").value_or("<none>");
            // A real picture when one is scripted for that portrait version.
            if (auto scripted = state.scriptedPictures.find(label); scripted != state.scriptedPictures.end()) {
                Response answer;
                answer.contentType = "image/png";
                answer.body = scripted->second.body;
                return answer;
            }
            return picture(label);
        });
    });
}

void installDraftRoutes(StoryHost& host)
{
    host.route("POST", "/v1/drafts/generate", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto body = objectBody(request);
        // "fields" has to be present but may be empty, since an empty list is itself a request for
        // the whole draft. The missing key is refused so the two cases are not confused.
        if (!body || !body->contains("draft") || !(*body)["draft"].is_object() || !body->contains("fields"))
            return Response::error(400, "bad_request", "Send the draft and the fields to fill.");
        // The lambda is called on the spot so that the lock covers only the read of the shared
        // suggestions. It is released before the draft is generated, which uses nothing but the
        // request.
        const Json suggested = [&host] {
            auto guard = host.lock();
            return host.state().suggestedCompanions.value_or(Json::array({seedJson("Cora", "cartographer")}));
        }();
        return Response::json(200, Json{{"draft", generatedDraft((*body)["draft"], (*body)["fields"], body->value("lockedFields", Json::array()))},
                                        {"route", "drafts/standard"},
                                        {"provider", "storyhost"},
                                        {"model", "quill-1"},
                                        {"usage", Json{{"provider", "storyhost"}, {"model", "quill-1"},
                                                       {"inputTokens", 300}, {"outputTokens", 120}}},
                                        {"suggestedCompanions", suggested}});
    });

    host.route("GET", "/v1/world-themes", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        // The flag is tested before the themes are read, so a host that does not offer them
        // answers 404 even if the state holds some.
        if (!host.state().offersWorldThemes)
            return Response::error(404, "not_found", "This host offers no world themes.");
        return Response::json(200, Json{{"themes", host.state().worldThemes}});
    });
}

} // namespace

// Gives one theme with two settings nested in it. The second setting has empty conventions and
// both have empty primers, so code reading these lists has to accept empty ones.
Json HostState::defaultWorldThemes()
{
    const Json harbour{{"id", "harbour-town"}, {"label", "Harbour town"}, {"blurb", "Salt and rope."},
                       {"conventions", Json::array({"tides"})}, {"primers", Json::array()}};
    const Json forest{{"id", "deep-forest"}, {"label", "Deep forest"}, {"blurb", "Old trees."},
                      {"conventions", Json::array()}, {"primers", Json::array()}};
    return Json::array({Json{{"id", "coastal"},
                             {"label", "Coastal"},
                             {"blurb", "Where the land ends."},
                             {"settings", Json::array({harbour, forest})},
                             {"archetypes", Json::array({"smuggler"})},
                             {"sparks", Json::array({"A lighthouse goes dark."})},
                             {"tones", Json::array({"wistful"})},
                             {"imageStyle", "ink"}}});
}

// The handlers installed here capture the host by reference, so it must outlive its routes.
void installImageAndDraftRoutes(StoryHost& host)
{
    installImageRoutes(host);
    installPortraitRoutes(host);
    installDraftRoutes(host);
}

} // namespace storyhost
