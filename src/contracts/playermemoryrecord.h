#pragma once

// The reader's player memory as the host keeps it: one record per account,
// shared by all of the reader's stories. A switch that lets the host use and
// keep learning the reader's preferences, three texts and the host's
// revision. Read strictly: every key must be there with its own type, or the
// whole answer is unreadable; keys beyond these are ignored. Always written
// with all five keys. Equal when all five are (texts as Unicode text).

#include "wirefields.h"

#include <QString>

namespace HostAPI {

using wire::operator==;

struct PlayerMemoryRecord {
    bool enabled = false;
    QString preferences;
    QString about;
    QString learned;
    qint64 revision = 0;

    static constexpr auto wireFields()
    {
        using T = PlayerMemoryRecord;
        return wire::fields(wire::required("enabled", &T::enabled),
                            wire::required("preferences", &T::preferences),
                            wire::required("about", &T::about), wire::required("learned", &T::learned),
                            wire::required("revision", &T::revision));
    }
};

} // namespace HostAPI

extern template struct wire::Codec<HostAPI::PlayerMemoryRecord>;
