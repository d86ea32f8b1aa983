#pragma once

// How big a sheet opens. With a measured window it gets a fixed size that
// leaves 40 points of window around it, never below its minimum and never
// above its ideal size; without one it opens at its ideal size and can be
// made as small as its minimum, with no maximum. Every sheet uses this one rule.

#include <QSize>

#include <optional>

class QWidget;

struct SheetFrame {
    QSize minimum;
    QSize ideal;
    // Fixed: minimum and ideal are the same size and the sheet cannot be resized.
    bool fixed = false;

    friend bool operator==(const SheetFrame&, const SheetFrame&) = default;
};

// `minimum`'s height is the floor of the height (320 for the system's sheets).
SheetFrame sheetFrame(QSize ideal, QSize minimum, std::optional<QSize> available);

// Gives a sheet (a dialog or its content) the frame: a fixed size, or a
// minimum size and an opening size; and its edge, a hairline drawn round it
// above its content, so that a sheet laid over another layer (the reader, the
// studio, another sheet) never reads as part of what lies beneath it.
void applySheetFrame(QWidget* sheet, const SheetFrame& frame);
// The edge `applySheetFrame` gave the sheet, or null.
QWidget* sheetEdge(const QWidget* sheet);
