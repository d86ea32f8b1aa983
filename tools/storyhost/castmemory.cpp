/*
 * Keeps the records in a story's `continuity.characters` in step with the seeded cast when one
 * member is edited, added or removed. followCastChange turns the change into an array position,
 * then erases, updates or inserts there. The unnamed-namespace helpers copy the shared fields,
 * read text safely and build a new record with an unused id. Positions rest on the cast's counts
 * before the change, so a caller must take those before it touches the seed.
 */
#include "castmemory.h"

#include <cctype>

namespace storyhost {

namespace {

// The seed's fields that a memory record shares with it.
const char* const kSharedFields[] = {"name",   "pronouns", "age",     "role",  "appearance", "nature", "history",
                                     "desire", "fear",     "secrets", "voice", "archetypes", "playerOwned"};

// A field the seed lacks is left alone, so the record keeps its earlier value for it.
void copySeed(const Json& character, Json& record)
{
    for (const char* field : kSharedFields)
        if (character.contains(field))
            record[field] = character[field];
}

// The text under `key`, or "" when there is none or it is no text.
std::string textOf(const Json& record, const char* key)
{
    if (!record.is_object() || !record.contains(key) || !record[key].is_string())
        return {};
    return record[key].get<std::string>();
}

bool holdsId(const Json& characters, const std::string& id)
{
    for (const Json& record : characters)
        if (textOf(record, "id") == id)
            return true;
    return false;
}

// A new record's id: "character_" and the name's letters, made unique.
std::string freshId(const Json& characters, const Json& character)
{
    // "Mara 2" gives character_mara2; if that is taken, character_mara2_2 is tried next, then
    // character_mara2_3.
    std::string slug;
    for (const char c : textOf(character, "name"))
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += char(std::tolower(static_cast<unsigned char>(c)));
    if (slug.empty())
        slug = "someone";
    std::string id = "character_" + slug;
    for (int n = 2; holdsId(characters, id); ++n)
        id = "character_" + slug + "_" + std::to_string(n);
    return id;
}

Json freshRecord(const Json& characters, const Json& character)
{
    Json record{{"id", freshId(characters, character)},
                {"location", ""},
                {"condition", ""},
                {"mood", ""},
                {"knowledge", Json::array()},
                {"relationships", Json::array()},
                {"active", true},
                {"sourceTurnId", ""}};
    copySeed(character, record);
    if (!record.contains("voice"))
        record["voice"] = Json::object();
    return record;
}

} // namespace

void followCastChange(Json& story, const CastPlace& place, const Json& given, bool remove)
{
    const Json character = given.is_object() ? given : Json::object();
    if (!story.contains("continuity") || !story["continuity"].is_object())
        return;
    Json& memory = story["continuity"];
    if (!memory.contains("characters") || !memory["characters"].is_array())
        return;
    Json& characters = memory["characters"];
    const auto count = int64_t(characters.size());
    using Part = CastPlace::Part;

    // The protagonist holds 0. With two companions and one other, companion index 1 sits at 2,
    // other index 0 at 3, a new companion goes to 3 and a new other to 4.
    int64_t position = 0;
    if (place.part == Part::companion)
        position = 1 + place.index.value_or(place.companions);
    else if (place.part == Part::other)
        position = 1 + place.companions + place.index.value_or(place.others);

    if (remove) {
        if (position < count)
            characters.erase(characters.begin() + position);
        return;
    }
    if (place.index || place.part == Part::protagonist) {
        // An edit: the record in the seed's place takes the new description.
        if (position < count && characters[size_t(position)].is_object())
            copySeed(character, characters[size_t(position)]);
        return;
    }
    // An addition: only into a memory that holds every seeded place before it.
    if (count < position)
        return;
    const std::string adopted = textOf(character, "storytellerId");
    // An empty id must not be searched for, because textOf also gives "" for records without an id
    // and would match them.
    if (!adopted.empty()) {
        for (int64_t at = position; at < count; ++at) {
            if (textOf(characters[size_t(at)], "id") == adopted) {
                Json record = characters[size_t(at)];
                // The record is found at or after `position`, so erasing it never shifts the place
                // it is inserted into. Its id, knowledge and other unshared fields survive the
                // move.
                characters.erase(characters.begin() + at);
                copySeed(character, record);
                characters.insert(characters.begin() + position, std::move(record));
                return;
            }
        }
    }
    characters.insert(characters.begin() + position, freshRecord(characters, character));
}

} // namespace storyhost
