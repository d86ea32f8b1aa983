#include "windowfront.h"

#include "windowactivation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {

// The window a modal chain starts from: a sheet over a sheet belongs to the
// same one.
QWidget* rootOf(QWidget* window)
{
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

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
        // The toolkit lets go of a window's activation as it hides it, before
        // this event: the last window activated says whether it had the keyboard.
        const bool hadKeyboard = QApplication::activeWindow() == widget
                                 || (!QApplication::activeWindow() && m_lastActive == widget);
        if (widget->isWindow() && m_shown.contains(widget) && hadKeyboard)
            if (QWidget* owner = widget->parentWidget())
                passKeyboardOn(widget, owner->window());
    } else if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            m_lastActive = widget;
            // A window a newer sheet or alert blocks takes no keys. The
            // keyboard lands there all the same when the window manager falls
            // back to the window under a closed alert, or when the toolkit
            // hands a blocked window's focus to the window its alert belongs
            // to rather than to the alert: it goes on to the topmost.
            const QList<QWidget*> order = stack(rootOf(widget));
            if (order.last() != widget && order.contains(widget))
                passKeyboardOn(nullptr, widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFront::passKeyboardOn(QWidget* hidden, QWidget* window)
{
    window = rootOf(window);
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
