#include "sheets/sheetframe.h"

#include <QWidget>

#include <algorithm>

SheetFrame sheetFrame(QSize ideal, QSize minimum, std::optional<QSize> available)
{
    if (!available)
        return {.minimum = minimum, .ideal = ideal, .fixed = false};
    const int width = std::min(std::max(available->width() - 80, minimum.width()), ideal.width());
    const int height = std::min(std::max(available->height() - 80, minimum.height()), ideal.height());
    const QSize size(width, height);
    return {.minimum = size, .ideal = size, .fixed = true};
}

void applySheetFrame(QWidget* sheet, const SheetFrame& frame)
{
    if (frame.fixed) {
        sheet->setFixedSize(frame.ideal);
        return;
    }
    sheet->setMinimumSize(frame.minimum);
    sheet->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sheet->resize(frame.ideal.expandedTo(frame.minimum));
}
