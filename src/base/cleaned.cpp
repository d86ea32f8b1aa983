/*
 * Reduces a list of texts to its distinct, non-blank entries in one pass.
 */
#include "cleaned.h"

#include <QSet>

QList<QString> cleaned(const QList<QString>& entries)
{
    QList<QString> out;
    QSet<QString> seen;
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        // " Tea", "tea " and "TEA" share the key "tea", so only "Tea" is kept.
        const QString key = trimmed.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(trimmed);
    }
    return out;
}
