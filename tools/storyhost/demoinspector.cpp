/*
 * Builds one story in a local value, fills its seed, continuity and overrides, and then stores it
 * with a separate memory document under the same id. The small helpers give cast entries, memory
 * characters, threads and facts a uniform set of keys, so the seeding code shows only what
 * differs. Records point at each other by plain string ids that nothing here checks. Storing
 * replaces an earlier story with that id, so code that adds to this story has to run afterwards.
 */
#include "demoinspector.h"

#include "hoststate.h"
#include "stories.h"

namespace storyhost {

namespace {

// The shape of a seeded cast entry, which has no id. Memory characters, made by the next helper,
// do have one, so the two lists can be matched by name but not by id.
Json character(const std::string& name, const std::string& role, const std::string& nature)
{
    return Json{{"name", name},
                {"pronouns", "she/her"},
                {"age", ""},
                {"role", role},
                {"appearance", ""},
                {"nature", nature},
                {"history", ""},
                {"desire", ""},
                {"fear", ""},
                {"secrets", Json::array()},
                {"voice", Json::object()},
                {"archetypes", Json::array()},
                {"playerOwned", false},
                {"storytellerId", ""}};
}

// Extends the common record from makeMemoryCharacter. The location is the id of the one place
// seeded below, so renaming that place's id means changing it here too. An empty source names no
// turn.
Json memoryCharacter(const std::string& id, const std::string& name, const std::string& role,
                     const std::string& from)
{
    Json record = makeMemoryCharacter(id, name, role);
    record["location"] = "location_archive";
    record["mood"] = "watchful";
    record["sourceTurnId"] = from;
    return record;
}

Json thread(const std::string& id, const std::string& title, const std::string& description,
            int urgency, bool open, const std::string& from)
{
    return Json{{"id", id},           {"title", title}, {"description", description},
                {"urgency", urgency}, {"open", open},   {"sourceTurnId", from}};
}

// Importance is fixed at 2 and the tags are moved into the record, so the caller's value is spent.
// The same record serves the memory's facts and the patch of a correction.
Json fact(const std::string& id, const std::string& kind, const std::string& subject,
          const std::string& relation, const std::string& object, Json tags, bool active,
          const std::string& from)
{
    return Json{
        {"id", id},         {"kind", kind},    {"subject", subject},      {"relation", relation},
        {"object", object}, {"importance", 2}, {"tags", std::move(tags)}, {"sourceTurnId", from},
        {"active", active}};
}

} // namespace

// The adjacent literals join into one text with a line break where each \n stands. It opens with a
// line before the first heading, uses two heading levels, and puts a line starting with "#" inside
// a fence, so a reader of headings has to track fences to get the sections right.
std::string inspectorDemoMemory()
{
    return "The archive keeps its own weather; the lamps are lit at noon.\n"
           "# Cast\n"
           "Ada, the lamplighter, reads the ledgers at night.\n"
           "Mara keeps the keys and *will not* say where the ninth one went.\n"
           "\n"
           "## Places\n"
           "The Salt Archive: shelves to the ceiling, ladders on rails.\n"
           "```\n"
           "# shelf mark 14/B is not a heading\n"
           "```\n"
           "## Open questions\n"
           "Who signed the last ledger?\n";
}

void seedInspectorDemo(HostState& state)
{
    Json story = makeStory(kInspectorDemoID, "The Salt Archive");
    story["turns"] = Json::array(
        {makeTurn(1, "continue", "", "The archive door sighs open on salt-stiff hinges."),
         makeTurn(2, "act", "Read the last ledger",
                  "The last ledger ends mid-line, the ink still *bright*.")});
    // A reference to a member of story. An ordered_json object keeps its members in a vector, so
    // adding a new key to story can leave such a reference dangling; finish with seed and memory
    // before adding keys.
    Json& seed = story["seed"];
    seed["direction"] =
        "Keep the archive **quiet** and strange.\n\nMara lies *only* about the ninth key.";
    // Mara's name is padded with spaces here but is plain "Mara" in the memory below, so the two
    // match only after trimming.
    seed["companions"] =
        Json::array({character("  Mara  ", "keeper of keys", "Careful, dry, kind in secret."),
                     character("Tobin", "apprentice", "Eager and clumsy.")});
    seed["others"] =
        Json::array({character("The Registrar", "archive official", "Polite as a locked door.")});
    Json& memory = story["continuity"];
    // Five characters against three in the seed: Ada and the Ferryman appear only here. The cast
    // and image seeding use these ids as keys, so changing one here detaches its portraits or
    // visual bible.
    memory["characters"] =
        Json::array({memoryCharacter("character_ada", "Ada", "lamplighter", ""),
                     memoryCharacter("character_mara", "Mara", "keeper of keys", ""),
                     memoryCharacter("character_tobin", "Tobin", "apprentice", "turn_1"),
                     memoryCharacter("character_registrar", "The Registrar", "official", ""),
                     memoryCharacter("character_ferryman", "The Ferryman", "boatman", "turn_2")});
    // Urgency runs from -1 to 7, descriptions include an empty one and a single space, and one
    // title holds markup characters that must show as text. The last thread's source,
    // "turn_missing", is unlike the "turn_1" and "turn_2" used elsewhere.
    memory["threads"] = Json::array(
        {thread("thread_key", "The ninth key", "Mara will not say where it went.", 4, true,
                "turn_1"),
         thread("thread_ledger", "Who signed the last ledger?", "", 7, true, "turn_2"),
         thread("thread_storm", "<b>The storm</b> & the tide", "The sea wall held.", 2, false, ""),
         thread("thread_ferry", "The Ferryman's fee", " ", -1, true, "turn_missing")});
    // Kinds and tags vary in letter case, one tag is empty, and relations are joined by an
    // underscore or a hyphen. The door fact is inactive but stays in the list.
    memory["facts"] = Json::array(
        {fact("fact_keys", "Rumour", "Mara", "keeps_the", "keys",
              Json::array({"rumour", "", "Harbour"}), true, ""),
         fact("fact_lamp", "", "The lamp", "is-lit", "at noon", Json::array(), true, "turn_1"),
         fact("fact_door", "state", "The east door", "was", "locked", Json::array({"door"}), false,
              "turn_2")});
    // The summary reaches through turn 2, the last of the two turns made above.
    memory["arcSummaries"] =
        Json::array({Json{{"id", "arc_1"},
                          {"throughTurn", 2},
                          {"text", "Ada came to the Salt Archive and found the last ledger "
                                   "unfinished."}}});
    memory["locations"] =
        Json::array({Json{{"id", "location_archive"},
                          {"name", "The Salt Archive"},
                          {"description", "Shelves to the ceiling, ladders on rails."},
                          {"state", "flooded at the lowest shelf"},
                          {"sourceTurnId", ""}}});
    memory["items"] = Json::array({Json{{"id", "item_ledger"},
                                        {"name", "The last ledger"},
                                        {"description", "Ends mid-line."},
                                        {"state", ""},
                                        {"sourceTurnId", "turn_2"}}});
    // The two deadlines pair status with the active flag: pending is active, cancelled is not. The
    // cancelled one also has no due or remaining text.
    memory["temporal"] = Json{{"currentMoment", "Noon of the third day, lamps lit"},
                              {"elapsedSinceOpening", "three days"},
                              {"deadlines", Json::array({Json{{"id", "deadline_tide"},
                                                              {"name", "The spring tide"},
                                                              {"due", "dawn"},
                                                              {"remaining", "two days"},
                                                              {"status", "pending"},
                                                              {"active", true},
                                                              {"sourceTurnId", ""}},
                                                         Json{{"id", "deadline_audit"},
                                                              {"name", "The audit"},
                                                              {"due", ""},
                                                              {"remaining", ""},
                                                              {"status", "cancelled"},
                                                              {"active", false},
                                                              {"sourceTurnId", ""}}})}};
    // The first correction has a note and an empty patch, the second a patch and no note. Its
    // "fact_x" exists only inside the patch and is not merged into the facts above. Negative
    // offsets date them one hour and two days back.
    story["continuityOverrides"] = Json::array(
        {Json{{"id", "override_1"},
              {"note", "Mara is not the thief."},
              {"patch", Json::object()},
              {"createdAt", hostTimestamp(-3600)}},
         Json{{"id", "override_2"},
              {"note", ""},
              {"patch",
               Json{{"factsUpsert", Json::array({fact("fact_x", "", "Ada", "knows", "the code",
                                                      Json::array(), true, "")})}}},
              {"createdAt", hostTimestamp(-2 * 24 * 3600)}}});
    story["revision"] = 7;
    // The document lives beside the story, not in it, so replacing the story alone leaves this
    // text as it was.
    state.memories[kInspectorDemoID] = inspectorDemoMemory();
    // Moved last, since story is not usable for further edits after this.
    state.stories[kInspectorDemoID] = std::move(story);
}

} // namespace storyhost
