#pragma once

// The card of one path on the map: its marker and title, "You are here" on the
// open story's card, where it came from, an excerpt and its counts, filled and
// bordered by whether it is previewed, open in the reader or no longer kept.
// Laid out with QTextLayout (host text stays plain) and painted by the tree.

#include "ink.h"
#include "pathcontracts.h"

#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace PathCard {

// Where the path came from: "Earlier path · not in this library", "An earlier
// link is unavailable", "Original", "From passage N" or "From the beginning".
QString originLabel(const Domain::StoryPath& node);
// Passages, "Paused", saved points and "Alternate versions", joined with " · ".
QString countsLine(const Domain::StoryPath& node);
// "circle.fill" for the open story, "circle" when kept, else "diamond".
QString markerSymbol(const Domain::StoryPath& node, bool current);

struct Look {
    AdaptiveColor fill;
    AdaptiveColor border;
    qreal borderWidth = 1;
    bool dashed = false;
    AdaptiveColor marker;
};
Look look(const Domain::StoryPath& node, bool current, bool previewed);

// The card's text lines in reading order (title, "You are here", origin, the
// deep path's "From …", excerpt, counts), empty ones left out.
QStringList texts(const Domain::StoryPath& node, bool current);

// The card's height at `width`, margins included.
int height(const Domain::StoryPath& node, bool current, int width);
void paint(QPainter& painter, const QRectF& rect, const Domain::StoryPath& node, bool current,
           bool previewed);

} // namespace PathCard
