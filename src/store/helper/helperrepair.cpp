/*
 * Turns a stored note, or the difference between two copies of a story, into one repair, and a
 * repair into the sentence shown for it. Both ways in test their cases in a fixed order and stop
 * at the first match, so a change of several things is reported as one. An empty result means no
 * change, while `unnamed` means a change that can't be described.
 */
#include "helper/helperrepair.h"

#include "wirefields.h"

#include <limits>

namespace {

// A signed 64-bit decimal and nothing else: an optional sign, then digits.
std::optional<qint64> strictInteger(const QString& text)
{
    int at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Catches both an empty text and a lone sign, which would otherwise pass the loop and read as
    // 0.
    if (at == text.size())
        return std::nullopt;
    // Gathered as a negative number, whose range is the wider one.
    qint64 value = 0;
    constexpr qint64 floor = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds towards
        // zero: at -922337203685477580 a digit 8 is accepted and lands exactly on the minimum,
        // while a 9 gives the limit -922337203685477579 and is refused.
        if (value < (floor + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == floor)
        return std::nullopt;
    return -value;
}

} // namespace

HelperRepair HelperRepair::passagesRemoved(qint64 count)
{
    return HelperRepair(Kind::passagesRemoved, count);
}

std::optional<HelperRepair> HelperRepair::fromRecord(const std::optional<QString>& note)
{
    if (!note || note->isEmpty())
        return std::nullopt;
    if (*note == u"notes")
        return notesUpdated();
    if (*note == u"cast")
        return castUpdated();
    const QStringList pieces = note->split(u':', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && note->startsWith(u"removed:")) {
        // "removed:4:2" gives 2; "removed:" leaves only the word itself, which is no number, and
        // ends as `unnamed`.
        if (const std::optional<qint64> count = strictInteger(pieces.last()))
            return passagesRemoved(*count);
    }
    return unnamed();
}

std::optional<HelperRepair> HelperRepair::between(const Domain::Story& before,
                                                  const Domain::Story& after)
{
    // Going from 12 passages to 10 gives 2, even if the notes changed as well.
    if (before.turns.size() > after.turns.size())
        return passagesRemoved(qint64(before.turns.size() - after.turns.size()));
    if (before.seed.direction != after.seed.direction)
        return notesUpdated();
    if (!wire::equal(before.seed.protagonist, after.seed.protagonist) ||
        !wire::equal(before.seed.companions, after.seed.companions) ||
        !wire::equal(before.seed.others, after.seed.others))
        return castUpdated();
    if (before.revision != after.revision)
        return unnamed();
    return std::nullopt;
}

QString HelperRepair::sentence() const
{
    switch (m_kind) {
    case Kind::passagesRemoved:
        if (m_count == 1)
            return QStringLiteral("A passage was removed. A copy is available in Saved points.");
        return QString::number(m_count) +
               QStringLiteral(" passages were removed. Copies are available in Saved points.");
    case Kind::notesUpdated:
        return QStringLiteral("Story notes updated.");
    case Kind::castUpdated:
        return QStringLiteral("Cast updated. The writer will pick it up in the next passage.");
    case Kind::unnamed:
        break;
    }
    return QStringLiteral("The story changed.");
}
