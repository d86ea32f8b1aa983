#pragma once

// The words and numbers of the developer panel, as pure functions of the
// story's records: usage sums, the totals line, label/value pairs, a turn's
// summary, an attempt's route and duration, role labels and note tints.
// Numbers that cannot be shown as whole numbers (not finite, beyond 64 bits)
// show as an em dash; sums stop at the 64-bit limits instead of wrapping.

#include "ink.h"
#include "turn.h"
#include "turngeneration.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

using ReadoutPairs = QList<QPair<QString, QString>>;

struct UsageTotal {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    double cost = 0;

    static UsageTotal of(const QList<Domain::QuillmereVariant>& variants);
    friend bool operator==(const UsageTotal&, const UsageTotal&) = default;
};

namespace DeveloperReadouts {

inline const QString emDash = QString(QChar(0x2014));

// One formatter for the whole process: the reader's locale with grouping,
// made on first use; plain digits when it gives nothing.
QString tokens(qint64 count);
// "$0" for exactly zero, "$%.4f" otherwise, an em dash when not finite.
QString cost(double dollars);
// Whole milliseconds (fraction dropped) and " ms" when above zero and
// representable; an em dash otherwise.
QString milliseconds(double ms);
// a + b, held at the 64-bit limits.
qint64 saturatingAdd(qint64 a, qint64 b);

int variantCount(const QList<Domain::Turn>& turns);
// "N turns · M variants".
QString totalsLine(const QList<Domain::Turn>& turns);
ReadoutPairs totalsPairs(const UsageTotal& total);
ReadoutPairs variantPairs(const Domain::ModelUsage& usage);
ReadoutPairs inFlightPairs(const TurnGeneration& generation);
// "<out> out · <n> attempts[ · <f> failed][ · $cost]".
QString turnSummary(const Domain::Turn& turn);
// The version marked selected: exactly the turn's selected id, no fallback.
bool isSelected(const Domain::Turn& turn, const Domain::QuillmereVariant& variant);

QString route(const Domain::ModelAttempt& attempt);
// From the two dates in whole milliseconds, a negative span shown as it is.
QString duration(const Domain::ModelAttempt& attempt);
QString roleLabel(std::optional<Domain::ModelRole> role);
QString severityLabel(const QString& severity);
AdaptiveColor severityTint(const QString& severity);

} // namespace DeveloperReadouts
