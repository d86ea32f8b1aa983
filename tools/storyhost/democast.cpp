#include "democast.h"

#include "demoinspector.h"
#include "hoststate.h"
#include "stories.h"

namespace storyhost {

void seedCastDemo(HostState& state)
{
    Json* story = findStory(state, kInspectorDemoID);
    if (!story)
        return;
    (*story)["seed"]["castChanges"] = Json::array({"Tobin joined the company."});
    state.portraits[kInspectorDemoID] =
        Json{{"character_ada", Json{{"characterId", "character_ada"}, {"seed", 1001}, {"version", "v1"}}},
             {"character_mara", Json{{"characterId", "character_mara"}, {"seed", 1002}, {"version", "v2"}}},
             {"character_ferryman", Json{{"characterId", "character_ferryman"}, {"seed", 1001}, {"version", "v1"}}}};
    state.pendingPortraits[kInspectorDemoID] = Json::array({"character_registrar"});
}

} // namespace storyhost
