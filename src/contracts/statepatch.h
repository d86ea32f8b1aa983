/*
 * Models a change set as data: StatePatch gathers lists of smaller patches, and ContinuityOverride
 * wraps a StatePatch with a note and a date. The smaller patches come first because StatePatch
 * holds ImageBeat by value inside an optional, and the wrapper in turn needs StatePatch complete.
 * Two styles of field meet here: CharacterPatch marks most fields as present or absent, while the
 * other small patches use plain values that cannot tell the two apart. Keep that difference when
 * adding a field, since it decides whether "not mentioned" survives reading and writing back.
 */
#pragma once

// The change set one passage version makes to the story memory, and the
// reader's corrections of the memory. The host applies both; the app only
// reads, shows, compares and writes them back.

#include "continuitystate.h"

namespace Domain {

using wire::operator==;

// A fact told as subject, relation and object. The fields are plain, so unlike in CharacterPatch
// an empty text cannot be told from one that was not given.
struct FactPatch {
    QString id;
    QString kind;
    QString subject;
    QString relation;
    QString object;
    // The type sets no range, and 0 is also the starting value, so 0 does not prove that the host
    // gave an importance.
    qint64 importance = 0;
    QList<QString> tags;

    static constexpr auto wireFields()
    {
        using T = FactPatch;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("kind", &T::kind),
                            wire::tolerant("subject", &T::subject),
                            wire::tolerant("relation", &T::relation),
                            wire::tolerant("object", &T::object),
                            wire::tolerant("importance", &T::importance),
                            wire::tolerant("tags", &T::tags));
    }
};

// A change to one cast member: only the fields it carries are present.
struct CharacterPatch {
    // `id` and `name` are the only plain fields here. Either can be empty, so code that matches a
    // patch to a cast member has to allow for a missing id.
    QString id;
    QString name;
    std::optional<QString> pronouns;
    std::optional<QString> age;
    std::optional<QString> role;
    std::optional<QString> appearance;
    std::optional<QString> nature;
    std::optional<QString> desire;
    std::optional<QString> fear;
    std::optional<QString> history;
    // An optional list has three cases: absent, present but empty, and filled. Check `has_value()`
    // before the size; turning an absent list into an empty one would write back a change that was
    // never made.
    std::optional<QList<QString>> secrets;
    std::optional<VoiceProfile> voice;
    std::optional<QString> location;
    std::optional<QString> condition;
    std::optional<QString> mood;
    std::optional<QList<QString>> knowledgeAdd;
    std::optional<QList<Relationship>> relationships;
    std::optional<QList<QString>> archetypes;
    // Test the value, not just the optional: `if (playerOwned)` is true for a present `false` as
    // well. The same applies to `active`.
    std::optional<bool> playerOwned;
    std::optional<bool> active;

    static constexpr auto wireFields()
    {
        using T = CharacterPatch;
        // From `pronouns` on, the keys are plain optionals, so the absence of a field is kept in
        // the struct. Switching one to a plain member would lose it.
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::optional("pronouns", &T::pronouns),
                            wire::optional("age", &T::age),
                            wire::optional("role", &T::role),
                            wire::optional("appearance", &T::appearance),
                            wire::optional("nature", &T::nature),
                            wire::optional("desire", &T::desire),
                            wire::optional("fear", &T::fear),
                            wire::optional("history", &T::history),
                            wire::optional("secrets", &T::secrets),
                            wire::optional("voice", &T::voice),
                            wire::optional("location", &T::location),
                            wire::optional("condition", &T::condition),
                            wire::optional("mood", &T::mood),
                            wire::optional("knowledgeAdd", &T::knowledgeAdd),
                            wire::optional("relationships", &T::relationships),
                            wire::optional("archetypes", &T::archetypes),
                            wire::optional("playerOwned", &T::playerOwned),
                            wire::optional("active", &T::active));
    }
};

// Adds or changes a thread. Closing one is not a field here but an entry in
// `StatePatch::threadsClose`.
struct ThreadPatch {
    QString id;
    QString title;
    QString description;
    qint64 urgency = 0;

    static constexpr auto wireFields()
    {
        using T = ThreadPatch;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("title", &T::title),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("urgency", &T::urgency));
    }
};

// A place with its description; `state` is free text, not an enum, so code cannot rely on a fixed
// set of values.
struct LocationPatch {
    QString id;
    QString name;
    QString description;
    QString state;
    QList<QString> tags;

    static constexpr auto wireFields()
    {
        using T = LocationPatch;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("state", &T::state),
                            wire::tolerant("tags", &T::tags));
    }
};

