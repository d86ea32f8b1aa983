/*
 * Turns the gap between two moments into a phrase by walking a table of units from the longest
 * down and stopping at the first that fits at least once.
 */
#include "library/relativetext.h"

namespace {

struct Unit {
    qint64 seconds;
    const char* singular;
    const char* plural;
    const char* previous; // the one unit back, named; null: "1 <unit> ago"
    const char* next;
};

// Largest first.
const Unit kUnits[] = {
    {365LL * 86400, "year", "years", "last year", "next year"},
    {30LL * 86400, "month", "months", "last month", "next month"},
    {7LL * 86400, "week", "weeks", "last week", "next week"},
    {86400, "day", "days", "yesterday", "tomorrow"},
    {3600, "hour", "hours", nullptr, nullptr},
    {60, "minute", "minutes", nullptr, nullptr},
};

} // namespace

QString relativeText(const QDateTime& updated, const QDateTime& now, const QLocale& locale)
{
    if (!updated.isValid() || !now.isValid())
        return QString();
    const qint64 delta = updated.secsTo(now); // positive: in the past
    const qint64 span = delta < 0 ? -delta : delta;
    for (const Unit& unit : kUnits) {
        // Integer division drops the rest: 13 days is 1123200 s, which holds one week of 604800 s,
        // so the text is "last week", while 23 hours holds no day and gives "23 hours ago".
        const qint64 count = span / unit.seconds;
        if (count < 1)
            continue;
        if (count == 1 && unit.previous)
            return QString::fromLatin1(delta > 0 ? unit.previous : unit.next);
        const QString amount = locale.toString(count) + u' ' +
                               QString::fromLatin1(count == 1 ? unit.singular : unit.plural);
        return delta > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    // Reached when the gap is under 60 s either way, including none at all.
    return QStringLiteral("now");
}
