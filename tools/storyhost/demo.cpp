#include "demo.h"
#include "democompanions.h"
#include "demoimages.h"
#include "democast.h"
#include "demoinspector.h"
#include "demostudio.h"
#include "demosettings.h"
#include "headfixtures.h"
#include "hoststate.h"
#include "pictures.h"
#include "stories.h"
#include "storyhost.h"
#include "voices.h"

namespace storyhost {

std::string seedDemo(StoryHost& host)
{
    auto guard = host.lock();
    HostState& state = host.state();
    // The demo reads aloud: silent speech the player can decode, and a narrator voice on the first story.
    state.speaksAudio = true;
    giveNarratorVoice(seedStory(state, "demo-lantern", 3, "The Lantern Road"));
    giveFullSeed(*findStory(state, "demo-lantern"));
    seedStory(state, "demo-untitled", 1, "");
    Json& pictured = seedStory(state, "demo-harbour", 2, "The Drowned Harbour");
    const Json& turn = pictured["turns"][0];
    pictured["images"] = Json::array({Json{{"id", "demo-image-1"},
                                           {"turnId", turn["id"]},
                                           {"variantId", turn["variants"][0]["id"]},
                                           {"caption", "The harbour at low tide"},
                                           {"prompt", "A harbour at low tide, lanterns on the water"},
                                           {"style", ""},
                                           {"mimeType", "image/png"},
                                           {"path", ""},
                                           {"seed", 7001},
                                           {"provider", "storyhost"},
                                           {"workflow", "scene"},
                                           {"shotKind", "scene"},
                                           {"status", "complete"},
                                           {"referenceImageIds", Json::array()},
                                           {"createdAt", hostTimestamp(5)}}});
    // Visuals on, so the picture shows under the passage's shown version.
    pictured["settings"]["visualsEnabled"] = true;
    state.scriptedPictures["demo-image-1"] = {200, pngPicture(960, 540)};
    // Rows of every shape the library shows: a long excerpt, a blank excerpt
    // that falls back to the premise, and a story of one passage.
    seedStory(state, "demo-long", 4, "The Cartographer's Last Winter");
    state.listedFields["demo-long"] =
        Json{{"lastExcerpt",
              "Snow had buried the western road for eleven days when the cartographer finally admitted that the "
              "map on her table was wrong, and that the river it promised had never run where she drew it."},
             {"updatedAt", hostTimestamp(-3 * 24 * 3600)}};
    Json& quiet = seedStory(state, "demo-quiet", 2, "A Quiet Inn");
    quiet["seed"]["premise"] = "  An innkeeper who remembers every guest is asked to forget one.  ";
    state.listedFields["demo-quiet"] = Json{{"lastExcerpt", "   "}};
    seedStory(state, "demo-single", 1, "Glass Orchard");
    seedInspectorDemo(state);
    seedImagesDemo(state);
    seedCastDemo(state);
    seedDemoPaths(state);
    seedStudioDemo(state);
    // The story settings sheet: two writers (one "current"), pictures ready, a story for the developer panel.
    state.writers = demoWriters();
    state.comfyReady = true;
    seedSettingsDemo(state);
    state.suggestedCompanions = demoSuggestedCompanions();
    // The helper answers the demo's requests, and the first story has talked with it before.
    state.demoHelper = true;
    state.helperThreads["demo-lantern"] = Json::array(
        {Json{{"seq", 1},
              {"asked", "who do you think is lying?"},
              {"answered", "The keeper, perhaps. She says she *climbed* the stairs, but her boots are dry."},
              {"steps", Json::array({"Reading the story"})}}});
    // A long story whose early passages sit on older pages, for the story search.
    seedStory(state, "demo-chronicle", 60, "The Long Chronicle");
    return issueSignInLink(state, "reader@quillmere.test");
}

void offerBuild(StoryHost& host, long long build)
{
    auto guard = host.lock();
    for (const char* platform : {"macos", "ios"}) {
        auto& release = host.state().downloads[platform];
        release["version"] = "0.1." + std::to_string(build);
        release["build"] = build;
    }
}

} // namespace storyhost
