#pragma once

// What the reader did with a story: where it split off, the pause, keepsakes,
// the tabletop and its rolls, saved points, and the reader-side state of each
// passage version.

#include "domainenums.h"
#include "gamestate.h"

namespace Domain {

using wire::operator==;

// The point of another story from which this one was split.
struct StoryOrigin {
    QString storyID;
    QString title;
    std::optional<QString> turnID;
    std::optional<QString> variantID;
    qint64 sequence = 0;
    QString excerpt;

    static constexpr auto wireFields()
    {
        using T = StoryOrigin;
        return wire::fields(wire::required("storyId", &T::storyID),
                            wire::required("title", &T::title),
                            wire::optional("turnId", &T::turnID),
                            wire::optional("variantId", &T::variantID),
                            wire::required("sequence", &T::sequence),
                            wire::tolerant("excerpt", &T::excerpt));
    }
};

// The passage version at which the reader paused.
struct StoryRest {
    QString turnID;
    QString variantID;
    QDateTime createdAt;

    static constexpr auto wireFields()
    {
        using T = StoryRest;
        return wire::fields(wire::required("turnId", &T::turnID),
                            wire::required("variantId", &T::variantID),
                            wire::required("createdAt", &T::createdAt));
    }
};

// One saved item of the reader.
struct Keepsake {
    QString id;
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;
    std::optional<QString> turnID;
    std::optional<QString> variantID;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static constexpr auto wireFields()
    {
        using T = Keepsake;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("kind", &T::kind),
                            wire::tolerant("title", &T::title),
                            wire::tolerant("text", &T::text),
                            wire::tolerant("note", &T::note),
                            wire::tolerant("pinned", &T::pinned),
                            wire::optional("turnId", &T::turnID),
                            wire::optional("variantId", &T::variantID),
                            wire::optional("createdAt", &T::createdAt),
                            wire::optional("updatedAt", &T::updatedAt));
    }
};

// One saved point of a story.
struct Savepoint {
    QString id;
    QString label;
    QString kind;
    qint64 revision = 0;
    qint64 turnCount = 0;
    QDateTime createdAt;

    static constexpr auto wireFields()
    {
        using T = Savepoint;
        return wire::fields(wire::required("id", &T::id),
                            wire::required("label", &T::label),
                            wire::required("kind", &T::kind),
                            wire::required("revision", &T::revision),
                            wire::required("turnCount", &T::turnCount),
                            wire::required("createdAt", &T::createdAt));
    }
};

// The reader-side state of one passage version. `director` is a plain optional:
// a direction the app does not know fails the version.
struct VariantExperience {
    std::optional<GameState> game;
    QList<GameRoll> rolls;
    std::optional<DirectorIntent> director;
    QString note;
    bool resting = false;

    static constexpr auto wireFields()
    {
        using T = VariantExperience;
        return wire::fields(wire::optional("game", &T::game),
                            wire::tolerant("rolls", &T::rolls),
                            wire::optional("director", &T::director),
                            wire::tolerant("note", &T::note),
                            wire::tolerant("resting", &T::resting));
    }
};

// The reader's layer of one story.
struct ReaderState {
    std::optional<StoryOrigin> origin;
    std::optional<StoryRest> rest;
    QList<Keepsake> keepsakes;
    std::optional<GameState> game;
    std::optional<GameState> initialGame;
    QList<GameRoll> initialRolls;
    QList<GameRoll> rolls;

    static constexpr auto wireFields()
    {
        using T = ReaderState;
        return wire::fields(wire::optional("origin", &T::origin),
                            wire::optional("rest", &T::rest),
                            wire::tolerant("keepsakes", &T::keepsakes),
                            wire::optional("game", &T::game),
                            wire::optional("initialGame", &T::initialGame),
                            wire::tolerant("initialRolls", &T::initialRolls),
                            wire::tolerant("rolls", &T::rolls));
    }
};

} // namespace Domain

// Read, written and compared once, in readerstate.cpp.
extern template struct wire::Codec<Domain::StoryOrigin>;
extern template struct wire::Codec<Domain::StoryRest>;
extern template struct wire::Codec<Domain::Keepsake>;
extern template struct wire::Codec<Domain::Savepoint>;
extern template struct wire::Codec<Domain::VariantExperience>;
extern template struct wire::Codec<Domain::ReaderState>;
