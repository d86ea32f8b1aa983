/*
 * Fills the library with one long story and one that has no passages added. The long story is
 * assembled locally from two parallel tables, one of reader actions and one of prose, joined by
 * index, and its last turn then gets a second version that becomes the selected one. Only the
 * finished story is moved into the host state, replacing an earlier one of the same id.
 */
#include "demoreading.h"

#include "hoststate.h"
#include "stories.h"

#include <array>
#include <string>

namespace storyhost {

void seedReadingDemo(HostState& state)
{
    // Each pair is the turn's mode and the reader's words, which are empty for "continue". The
    // outer braces open the std::array and the inner ones the array it wraps.
    static const std::array<std::pair<const char*, const char*>, 12> passages{{
        {"continue", ""},
        {"act", "Climb the lighthouse stairs"},
        {"speak", "Is anyone up there?"},
        {"act", "Wind the clockwork"},
        {"narrate", "The storm rolls in from the west"},
        {"act", "Light the great lamp"},
        {"speak", "Who taught you to keep a light?"},
        {"act", "Follow her down to the shore"},
        {"continue", ""},
        {"act", "Pull the boat above the tide line"},
        {"speak", "We wait for morning."},
        {"act", "Open the sea chest"},
    }};
    // Entry i belongs to passage i above, so insert or remove in both tables and change both
    // sizes. A list shorter than its size still compiles and leaves null pointers at the end,
    // which must not reach makeTurn as text.
    static const std::array<const char*, 12> prose{{
        "Rain worked at the glass of the harbour office. The last ferry was long gone, and the lighthouse on "
        "the point stood dark for the first time in forty years.",
        "The stairs turn and turn. Salt has eaten the rail to lace, and every landing holds a window full of "
        "*weather*.",
        "Your voice comes back from the stairwell, smaller than you sent it. Then footsteps, unhurried, "
        "climbing.\n\nA woman in an oilskin coat stops on the last step.",
        "The gears catch with a sound like a held breath. **Tick.** The great lens shivers in its cradle.",
        "The storm arrives the way a train does: first a hum in the rails of the air, then everything at once.",
        "Light spills over the water in a long, golden arm, and out on the black swell something answers it.",
        "\"My mother,\" she says. \"And hers. *Someone* always keeps it, even when no one asks.\"",
        "The shore is all hiss and shingle. She walks without a lantern, as if the beach were a room she knows.",
        "Dawn is a rumour in the east. The boat rides in on the last of the swell, empty, its painter trailing.",
        "It is heavier than it looks. Something inside shifts with a sound like coins, or teeth.",
        "You sit with your backs to the boat and watch the lamp sweep the sea, once a minute, faithful.",
        "The lid gives with a sigh of old air. Inside, wrapped in oilcloth, lies a logbook in your own hand.",
    }};
    // Turn numbers start at 1 while the tables start at 0: index 11, the sea chest, becomes turn
    // 12.
    Json story = makeStory("demo-lighthouse", "The Keeper of Vell Point");
    story["settings"]["choices"] = true;
    for (int i = 0; i < int(passages.size()); ++i)
        story["turns"].push_back(makeTurn(i + 1, passages[size_t(i)].first, passages[size_t(i)].second, prose[size_t(i)]));
    // The latest passage was written twice; the second version is shown.
    Json& latest = story["turns"].back();
    // The id follows turn and version, so 12_2 is the second version of turn 12. A change in the
    // number of passages makes this name out of date.
    Json second = makeVariant("variant_12_2",
                              "The lid gives with a sigh of old air. Inside lies a logbook, and the last entry is "
                              "dated *tomorrow*.");
    // One of the three choices has a description and the others leave it empty.
    second["choices"] = Json::array({Json{{"label", "Read the last entry aloud"}, {"description", ""}},
                                      Json{{"label", "Close the lid"},
                                           {"description", "Some logbooks are better left to the sea."}},
                                      Json{{"label", "Ask her who wrote it"}, {"description", ""}}});
    second["advisorNotes"] = Json::array({Json{{"severity", "medium"},
                                               {"code", "continuity.date"},
                                               {"detail", "The logbook's date runs ahead of the story's calendar."},
                                               {"fix", "Keep it, if the mystery is meant."}},
                                          Json{{"severity", "low"}, {"code", ""}, {"detail", "A quiet ending."}, {"fix", ""}}});
    // push_back copies the version, so its choices and notes have to be complete by now; later
    // edits to second would not reach the story.
    latest["variants"].push_back(second);
    // Has to equal the id given to makeVariant above, as the selection is by id and not by
    // position.
    latest["selectedVariantId"] = "variant_12_2";
    // Twelve passages give revision 14.
    story["revision"] = int(passages.size()) + 2;
    state.stories["demo-lighthouse"] = std::move(story);

    // Stored just as makeStory returns it, with no turns added.
    state.stories["demo-unbegun"] = makeStory("demo-unbegun", "A Road Not Yet Taken");
}

} // namespace storyhost
