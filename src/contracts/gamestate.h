/*
 * Describes the tabletop as plain value records, each listing its wire keys once in wireFields().
 * The codec walks that list, so a new member needs an entry there to be read and written.
 * GameState is the root: it holds the sheets, which in turn hold attributes, resources and items,
 * and beside them the last roll. Keys marked required are read strictly, while tolerant and
 * optional ones leave room for an absent value.
 */
#pragma once

// The tabletop of a story: character sheets and the host's dice rolls. Every
// roll is made by the host and held as received.

#include "wirefields.h"

namespace Domain {

using wire::operator==;

struct GameAttribute {
    QString name;
    qint64 modifier = 0;

    static constexpr auto wireFields()
    {
        using T = GameAttribute;
        return wire::fields(wire::required("name", &T::name), wire::required("modifier", &T::modifier));
    }
};

struct GameResource {
    QString name;
    qint64 current = 0;
    // Stored as received: nothing here keeps `current` within it, and it starts at 0, so a caller
    // that divides by it must check for zero first.
    qint64 maximum = 0;

    static constexpr auto wireFields()
    {
        using T = GameResource;
        return wire::fields(wire::required("name", &T::name),
                            wire::required("current", &T::current),
                            wire::required("maximum", &T::maximum));
    }
};

struct GameItem {
    QString name;
    qint64 quantity = 0;
    QString note;

    static constexpr auto wireFields()
    {
        using T = GameItem;
        return wire::fields(wire::required("name", &T::name),
                            wire::required("quantity", &T::quantity),
                            wire::tolerant("note", &T::note));
    }
};

struct CharacterSheet {
    QString id;
    QString name;
    QString description;
    QList<GameAttribute> attributes;
    QList<GameResource> resources;
    QList<GameItem> inventory;

    static constexpr auto wireFields()
    {
        using T = CharacterSheet;
        // Only the id and name are read strictly; the texts and lists below are tolerant.
        return wire::fields(wire::required("id", &T::id),
                            wire::required("name", &T::name),
                            wire::tolerant("description", &T::description),
                            wire::tolerant("attributes", &T::attributes),
                            wire::tolerant("resources", &T::resources),
                            wire::tolerant("inventory", &T::inventory));
    }
};

struct GameRoll {
    QString id;
    QString expression;
    QString label;
    std::optional<QString> sheetID;
    std::optional<QString> attribute;
    QList<qint64> dice;
    qint64 modifier = 0;
    // Travels under its own key and is not added up here from `dice` and `modifier`, so show this
    // value rather than a local sum.
    qint64 total = 0;
    std::optional<qint64> target;
    // Has three states: true, false and none. Testing the optional itself only tells whether a
    // value is present, so a failed roll, holding false, still tests as true; read the value
    // inside.
    std::optional<bool> success;
    qint64 sequence = 0;
    QDateTime createdAt;

    static constexpr auto wireFields()
    {
        using T = GameRoll;
        // The quoted keys are the contract with the host, not the member names: `sheetID` travels
        // as "sheetId".
        return wire::fields(wire::required("id", &T::id),
                            wire::required("expression", &T::expression),
                            wire::tolerant("label", &T::label),
                            wire::optional("sheetId", &T::sheetID),
                            wire::optional("attribute", &T::attribute),
                            wire::tolerant("dice", &T::dice),
                            wire::required("modifier", &T::modifier),
                            wire::required("total", &T::total),
                            wire::optional("target", &T::target),
                            wire::optional("success", &T::success),
                            wire::required("sequence", &T::sequence),
                            wire::required("createdAt", &T::createdAt));
    }
};

struct GameState {
    QList<CharacterSheet> sheets;
    // None is distinct from a default GameRoll, whose numbers are all 0.
    std::optional<GameRoll> lastRoll;

    static constexpr auto wireFields()
    {
        using T = GameState;
        return wire::fields(wire::tolerant("sheets", &T::sheets), wire::optional("lastRoll", &T::lastRoll));
    }
};

} // namespace Domain

// Read, written and compared once, in gamestate.cpp.
extern template struct wire::Codec<Domain::GameAttribute>;
extern template struct wire::Codec<Domain::GameResource>;
extern template struct wire::Codec<Domain::GameItem>;
extern template struct wire::Codec<Domain::CharacterSheet>;
extern template struct wire::Codec<Domain::GameRoll>;
extern template struct wire::Codec<Domain::GameState>;
