#pragma once

// Turning the mouse wheel over a widget as the windowing system does: the
// event is spontaneous, so the application hands it on to the parents of a
// widget that leaves it (as a scroll area's page does).

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

// `notches` turns away from the reader (positive) or toward them; at the
// widget's centre unless `at` says where. True when someone took the turn.
inline bool turnWheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1))
{
    const QPoint pos = at == QPoint(-1, -1) ? widget->rect().center() : at;
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
    return event.isAccepted();
}

} // namespace testsupport
