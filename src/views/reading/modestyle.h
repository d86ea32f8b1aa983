#pragma once

// How each kind of move looks and reads on the reading screen: its word, its
// one colour, and the composer's hint, prompt and button title.

#include "domainenums.h"
#include "ink.h"

#include <QList>
#include <QString>

struct ModeStyle {
    QString word;
    AdaptiveColor color;
    QString hint;
    QString prompt;
    QString button;

    static ModeStyle of(Domain::ActionMode mode);
    // In the order the composer's chips stand: speak, act, narrate, continue.
    static QList<Domain::ActionMode> all();
    static QString rawValue(Domain::ActionMode mode);
};
