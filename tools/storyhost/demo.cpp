#include "demo.h"

#include "hoststate.h"
#include "stories.h"
#include "storyhost.h"

namespace storyhost {

std::string seedDemo(StoryHost& host)
{
    auto guard = host.lock();
    HostState& state = host.state();
    seedStory(state, "demo-lantern", 3, "The Lantern Road");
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
