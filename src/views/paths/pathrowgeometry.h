#pragma once

// Where the pieces of one row of the path tree stand, and the connector lines
// drawn beside it. One set of rules serves painting, size hints and hit
// testing. A row's rect holds the padded row (card and fold control) and,
// below it, the gap to the next row, into which the connector lines reach.

#include <QPainterPath>
#include <QRect>
#include <vector>

struct PathMapRow;

struct PathRowGeometry {
    static constexpr int kGap = 14;
    static constexpr int kFoldWidth = 32;
    static constexpr int kFoldHeight = 44;
    static constexpr int kFoldSpacing = 4;
    static constexpr int kDepthCap = 4;
    // As many as the layout keeps per row (PathMapLayout::kRailsKept).
    static constexpr int kRailsKept = 3;

    // The indentation per level: 20 wide, 13 narrow.
    static int columnWidth(bool wide) { return wide ? 20 : 13; }
    static int indentation(qint64 depth, bool wide);

    // Within a row rect of `rowWidth` whose card is `cardHeight` tall, from the row's top left.
    static QRect cardRect(qint64 depth, bool wide, int rowWidth, int cardHeight);
    static QRect foldRect(qint64 depth, bool wide, int rowWidth);
    // The width a card gets in a row.
    static int cardWidth(qint64 depth, bool wide, int rowWidth);
    // The padded row's height (no gap) and the row rect's height (with it).
    static int contentHeight(int cardHeight) { return std::max(cardHeight, kFoldHeight); }
    static int rowHeight(int cardHeight) { return contentHeight(cardHeight) + kGap; }
};

namespace PathConnectors {

// The lines beside a row of the padded height `height`, from its top left:
// the ancestor rails of `rails`, the row's own column (stopping at the elbow
// when `last`) and the elbow to the card. `depth` is the capped depth; lines
// reach 14 above and below the row. Nothing at depth 0.
QPainterPath path(int depth, const std::vector<bool>& rails, bool last, qreal width, qreal height);
// The path of a row: its depth capped at 4; of more than 3 rails, the one
// nearest the root (column 0, unbroken down the map) and the deepest 2 kept.
QPainterPath forRow(const PathMapRow& row, bool wide, qreal height);

} // namespace PathConnectors
