#pragma once

// Fonts of the interface, sized in points where one point is one logical pixel
// (so 10.5 and 13.5 are fine). The interface is set in a clean sans (Noto Sans),
// prose in a reading serif (Noto Serif), each with sensible fallbacks, an
// installed CJK family among them.

#include <QFont>

class QTextCharFormat;

namespace Fonts {

enum class Weight { regular, medium, semibold, bold };

QFont ui(qreal size, Weight weight = Weight::regular);
QFont prose(qreal size, Weight weight = Weight::regular);
QFont mono(qreal size, Weight weight = Weight::regular);
// The same font with `tracking` points of extra space between letters.
QFont tracked(QFont font, qreal tracking);
// The one font of `font`'s description, made once, its face loaded and held
// from then on. For fonts Qt makes afresh from a description, as it does for
// each styled run of a laid out text (QTextLayout's formats) on every layout:
// such a font finds its face in Qt's font cache only while some font holds it,
// and once the cache has let it go, the face is looked up again through
// fontconfig (milliseconds).
QFont held(const QFont& font);
// Holds (as `held`) the font a run in `format` takes in a text set in `font`.
void holdRunFace(const QFont& font, const QTextCharFormat& format);

} // namespace Fonts

// The type scale: the named sizes text is set in, in logical pixels. A screen
// that needs a size of its own (a control whose size is part of its design)
// may still use it; everything else takes the nearest step, so text of one
// role reads at one size across the screens.
namespace TypeScale {
inline constexpr qreal fine = 10;     // tracked capitals, counts, fine print
inline constexpr qreal caption = 11;  // notes under a control, meta lines
inline constexpr qreal note = 12;     // secondary lines, progress and status lines
inline constexpr qreal body = 13;     // the interface's running text and controls
inline constexpr qreal emphasis = 14; // names and headlines inside rows, short prose
inline constexpr qreal lead = 15;     // lead lines, compared and helper prose
inline constexpr qreal heading = 17;  // headings of sections and empty states
inline constexpr qreal reading = 18;  // passage prose
inline constexpr qreal title = 20;    // titles of cards and pages
inline constexpr qreal display = 23;  // titles that open a page
inline constexpr qreal hero = 28;     // the largest titles
} // namespace TypeScale
