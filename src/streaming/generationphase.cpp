/*
 * Maps the raw phase name to display text, with no name yet shown as connecting. Names outside the
 * fixed list go through humanised, so a new phase from the host still reads as words.
 */
#include "generationphase.h"

#include <QStringList>

QString GenerationPhase::label() const
{
    if (raw.isEmpty())
        return QStringLiteral("Connecting");
    if (raw == QLatin1String("writing"))
        return QStringLiteral("Writing the passage");
    if (raw == QLatin1String("reviewing"))
        return QStringLiteral("Reviewing the passage");
    if (raw == QLatin1String("revising"))
        return QStringLiteral("Revising one detail");
    if (raw == QLatin1String("settling"))
        return QStringLiteral("Updating story memory");
    if (raw == QLatin1String("illustrating"))
        return QStringLiteral("Preparing the illustration");
    if (raw == QLatin1String("retrying"))
        return QStringLiteral("Starting the passage again");
    return humanised(raw);
}

QString GenerationPhase::humanised(const QString& name)
{
    QString spaced = name;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A name made only of separators, such as "__", comes back unchanged rather than blank.
    if (words.isEmpty())
        return name;
    QString& first = words.first();
    // Only the first word changes case: "scene_check-NOW" becomes "Scene check NOW".
    first = first.left(1).toUpper() + first.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}
