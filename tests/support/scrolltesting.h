#pragma once

// Whether the reader can see a widget: shown, and wholly inside the visible
// part of every scroll area around it.

#include <QScrollArea>
#include <QWidget>

namespace testsupport {

inline bool inSight(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(up);
        if (!area)
            continue;
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(shown))
            return false;
    }
    return true;
}

} // namespace testsupport
