#include "windowfront.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool belongsTo(const QWidget* modal, const QWidget* window)
{
    for (const QWidget* up = modal->parentWidget(); up; up = up->parentWidget())
        if (up == window)
            return true;
    return false;
}

} // namespace

WindowFront::WindowFront(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

WindowFront::~WindowFront()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowFront::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal()) {
            // Shown again: it is the newest now.
            m_shown.removeAll(QPointer<QWidget>(widget));
            m_shown.removeAll(QPointer<QWidget>());
            m_shown.append(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<QWidget*> WindowFront::stack(QWidget* window) const
{
    QList<QWidget*> order{window};
    for (const QPointer<QWidget>& modal : m_shown)
        if (modal && modal->isVisible() && belongsTo(modal, window))
            order.append(modal);
    return order;
}

void WindowFront::bringForward(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    const QList<QWidget*> order = stack(window);
    for (QWidget* each : order)
        each->raise();
    order.last()->activateWindow();
}
