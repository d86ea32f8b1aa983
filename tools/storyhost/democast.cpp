/*
 * Decorates an already stored story with portrait records, one portrait still pending, a cast
 * change and scripted portrait pictures. Each addition is keyed by kInspectorDemoID or by a
 * character id from that story, so seedInspectorDemo has to run first and the ids must match its
 * memory characters.
 */
#include "democast.h"

#include "demoinspector.h"
#include "hoststate.h"
#include "pictures.h"
#include "stories.h"

namespace storyhost {

void seedCastDemo(HostState& state)
{
    // Without that story nothing is written at all, not even the pictures, which do not depend on
    // it.
    Json* story = findStory(state, kInspectorDemoID);
    if (!story)
        return;
    (*story)["seed"]["castChanges"] = Json::array({"Tobin joined the company."});
    // Ada and the Ferryman share seed 1001, so a seed does not identify a character.
    state.portraits[kInspectorDemoID] =
        Json{{"character_ada", Json{{"characterId", "character_ada"}, {"seed", 1001}, {"version", "v1"}}},
             {"character_mara", Json{{"characterId", "character_mara"}, {"seed", 1002}, {"version", "v2"}}},
             {"character_ferryman", Json{{"characterId", "character_ferryman"}, {"seed", 1001}, {"version", "v1"}}}};
    // Tobin is neither here nor in the portraits above.
    state.pendingPortraits[kInspectorDemoID] = Json::array({"character_registrar"});
    // Real pictures for the first versions of every demo character's portrait.
    const std::pair<const char*, std::uint32_t> tones[] = {{"character_ada", 0xD4BA92},
                                                           {"character_mara", 0x7AAB88},
                                                           {"character_tobin", 0xC66B72},
                                                           {"character_registrar", 0x948B82},
                                                           {"character_ferryman", 0x4A6FA5}};
    // Keys read like "character_ada@v1". The first colour lightens by 0x101010 per version, from
    // 0x30303A at version 1 to 0x60606A at version 4.
    for (const auto& [id, tone] : tones)
        for (int version = 1; version <= 4; ++version)
            state.scriptedPictures[std::string(id) + "@v" + std::to_string(version)] = {
                200, pngPicture(96, 96, 0x20202A + 0x101010 * std::uint32_t(version), tone)};
}

} // namespace storyhost
