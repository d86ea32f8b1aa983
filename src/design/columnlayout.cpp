#include "columnlayout.h"

ColumnLayout::ColumnLayout(QWidget* parent) : QVBoxLayout(parent) {}

void ColumnLayout::setGeometry(const QRect& rect)
{
    // The least height the rows take at this width, margins and spacing included.
    const int needed = hasHeightForWidth() ? minimumHeightForWidth(rect.width()) : minimumSize().height();
    QRect room = rect;
    if (needed > room.height())
        room.setHeight(needed);
    QVBoxLayout::setGeometry(room);
}
