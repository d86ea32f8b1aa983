/*
 * Works out what the tabletop page shows from a story, its game state or a single roll, and keeps
 * nothing between calls: each function reads its arguments and returns a new value. Without a
 * story, the functions that take one fall back to an empty or false result or, in newSheet, a
 * stock name. parseTarget is the only one with a throw of its own, for text it cannot take as a
 * number.
 */
#include "powers/tabletoprules.h"

#include "storyclienterror.h"

#include <QUuid>

#include <limits>

namespace Tabletop {

// Returned by value, so edits to the result leave the story as it is.
Domain::GameState savedGame(const std::optional<Domain::Story>& story)
{
    if (!story || !story->reader || !story->reader->game)
        return {};
    return *story->reader->game;
}

bool isActive(const std::optional<Domain::Story>& story)
{
    return story && story->settings.gameMode == QLatin1String("tabletop");
}

// The first match wins. An id no longer in the list falls back to position 0, so a returned index
// is valid for `game` until its sheets change.
std::optional<int> sheetIndex(const Domain::GameState& game, const QString& selectedID)
{
    for (int i = 0; i < game.sheets.size(); ++i)
        if (game.sheets[i].id == selectedID)
            return i;
    if (!game.sheets.isEmpty())
        return 0;
    return std::nullopt;
}

QSet<QString> usedRolls(const std::optional<Domain::Story>& story)
{
    QSet<QString> used;
    if (!story)
        return used;
    for (const Domain::Turn& turn : story->turns)
        if (turn.action.rollID)
            used.insert(*turn.action.rollID);
    return used;
}

QList<Domain::GameRoll> rollsNewestFirst(const std::optional<Domain::Story>& story)
{
    QList<Domain::GameRoll> rolls;
    if (!story || !story->reader)
        return rolls;
    const QList<Domain::GameRoll>& stored = story->reader->rolls;
    for (auto it = stored.crbegin(); it != stored.crend(); ++it)
        rolls.append(*it);
    return rolls;
}

// Only builds the sheet and leaves `game` unchanged. A game emptied of its sheets counts as new,
// so the next sheet gets the protagonist's name again.
Domain::CharacterSheet newSheet(const Domain::GameState& game, const std::optional<Domain::Story>& story)
{
    Domain::CharacterSheet sheet;
    sheet.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!game.sheets.isEmpty())
        sheet.name = QStringLiteral("New character");
    else if (story)
        sheet.name = story->seed.protagonist.name;
    else
        sheet.name = QStringLiteral("Your character");
    for (const char* name : {"Body", "Wits", "Resolve"})
        sheet.attributes.append({.name = QString::fromLatin1(name), .modifier = 0});
    sheet.resources.append({.name = QStringLiteral("Vitality"), .current = 10, .maximum = 10});
    return sheet;
}

std::optional<qint64> parseTarget(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const auto refuse = [] {
        return StoryClientError::host(400, QStringLiteral("invalid_target"),
                                      QStringLiteral("The target needs a whole number."));
    };
    qsizetype at = 0;
    const bool negative = text[0] == QLatin1Char('-');
    if (negative || text[0] == QLatin1Char('+'))
        at = 1;
    // A sign with no digits after it is refused, not read as zero.
    if (at == text.size())
        throw refuse();
    // Accumulated towards the negative side, which holds one more value.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    // "12" runs 0, -1, -12 and is negated at the end.
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw refuse();
        const int digit = c.unicode() - '0';
        // Tested before the step, since signed overflow is undefined. Division rounds towards
        // zero: at -922337203685477580 a digit 8 still fits, while 9 moves the bound to
        // -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10)
            throw refuse();
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // 9223372036854775808 without a minus ends here, as its positive value does not fit.
    if (value == lowest)
        throw refuse();
    return -value;
}

QString modifierEntry(const Domain::GameAttribute& attribute)
{
    // A negative number brings its own minus sign.
    const QString sign = attribute.modifier >= 0 ? QStringLiteral("+") : QString();
    return QStringLiteral("%1 (%2%3)").arg(attribute.name, sign, QString::number(attribute.modifier));
}

QString rollTitle(const Domain::GameRoll& roll)
{
    return roll.label.isEmpty() ? roll.expression : roll.label;
}

QString diceLine(const Domain::GameRoll& roll)
{
    QStringList dice;
    for (qint64 die : roll.dice)
        dice.append(QString::number(die));
    QString line = dice.join(QStringLiteral(" + "));
    if (roll.modifier != 0) {
        const QString sign = roll.modifier > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
        // The magnitude as an unsigned number, so the lowest modifier reads right too.
        const quint64 magnitude = roll.modifier > 0 ? quint64(roll.modifier) : 0 - quint64(roll.modifier);
        line += QStringLiteral(" ") + sign + QStringLiteral(" ") + QString::number(magnitude);
    }
    return line;
}

QString outcomeLine(const Domain::GameRoll& roll)
{
    if (!roll.target)
        return {};
    // The verdict is the one stored in the roll, not worked out from the dice; a missing one reads
    // as "Below".
    const QString word = roll.success.value_or(false) ? QStringLiteral("Met") : QStringLiteral("Below");
    return word + QStringLiteral(" ") + QString::number(*roll.target);
}

} // namespace Tabletop
