#pragma once

// Takes a widget off the screen at once and deletes it once control returns
// to the event loop: a row, notice or page may go in answer to a click on its
// own button, which must not be deleted while it is still being clicked.
//
// It leaves its parent as it goes. Qt repaints a deleted child's whole area
// in its parent, hidden or not: a page deleted a turn after the page that
// replaced it was drawn had that page drawn a second time, whole.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

// Focus inside a widget that goes would pass to the next widget of the whole
// window (the library's first button, say): it stays in the scroll area the
// widget stood in, where the reader was reading.
inline void keepFocusNear(QWidget* widget)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != widget && !widget->isAncestorOf(focused)))
        return;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            area->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Takes the widget off the screen and out of its parent, and deletes it later.
inline void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// The same, keeping the focus near when it was inside the widget.
inline void retire(QWidget* widget)
{
    if (!widget)
        return;
    keepFocusNear(widget);
    discard(widget);
}
