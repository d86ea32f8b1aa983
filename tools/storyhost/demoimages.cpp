/*
 * Builds JSON for image runners, workflows, jobs and pictures, and dresses one stored story with
 * some of it. The fixtures return fresh values and take no host state; seedImagesDemo is the one
 * that writes, using the job and picture fixtures. Ids tie its pieces together: a picture's id in
 * the story is also its key in scriptedPictures and its reference in the visual bible, so renaming
 * one means renaming it in each place.
 */
#include "demoimages.h"

#include "demoinspector.h"
#include "hoststate.h"
#include "pictures.h"
#include "stories.h"

namespace storyhost {

using Json = nlohmann::ordered_json;

// Workflows refer to providers by id, and two of them lead nowhere on purpose of shape:
// "wide-scenes" has a null provider and "odd-one" names "mystery", which the provider list does
// not hold.
Json imageCapabilitiesFixture()
{
    const auto provider = [](Json id, std::string name, bool available, std::string reason) {
        return Json{{"id", std::move(id)},
                    {"name", std::move(name)},
                    {"available", available},
                    {"reason", std::move(reason)},
                    {"workflows", Json::array()}};
    };
    // Written out by hand because the lambda above always adds an id key. Here the key is absent,
    // which is a different case from an empty or null id.
    Json withoutID = Json{{"name", "House runner"}, {"available", true}, {"reason", ""}, {"workflows", Json::array()}};
    return Json{
        {"providers", Json::array({withoutID, provider("comfy", "", true, ""),
                                   provider("codex", "Codex (beta)", false, "Codex is resting."),
                                   provider("grok-imagine", "Grok", false, ""),
                                   provider("somebody-else", "Elsewhere", true, "")})},
        {"workflows",
         Json::array({Json{{"id", "portrait-studio"}, {"name", "Portrait studio"}, {"provider", "comfy"},
                           {"shotKinds", Json::array({"portrait", "full-body", "hologram"})}, {"note", ""}},
                      Json{{"id", "wide-scenes"}, {"name", ""}, {"provider", nullptr},
                           {"shotKinds", Json::array({"scene", "low-light"})}, {"note", "Good at weather."}},
                      Json{{"id", "codex-sheets"}, {"name", "Codex sheets"}, {"provider", "codex"},
                           {"shotKinds", Json::array({"sheet"})}, {"note", ""}},
                      Json{{"id", "odd-one"}, {"name", "Odd one"}, {"provider", "mystery"},
                           {"shotKinds", Json::array({"nothing-known"})}, {"note", "Only for experiments."}}})}};
}

// Progress and attempt are stored as given and are not checked against the status, so the caller
// has to pass a combination that makes sense, such as "complete" with 100.
Json imageJobFixture(const std::string& id, const std::string& storyId, const std::string& status,
                     const std::string& kind, int progress, int attempt)
{
    // An empty kind becomes null, not an empty string. The kind also ends the prompt: "portrait"
    // gives "Mara at the archive door, lamplight, portrait", while "scene" leaves the prompt
    // blank.
    Json shot{{"id", "shot_" + id},
              {"kind", kind.empty() ? Json(nullptr) : Json(kind)},
              {"workflow", "portrait-studio"},
              {"characters", Json::array()},
              {"location", ""},
              {"composition", "close"},
              {"prompt", kind == "scene" ? "" : "Mara at the archive door, lamplight, " + kind},
              {"priority", 1},
              {"referenceImageIds", Json::array()}};
    // The image id is derived from the job id whatever the status, so even a queued "job-demo-3"
    // carries "picture_job-demo-3".
    Json job{{"id", id},
             {"storyId", storyId},
             {"turnId", ""},
             {"variantId", ""},
             {"shot", shot},
             {"provider", "comfy"},
             {"workflow", "portrait-studio"},
             {"status", status},
             {"progress", progress},
             {"errorCategory", nullptr},
             {"errorDetail", ""},
             {"imageId", "picture_" + id},
             {"retryOf", ""},
             {"attempt", attempt},
             {"createdAt", hostTimestamp(20)},
             {"updatedAt", hostTimestamp(20)}};
    // Both error keys exist in every job, null and empty by default. A failed status only replaces
    // their values, so the set of keys stays the same.
    if (status == "failed") {
        job["errorCategory"] = "rate_limit";
        job["errorDetail"] = "The runner asked us to slow down.";
    }
    return job;
}

Json storyPictureFixture(const std::string& id, const std::string& kind, const std::string& status)
{
    Json picture{{"id", id},
                 {"turnId", ""},
                 {"variantId", ""},
                 {"caption", ""},
                 {"prompt", "A study of Mara"},
                 {"style", ""},
                 {"mimeType", "image/png"},
                 {"path", ""},
                 {"seed", 4242},
                 {"provider", "comfy"},
                 {"workflow", "portrait-studio"},
                 {"referenceImageIds", Json::array()},
                 {"createdAt", hostTimestamp(10)}};
    // An empty argument leaves the key out altogether, unlike the job's kind, which turns into
    // null. "mara-sheet" below is built with an empty status and so has no status key.
    if (!kind.empty())
        picture["shotKind"] = kind;
    if (!status.empty())
        picture["status"] = status;
    return picture;
}

void seedImagesDemo(HostState& state)
{
    const std::string id = kInspectorDemoID;
    // The reference edits the stored story in place. Running seedInspectorDemo after this would
    // replace the whole story and lose the settings and pictures set here.
    Json& story = state.stories[id];
    state.comfyReady = true;
    story["settings"]["visualsEnabled"] = true;
    story["settings"]["imageFrequency"] = "cinematic";
    story["settings"]["imageStyle"] = "ink wash, low light";
    Json images = Json::array({storyPictureFixture("mara-portrait-1", "portrait", "complete"),
                               storyPictureFixture("mara-portrait-2", "portrait", "complete"),
                               storyPictureFixture("mara-full-body", "full-body", "complete"),
                               storyPictureFixture("mara-sheet", "sheet", "")});
    // This picture is listed as running and gets no entry in scriptedPictures below, unlike the
    // other four.
    images.push_back(storyPictureFixture("mara-portrait-3", "portrait", "running"));
    story["images"] = images;
    state.scriptedPictures["mara-portrait-1"] = {200, pngPicture(360, 450, 0x3A2B55, 0xD4BA92)};
    state.scriptedPictures["mara-portrait-2"] = {200, pngPicture(360, 450, 0x2B5544, 0xE0C9A6)};
    state.scriptedPictures["mara-full-body"] = {200, pngPicture(300, 600, 0x55302B, 0xC9D6E0)};
    state.scriptedPictures["mara-sheet"] = {200, pngPicture(800, 450, 0x2B3A55, 0xF0E2C8)};
    // The second job is a failed second attempt at progress 0. The third leaves out both numbers
    // and takes the defaults from the header: progress 0, attempt 1.
    state.imageJobs[id] = Json::array({imageJobFixture("job-demo-1", id, "complete", "portrait", 100),
                                       imageJobFixture("job-demo-2", id, "failed", "full-body", 0, 2),
                                       imageJobFixture("job-demo-3", id, "queued", "scene")});
    // Keyed by story and character together, here "demo-inspector/character_mara". Only the
    // portrait is approved; the full-body and sheet ids stay empty although the story has pictures
    // of both kinds.
    state.visualBibles[id + "/character_mara"] =
        Json{{"characterId", "character_mara"},
             {"canonicalAppearance", "Grey braid, salt-stained keeper's coat, a ring of iron keys."},
             {"approvedPortraitImageId", "mara-portrait-1"},
             {"approvedFullBodyImageId", ""},
             {"approvedSheetImageId", ""},
             {"clothingVariants", Json::array({"keeper's coat", "rain cape"})},
             {"props", Json::array({"ring of keys"})},
             {"avoidTraits", Json::array({"smiling"})},
             {"preferredWorkflow", ""},
             {"referenceImageIds", Json::array({"mara-portrait-1"})},
             {"createdAt", hostTimestamp()},
             {"updatedAt", hostTimestamp()}};
}

} // namespace storyhost
