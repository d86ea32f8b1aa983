#pragma once

// The story's clock in the host's words: its present time and deadlines, and
// the change one passage makes to them.

#include "wirefields.h"

namespace Domain {

using wire::operator==;

struct Deadline {
    QString id;
    QString name;
    QString due;
    QString remaining;
    QString status;
    bool active = false;
    QString sourceTurnID;

    static constexpr auto wireFields()
    {
        using T = Deadline;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("due", &T::due),
                            wire::tolerant("remaining", &T::remaining),
                            wire::tolerant("status", &T::status),
                            wire::tolerant("active", &T::active),
                            wire::tolerant("sourceTurnId", &T::sourceTurnID));
    }
};

struct TemporalState {
    QString currentMoment;
    QString elapsedSinceOpening;
    QList<Deadline> deadlines;

    // No moment, no elapsed time and no deadline; texts are not trimmed.
    bool isEmpty() const;

    static constexpr auto wireFields()
    {
        using T = TemporalState;
        return wire::fields(wire::tolerant("currentMoment", &T::currentMoment),
                            wire::tolerant("elapsedSinceOpening", &T::elapsedSinceOpening),
                            wire::tolerant("deadlines", &T::deadlines));
    }
};

struct DeadlinePatch {
    QString id;
    QString name;
    QString due;
    QString remaining;
    QString status;

    static constexpr auto wireFields()
    {
        using T = DeadlinePatch;
        return wire::fields(wire::tolerant("id", &T::id),
                            wire::tolerant("name", &T::name),
                            wire::tolerant("due", &T::due),
                            wire::tolerant("remaining", &T::remaining),
                            wire::tolerant("status", &T::status));
    }
};

// A text the host sends is held even when empty; only an absent key or null is none.
struct TemporalPatch {
    std::optional<QString> currentMoment;
    std::optional<QString> elapsedSinceOpening;
    QList<DeadlinePatch> deadlinesUpsert;
    QList<QString> deadlinesClose;

    static constexpr auto wireFields()
    {
        using T = TemporalPatch;
        return wire::fields(wire::optional("currentMoment", &T::currentMoment),
                            wire::optional("elapsedSinceOpening", &T::elapsedSinceOpening),
                            wire::tolerant("deadlinesUpsert", &T::deadlinesUpsert),
                            wire::tolerant("deadlinesClose", &T::deadlinesClose));
    }
};

} // namespace Domain

// Read, written and compared once, in temporalstate.cpp.
extern template struct wire::Codec<Domain::Deadline>;
extern template struct wire::Codec<Domain::TemporalState>;
extern template struct wire::Codec<Domain::DeadlinePatch>;
extern template struct wire::Codec<Domain::TemporalPatch>;
