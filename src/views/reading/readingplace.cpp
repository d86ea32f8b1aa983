#include "readingplace.h"

std::optional<QString> ReadingPlace::opening(const std::optional<ReadingPlace>& saved, const QStringList& turnIDs)
{
    if (!saved || turnIDs.isEmpty())
        return std::nullopt;
    const QString& last = turnIDs.last();
    const std::optional<QString>& latest = saved->latestTurnID;
    if (latest && !latest->isEmpty() && *latest != last) {
        // Passages were written since: the first the reader has not seen, when
        // the old latest is still loaded; the saved top is not consulted.
        const qsizetype at = turnIDs.indexOf(*latest);
        if (at >= 0 && at + 1 < turnIDs.size())
            return turnIDs[at + 1];
        return std::nullopt;
    }
    if (!saved->turnID.isEmpty() && saved->turnID != last && turnIDs.contains(saved->turnID))
        return saved->turnID;
    return std::nullopt;
}
