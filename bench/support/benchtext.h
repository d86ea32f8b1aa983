#pragma once

// Text the benchmarks lay out and stream.

#include <QString>
#include <QStringList>

namespace benchapp {

// Ordinary paragraphs of about sixty words, some with emphasis.
inline QString words(int count)
{
    static const QStringList pool = QStringLiteral(
        "the lamp room smelled of brass and salt and *not tonight* she thought winding the clockwork anyway while "
        "rain worked at the glass and the **captain** slept below")
                                        .split(u' ');
    QString text;
    for (int i = 0; i < count; ++i) {
        text += pool[i % pool.size()];
        text += (i % 60 == 59) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text;
}

} // namespace benchapp
