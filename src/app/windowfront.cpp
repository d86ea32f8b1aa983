#include "windowfront.h"

#include "windowactivation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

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
    } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The window system has not yet moved the keyboard elsewhere.
        if (widget->isWindow() && m_shown.contains(widget) && QApplication::activeWindow() == widget)
            if (QWidget* owner = widget->parentWidget())
                passKeyboardOn(widget, owner->window());
    }
    return QObject::eventFilter(watched, event);
}

void WindowFront::passKeyboardOn(QWidget* hidden, QWidget* window)
{
    // The window the modal chain starts from: a sheet over a sheet belongs to
    // the same one.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    // Once the hidden one is gone (it may be deleted on close).
    QTimer::singleShot(0, this, [this, gone = QPointer<QWidget>(hidden), target = QPointer<QWidget>(window)] {
        if (!target || !target->isVisible())
            return;
        QWidget* active = QApplication::activeWindow();
        // Taken already by another of the application's windows, it stays there.
        if (active && active != gone && active != target && !stack(target).contains(active))
            return;
        QWidget* top = stack(target).last();
        if (active != top)
            WindowActivation::activate(top);
    });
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
    WindowActivation::activate(order.last());
}
