#pragma once

// Takes a widget off the screen at once and deletes it once control returns
// to the event loop: a row or notice may go in answer to a click on its own
// button, which must not be deleted while it is still being clicked.

#include <QWidget>

inline void retire(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
