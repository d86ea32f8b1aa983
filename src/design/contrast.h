#pragma once

// Contrast of text against what it is drawn on, by the WCAG 2 formula, and the
// list of every text colour of the kit on every ground the kit draws it on.
// The design tests hold each pair to WCAG AA in both schemes: 4.5:1 for text,
// 3:1 for large text (18 pt, or 14 pt bold) and for the focus ring.

#include "ink.h"

#include <QColor>
#include <QList>
#include <QString>

namespace Contrast {

inline constexpr double text = 4.5;
inline constexpr double largeText = 3.0;
inline constexpr double nonText = 3.0;
// A ground dimmed beneath a sheet against the same ground undimmed: the
// dimming must be seen at a glance.
inline constexpr double dimmed = 1.5;

// Relative luminance of an opaque sRGB colour.
double luminance(const QColor& color);
// `top` laid over the opaque `ground` by its alpha.
QColor over(const QColor& top, const QColor& ground);
// The contrast ratio (1 to 21) of `foreground` drawn on `ground`; a
// translucent foreground is first laid over the ground.
double ratio(const QColor& foreground, const QColor& ground);

struct Pair {
    QString name; // "muted on raised"
    QColor foreground;
    QColor ground; // opaque
    double least;  // the ratio it must reach
};

// Every text role on every ground it may stand on, resolved for `dark`, with
// the accent of the built-in palette.
QList<Pair> kitPairs(bool dark);

} // namespace Contrast
