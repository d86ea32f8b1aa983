/*
 * Builds a three-turn story whose versions, choices, notes and pictures cover the cases a reading
 * screen has to tell apart. It starts from the plain story that seedStory stores in the state and
 * edits it there through references, so nothing has to be written back. The pictures come last and
 * name turns and versions by the ids makeTurn and makeVariant were given, so a renamed id has to
 * change in both places.
 */
#include "passagefixtures.h"

#include "hoststate.h"
#include "stories.h"

namespace storyhost {

Json sceneImageRecord(const std::string& id, const std::string& turnId, const std::string& variantId,
                      std::optional<std::string> status, const std::string& caption, unsigned long long seed)
{
    Json image{{"id", id},
               {"turnId", turnId},
               {"variantId", variantId},
               {"caption", caption},
               {"prompt", "the scene"},
               {"style", ""},
               {"mimeType", "image/png"},
               {"path", ""},
               {"seed", seed},
               {"provider", "storyhost"},
               {"workflow", "scene"},
               {"shotKind", "scene"},
               {"referenceImageIds", Json::array()},
               {"createdAt", hostTimestamp(9)}};
    // Set after the initialiser so that a missing status leaves no key at all, which differs from
    // a null or empty one.
    if (status)
        image["status"] = *status;
    return image;
}

Json& seedVersionedStory(HostState& state, const std::string& id)
{
    // A story already stored under this id is replaced.
    Json& story = seedStory(state, id, 3, "Versions");
    story["settings"]["visualsEnabled"] = true;
    story["settings"]["choices"] = true;

    Json& first = story["turns"][0]["variants"][0];
    first["advisorNotes"] = Json::array({Json{{"severity", "High"}, {"code", "tone.shift"}, {"detail", "The tone turns."}, {"fix", "Ease it in."}},
                                         Json{{"severity", "medium"}, {"code", ""}, {"detail", "A long line."}, {"fix", ""}},
                                         Json{{"severity", " warn"}, {"code", "pace"}, {"detail", "Slow."}, {"fix", ""}},
                                         Json{{"severity", ""}, {"code", ""}, {"detail", "A note."}, {"fix", ""}}});

    Json& second = story["turns"][1];
    // makeVariant sets manual to false and adds two choices, so both are overridden here.
    Json byHand = makeVariant("variant_2_2", "Written by hand, the lamp went out.");
    byHand["manual"] = true;
    byHand["choices"] = Json::array();
    second["variants"].push_back(byHand);
    // Adding a version does not select it: makeTurn left the selection at variant_2_1.
    second["selectedVariantId"] = "variant_2_2";

    Json& third = story["turns"][2];
    // The three texts of this turn differ by a word or two, from cat to dog and then from mat to
    // rug.
    third["variants"][0]["quillmere"] = "The cat sat on the mat.";
    third["variants"][0]["choices"] = Json::array();
    Json one = makeVariant("variant_3_2", "The dog sat on the mat.");
    one["choices"] = Json::array({Json{{"label", "Only this"}, {"description", ""}}});
    Json several = makeVariant("variant_3_3", "The dog sat on the rug.");
    several["choices"] = Json::array({Json{{"label", "Follow the lantern"}, {"description", "Keep to the road."}},
                                      Json{{"label", "  "}, {"description", "Nothing to say."}},
                                      Json{{"label", "Wait for dawn"}, {"description", ""}}});
    third["variants"].push_back(one);
    third["variants"].push_back(several);
    third["selectedVariantId"] = "variant_3_3";

    // image_other is tied to variant_3_1, which is not the version turn_3 has selected.
    story["images"] = Json::array({sceneImageRecord("image_one", "turn_1", "variant_1_1", "complete", "The lamp room", 0),
                                   sceneImageRecord("image_two", "turn_2", "variant_2_2", std::nullopt),
                                   sceneImageRecord("image_other", "turn_3", "variant_3_1")});
    return story;
}

} // namespace storyhost
