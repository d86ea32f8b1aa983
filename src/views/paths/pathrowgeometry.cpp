/*
 * Turns a row's depth and width into the rectangles of its card and fold control, and its depth
 * and rails into the connector lines beside them. Both halves cap the depth at the same limit and
 * take the level width from the same function, so the elbow ends exactly at the card's left edge.
 */
#include "pathrowgeometry.h"

#include "pathmaplayout.h"

#include <algorithm>

static_assert(size_t(PathRowGeometry::kRailsKept) == PathMapLayout::kRailsKept,
              "a row holds the rails that are drawn");

int PathRowGeometry::indentation(qint64 depth, bool wide)
{
    return int(std::clamp<qint64>(depth, 0, kDepthCap)) * columnWidth(wide);
}

int PathRowGeometry::cardWidth(qint64 depth, bool wide, int rowWidth)
{
    // At depth 4 in a wide row of 400 the card gets 400 - 80 - 4 - 32 = 284. A row too narrow for
    // its indentation still yields 1, not a zero or negative width.
    return std::max(1, rowWidth - indentation(depth, wide) - kFoldSpacing - kFoldWidth);
}

QRect PathRowGeometry::cardRect(qint64 depth, bool wide, int rowWidth, int cardHeight)
{
    return QRect(indentation(depth, wide), 0, cardWidth(depth, wide, rowWidth), cardHeight);
}

QRect PathRowGeometry::foldRect(qint64 depth, bool wide, int rowWidth)
{
    const QRect card = cardRect(depth, wide, rowWidth, 1);
    // QRect::right() is left + width - 1, hence the + 1 before the spacing.
    return QRect(card.right() + 1 + kFoldSpacing, 0, kFoldWidth, kFoldHeight);
}

namespace PathConnectors {

QPainterPath path(int depth, const std::vector<bool>& rails, bool last, qreal width, qreal height)
{
    QPainterPath lines;
    if (depth <= 0)
        return lines;
    const qreal reach = PathRowGeometry::kGap;
    for (int i = 0; i <= depth - 2; ++i) {
        if (size_t(i) < rails.size() && rails[size_t(i)]) {
            const qreal x = i * width + width / 2;
            lines.moveTo(x, -reach);
            lines.lineTo(x, height + reach);
        }
    }
    // With a width of 20 and depth 2, the ancestor rail runs at x = 10, this line at x = 30, and
    // the elbow from 30 to 40, where the card begins.
    const qreal own = (depth - 1) * width + width / 2;
    lines.moveTo(own, -reach);
    lines.lineTo(own, last ? 28 : height + reach);
    lines.moveTo(own, 28);
    lines.lineTo(depth * width, 28);
    return lines;
}

QPainterPath forRow(const PathMapRow& row, bool wide, qreal height)
{
    const int depth = int(std::clamp<qint64>(row.node.depth, 0, PathRowGeometry::kDepthCap));
    std::vector<bool> rails;
    if (row.rails.size() <= size_t(PathRowGeometry::kRailsKept)) {
        rails = row.rails;
    } else {
        // Too deep for every rail: column 0 keeps the rail nearest the root,
        // which runs on through the rows above and below at every depth, and
        // the other columns keep the deepest rails, nearest the row's own line.
        rails.push_back(row.rails.front());
        // Five rails r0 to r4 become r0, r3, r4: one for each of the three columns path() reads at
        // depth 4.
        rails.insert(rails.end(), row.rails.end() - std::ptrdiff_t(PathRowGeometry::kRailsKept - 1), row.rails.end());
    }
    return path(depth, rails, row.last, PathRowGeometry::columnWidth(wide), height);
}

} // namespace PathConnectors
