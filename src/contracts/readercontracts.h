#pragma once

// The reader's own host operations: saved points, undo, forks, keepsakes,
// dice rolls and the tabletop, with the records they carry.

#include "gamestate.h"
#include "readerstate.h"

namespace HostAPI {

using wire::operator==;

// Saves the current point of the story.
struct SavepointRequest {
    qint64 revision = 0;
    QString label;

    static constexpr auto wireFields()
    {
        using T = SavepointRequest;
        return wire::fields(wire::required("revision", &T::revision), wire::required("label", &T::label));
    }
};

// The saved points of a story.
struct SavedPlacesResponse {
    QList<Domain::Savepoint> savepoints;
    qint64 revision = 0;
    std::optional<QString> undoID;

    static constexpr auto wireFields()
    {
        using T = SavedPlacesResponse;
        return wire::fields(wire::tolerant("savepoints", &T::savepoints),
                            wire::required("revision", &T::revision),
                            wire::optional("undoId", &T::undoID));
    }
};

// Undo, restoring a saved point and removing a keepsake carry only the revision.
struct RevisionRequest {
    qint64 revision = 0;

    static constexpr auto wireFields()
    {
        using T = RevisionRequest;
        return wire::fields(wire::required("revision", &T::revision));
    }
};

// Starts a new path from a passage or a saved point of the story.
struct ForkRequest {
    qint64 revision = 0;
    std::optional<QString> title;
    std::optional<QString> turnID;
    std::optional<QString> variantID;
    std::optional<QString> savepointID;

    static constexpr auto wireFields()
    {
        using T = ForkRequest;
        return wire::fields(wire::required("revision", &T::revision),
                            wire::optional("title", &T::title),
                            wire::optional("turnId", &T::turnID),
                            wire::optional("variantId", &T::variantID),
                            wire::optional("savepointId", &T::savepointID));
    }
};

// Adds or changes a keepsake; a change names the keepsake by its path.
struct KeepsakeRequest {
    qint64 revision = 0;
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;
    std::optional<QString> turnID;
    std::optional<QString> variantID;

    static constexpr auto wireFields()
    {
        using T = KeepsakeRequest;
        return wire::fields(wire::required("revision", &T::revision),
                            wire::required("kind", &T::kind),
                            wire::required("title", &T::title),
                            wire::required("text", &T::text),
                            wire::required("note", &T::note),
                            wire::required("pinned", &T::pinned),
                            wire::optional("turnId", &T::turnID),
                            wire::optional("variantId", &T::variantID));
    }
};

// Stores the whole tabletop state.
struct GameRequest {
    qint64 revision = 0;
    Domain::GameState game;

    static constexpr auto wireFields()
    {
        using T = GameRequest;
        return wire::fields(wire::required("revision", &T::revision), wire::required("game", &T::game));
    }
};

// Asks the host to roll dice.
struct RollRequest {
    qint64 revision = 0;
    QString expression;
    std::optional<QString> label;
    std::optional<QString> sheetID;
    std::optional<QString> attribute;
    std::optional<qint64> target;

    static constexpr auto wireFields()
    {
        using T = RollRequest;
        return wire::fields(wire::required("revision", &T::revision),
                            wire::required("expression", &T::expression),
                            wire::optional("label", &T::label),
                            wire::optional("sheetId", &T::sheetID),
                            wire::optional("attribute", &T::attribute),
                            wire::optional("target", &T::target));
    }
};

} // namespace HostAPI

// Read, written and compared once, in readercontracts.cpp.
extern template struct wire::Codec<HostAPI::SavepointRequest>;
extern template struct wire::Codec<HostAPI::SavedPlacesResponse>;
extern template struct wire::Codec<HostAPI::RevisionRequest>;
extern template struct wire::Codec<HostAPI::ForkRequest>;
extern template struct wire::Codec<HostAPI::KeepsakeRequest>;
extern template struct wire::Codec<HostAPI::GameRequest>;
extern template struct wire::Codec<HostAPI::RollRequest>;
