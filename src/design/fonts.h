#pragma once

// Fonts of the interface, sized in points where one point is one logical pixel
// (so 10.5 and 13.5 are fine). The interface is set in a clean sans (Noto Sans),
// prose in a reading serif (Noto Serif), each with sensible fallbacks, an
// installed CJK family among them.

#include <QFont>

namespace Fonts {

enum class Weight { regular, medium, semibold, bold };

QFont ui(qreal size, Weight weight = Weight::regular);
QFont prose(qreal size, Weight weight = Weight::regular);
QFont mono(qreal size, Weight weight = Weight::regular);
// The same font with `tracking` points of extra space between letters.
QFont tracked(QFont font, qreal tracking);

} // namespace Fonts
