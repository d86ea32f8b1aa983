/*
 * Plain value types nest into one ContinuityState: it holds lists of records, and a Character in
 * turn holds a VoiceProfile and its Relationship entries. Records refer to one another by id text
 * rather than by pointer, so copying or reordering a list leaves the references as they were. Each
 * struct pairs its members with their wire names in wireFields, and has a wire::Codec declared at
 * the end and instantiated in continuitystate.cpp. A struct added here in the same way needs all
 * three.
 */
#pragma once

// The story memory: facts, cast, threads, places, objects, summaries and time.

#include "characterseed.h"
#include "temporalstate.h"

namespace Domain {

using wire::operator==;

// Whether `text` is a memory record id: no space (U+0020) and one of the kind
// prefixes "location_", "character_", "thread_", "fact_", "item_", "turn_".
bool isRecordID(const QString& text);

// One remembered statement, kept as three separate texts that statement() joins when a sentence is
// wanted.
struct Fact {
    QString id;
    QString kind;
    QString subject;
    QString relation;
    QString object;
    // Initialized because a plain integer member would otherwise hold an indeterminate value in a
    // Fact declared without braces; the numbers and flags below follow the same rule.
    qint64 importance = 0;
    QList<QString> tags;
    // Spelled ID here but Id in wireFields: the string there is the wire name, so the member can
    // be renamed without changing the format, the string cannot.
    QString sourceTurnID;
    // A Fact built in code stays inactive until its maker sets this.
    bool active = false;

    // The fact as a sentence: the relation's "-" and "_" become spaces, the
    // non-empty parts are joined by single spaces.
    static QString statement(const QString& subject, const QString& relation, const QString& object);
    // Hands this fact's own three texts to the static form, which also serves callers that have
    // the texts but no Fact; kind, importance and tags do not enter the sentence.
    QString statement() const { return statement(subject, relation, object); }

    // Static, as the table holds pointers to members and not values: one table fits whichever Fact
    // it is applied to. A new member needs its own entry here, since nothing else in the struct
    // ties it to a wire name.
    static constexpr auto wireFields()
    {
        using T = Fact;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("kind", &T::kind),
                            wire::tolerant("subject", &T::subject),
                            wire::tolerant("relation", &T::relation),
                            wire::tolerant("object", &T::object),
                            wire::tolerant("importance", &T::importance),
                            wire::tolerant("tags", &T::tags),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID),
                            wire::tolerant("active", &T::active));
    }
};

// One relationship of a cast member; identity is `characterID`.
struct Relationship {
    // Only one side is named here; the other is the Character whose list holds this entry.
    QString characterID;
    QString dynamic;
    // Trust, intimacy and tension are signed and start at 0; the type itself sets no range for
    // them.
    qint64 trust = 0;
    qint64 intimacy = 0;
    qint64 tension = 0;

    static constexpr auto wireFields()
    {
        using T = Relationship;
        return wire::fields(wire::tolerant("characterId", &T::characterID),
                            wire::tolerant("dynamic", &T::dynamic),
                            wire::tolerant("trust", &T::trust),
                            wire::tolerant("intimacy", &T::intimacy),
                            wire::tolerant("tension", &T::tension));
    }
};

// One cast member of the memory.
struct Character {
    QString id;
    // From here to playerOwned the members match CharacterSeed in name, type and order, which is
    // what lets dossier() carry them over. A change to one of the two structs has to be weighed
    // for the other.
    QString name;
    QString pronouns;
    QString age;
    QString role;
    QString appearance;
    QString nature;
    QString history;
    QString desire;
    QString fear;
    QList<QString> secrets;
    VoiceProfile voice;
    QList<QString> archetypes;
    bool playerOwned = false;
    // From here on the members have no counterpart in CharacterSeed, so a member rebuilt from its
    // seed alone would lose them.
    QString location;
    QString condition;
    QString mood;
    QList<QString> knowledge;
    QList<Relationship> relationships;
    bool active = false;
    QString sourceTurnID;

    // The cast member as the seed the cast editor edits: never the reader's
    // own, and standing for this member by its id.
    CharacterSeed dossier() const;

