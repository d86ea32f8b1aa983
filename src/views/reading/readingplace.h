#pragma once

// The reader's place in one story, kept as a recovery copy under the editor
// key "reading-anchor": the passage at the top of the view while away from
// the foot (empty at the foot) and the story's latest passage at that moment.
// The stored copies spell both keys with "ID", unlike the host's records.

#include "wirecodec.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ReadingPlace {
    QString turnID;
    std::optional<QString> latestTurnID;

    static constexpr auto wireFields()
    {
        using T = ReadingPlace;
        return std::tuple{wire::required("turnID", &T::turnID), wire::optional("latestTurnID", &T::latestTurnID)};
    }
    friend bool operator==(const ReadingPlace&, const ReadingPlace&) = default;

    // Where a story opens, given its saved place and its visible turn ids in
    // order: the first passage written since the place was saved, or the
    // passage the reader was reading, or none for the foot.
    static std::optional<QString> opening(const std::optional<ReadingPlace>& saved, const QStringList& turnIDs);
};