// An item can carry an owner and a place at once: nothing in the type makes the two ids exclude
// each other, and either may be empty.
struct ItemPatch {
    QString id;
    QString name;
    QString description;
    QString ownerID;
    QString locationID;
    QString state;

    static constexpr auto wireFields()
    {
        using T = ItemPatch;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("ownerId", &T::ownerID),
                            wire::tolerant("locationId", &T::locationID),
                            wire::tolerant("state", &T::state));
    }
};

// The picture moment a passage proposes.
struct ImageBeat {
    // The beat has no id of its own, so it can only be reached through the StatePatch that holds
    // it.
    QString caption;
    QString prompt;
    QList<QString> characters;
    QString locationID;
    QString mood;

    static constexpr auto wireFields()
    {
        using T = ImageBeat;
        return wire::fields(wire::tolerant("caption", &T::caption),
                            wire::tolerant("prompt", &T::prompt),
                            wire::tolerant("characters", &T::characters),
                            wire::tolerant("locationId", &T::locationID),
                            wire::tolerant("mood", &T::mood));
    }
};

// The whole change set of one passage version. Only facts and threads have a list for taking
// entries out (`factsRetire` and `threadsClose`), and those hold texts instead of patches;
// characters, places and items have upserts alone.
struct StatePatch {
    QList<FactPatch> factsUpsert;
    QList<QString> factsRetire;
    QList<CharacterPatch> charactersUpsert;
    QList<ThreadPatch> threadsUpsert;
    QList<QString> threadsClose;
    QList<LocationPatch> locationsUpsert;
    QList<ItemPatch> itemsUpsert;
    QString arcSummary;
    // Not counted by `changeCount()`, so a count of 0 does not mean an empty patch. For example,
    // two upserted facts, one closed thread and a summary give 2 + 1 + 1 = 4, and an ended scene
    // leaves it at 4; an ended scene alone gives 0.
    bool sceneEnded = false;
    // Optional, so that no proposed picture differs from a beat whose fields are all empty.
    std::optional<ImageBeat> imageBeat;
    std::optional<TemporalPatch> temporal;

    // Entries of the seven lists, 1 for a non-empty summary, and the parts of
    // the time patch (deadline entries plus each present text). The scene end
    // and the picture moment never count.
    qint64 changeCount() const;

    static constexpr auto wireFields()
    {
        using T = StatePatch;
        // None of these keys is required, so a passage that changed little can leave most of them
        // out. A list added here also has to be considered in `changeCount()`, whose comment
        // speaks of seven lists.
        return wire::fields(wire::tolerant("factsUpsert", &T::factsUpsert),
                            wire::tolerant("factsRetire", &T::factsRetire),
                            wire::tolerant("charactersUpsert", &T::charactersUpsert),
                            wire::tolerant("threadsUpsert", &T::threadsUpsert),
                            wire::tolerant("threadsClose", &T::threadsClose),
                            wire::tolerant("locationsUpsert", &T::locationsUpsert),
                            wire::tolerant("itemsUpsert", &T::itemsUpsert),
                            wire::tolerant("arcSummary", &T::arcSummary),
                            wire::tolerant("sceneEnded", &T::sceneEnded),
                            wire::optional("imageBeat", &T::imageBeat),
                            wire::optional("temporal", &T::temporal));
    }
};

// One correction of the story memory, kept beside it.
struct ContinuityOverride {
    QString id;
    QString note;
    // The same type as a passage's own change set, so a field added to StatePatch reaches the
    // reader's corrections too.
    StatePatch patch;
    QDateTime createdAt;

    static constexpr auto wireFields()
    {
        using T = ContinuityOverride;
        // `patch` and `createdAt` must be present, as a correction without its change or date is
        // not read; the id and note may be missing.
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("note", &T::note),
                            wire::required("patch", &T::patch),
                            wire::required("createdAt", &T::createdAt));
    }
};

} // namespace Domain

// Read, written and compared once, in statepatch.cpp.
extern template struct wire::Codec<Domain::FactPatch>;
// An extern line needs its matching instantiation in statepatch.cpp. With the line but no match,
// code using that codec fails to link.
extern template struct wire::Codec<Domain::CharacterPatch>;
extern template struct wire::Codec<Domain::ThreadPatch>;
extern template struct wire::Codec<Domain::LocationPatch>;
extern template struct wire::Codec<Domain::ItemPatch>;
extern template struct wire::Codec<Domain::ImageBeat>;
extern template struct wire::Codec<Domain::StatePatch>;
extern template struct wire::Codec<Domain::ContinuityOverride>;