    // The voice is the one entry marked required, as it is in CharacterSeed; the others are
    // tolerant.
    static constexpr auto wireFields()
    {
        using T = Character;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("pronouns", &T::pronouns),
                            wire::tolerant("age", &T::age),
                            wire::tolerant("role", &T::role),
                            wire::tolerant("appearance", &T::appearance),
                            wire::tolerant("nature", &T::nature),
                            wire::tolerant("history", &T::history),
                            wire::tolerant("desire", &T::desire),
                            wire::tolerant("fear", &T::fear),
                            wire::tolerant("secrets", &T::secrets),
                            wire::required("voice", &T::voice),
                            wire::tolerant("archetypes", &T::archetypes),
                            wire::tolerant("playerOwned", &T::playerOwned),
                            wire::tolerant("location", &T::location),
                            wire::tolerant("condition", &T::condition),
                            wire::tolerant("mood", &T::mood),
                            wire::tolerant("knowledge", &T::knowledge),
                            wire::tolerant("relationships", &T::relationships),
                            wire::tolerant("active", &T::active),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

struct StoryThread {
    QString id;
    QString title;
    QString description;
    qint64 urgency = 0;
    // Starts closed: code that makes a new thread has to open it explicitly.
    bool open = false;
    QString sourceTurnID;

    static constexpr auto wireFields()
    {
        using T = StoryThread;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("title", &T::title),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("urgency", &T::urgency),
                            wire::tolerant("open", &T::open),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

struct Location {
    // The text that placeName compares a reference with.
    QString id;
    QString name;
    QString description;
    QString state;
    QList<QString> tags;
    QString sourceTurnID;

    static constexpr auto wireFields()
    {
        using T = Location;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("state", &T::state),
                            wire::tolerant("tags", &T::tags),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

struct Item {
    QString id;
    QString name;
    QString description;
    // Owner and place are independent texts: the type allows both, either or neither to be filled,
    // and does not check that a record with that id exists.
    QString ownerID;
    QString locationID;
    QString state;
    QString sourceTurnID;

    static constexpr auto wireFields()
    {
        using T = Item;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("ownerId", &T::ownerID),
                            wire::tolerant("locationId", &T::locationID),
                            wire::tolerant("state", &T::state),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

struct ArcSummary {
    QString id;
    // A number, whereas sourceTurnID is text, so the two cannot be compared directly.
    qint64 throughTurn = 0;
    QString text;
    QString sourceTurnID;

    static constexpr auto wireFields()
    {
        using T = ArcSummary;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("throughTurn", &T::throughTurn),
                            wire::tolerant("text", &T::text),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

// The story memory as the host keeps it.
struct ContinuityState {
    QList<Fact> facts;
    // Searched by personName; as the first match wins, a later member with the same id is never
    // the one named.
    QList<Character> characters;
    QList<StoryThread> threads;
    QList<Location> locations;
    QList<Item> items;
    QList<ArcSummary> arcSummaries;
    // Empty means that no time state is held, which differs from holding a TemporalState with
    // default values.
    std::optional<TemporalState> temporal;

    // The display name of a place reference: the trimmed name of the first
    // location with that id; else none for a record id and the trimmed
    // reference itself for free text; none for a blank reference.
    std::optional<QString> placeName(const QString& reference) const;
    // The same over the cast.
    std::optional<QString> personName(const QString& reference) const;

    static constexpr auto wireFields()
    {
        using T = ContinuityState;
        // The lists are tolerant entries, while temporal uses wire::optional to go with its
        // std::optional member.
        return wire::fields(wire::tolerant("facts", &T::facts),
                            wire::tolerant("characters", &T::characters),
                            wire::tolerant("threads", &T::threads),
                            wire::tolerant("locations", &T::locations),
                            wire::tolerant("items", &T::items),
                            wire::tolerant("arcSummaries", &T::arcSummaries),
                            wire::optional("temporal", &T::temporal));
    }
};

} // namespace Domain

// Read, written and compared once, in continuitystate.cpp.
extern template struct wire::Codec<Domain::Fact>;
// An extern line keeps the sources that include this header from instantiating the codec
// implicitly, each for itself.
extern template struct wire::Codec<Domain::Relationship>;
extern template struct wire::Codec<Domain::Character>;
extern template struct wire::Codec<Domain::StoryThread>;
extern template struct wire::Codec<Domain::Location>;
extern template struct wire::Codec<Domain::Item>;
extern template struct wire::Codec<Domain::ArcSummary>;
extern template struct wire::Codec<Domain::ContinuityState>;
