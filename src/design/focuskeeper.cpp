#include "focuskeeper.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace {

const char* const keptPlaceKey = "focusKeeper.place";

bool takesTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// The box marked as one place around `widget`, if any.
QWidget* placeAround(const QWidget* widget)
{
    for (QWidget* around = widget->parentWidget(); around && !around->isWindow(); around = around->parentWidget())
        if (around->property(keptPlaceKey).toBool())
            return around;
    return nullptr;
}

bool isNamedBox(const QWidget* widget)
{
    return !widget->accessibleName().isEmpty() || (widget->isWindow() && !widget->windowTitle().isEmpty());
}

class Keeper final : public QObject {
public:
    explicit Keeper(QApplication& app) : QObject(&app)
    {
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // The reader (or the screen) took the keyboard on from where it was left.
            if (m_lost && now != m_holder)
                stopWaiting();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Hide:
            if (!event->spontaneous())
                hidden(widget);
            break;
        case QEvent::FocusOut: {
            // Qt hands the focus on before the widget hears it is disabled.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::MenuBarFocusReason && !widget->isEnabled())
                m_disabledFocus = widget;
            break;
        }
        case QEvent::EnabledChange:
            if (!widget->isEnabled()) {
                if (widget == m_disabledFocus)
                    disabled(widget);
            } else {
                returned(widget);
            }
            break;
        case QEvent::Show:
            returned(widget);
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // Pressed on the control that holds the keyboard: the reader acts
            // where they are now. On a box, a key does nothing, and the wait goes on.
            if (m_lost && m_holderIsControl && m_holder && widget->window() == m_holder->window())
                stopWaiting();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // `widget` (the focused control or a box around it) is being hidden, its
    // window staying: the keyboard goes to the neighbour before Qt sends it
    // anywhere in the window.
    void hidden(QWidget* widget)
    {
        QWidget* focus = QApplication::focusWidget();
        if (widget->isWindow() || !focus || (focus != widget && !widget->isAncestorOf(focus)) ||
            !widget->window()->isVisible())
            return;
        QPointer<QWidget> lost(focus);
        if (QWidget* neighbour = neighbourOf(focus, widget)) {
            neighbour->setFocus(Qt::OtherFocusReason);
            if (QApplication::focusWidget() == neighbour)
                wait(lost, neighbour, true);
            return;
        }
        holdNear(lost, widget->parentWidget());
    }

    // The focused `lost` was disabled (itself or a box around it), and Qt
    // gave the focus to the next control, or to none.
    void disabled(QWidget* lost)
    {
        m_disabledFocus = nullptr;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() != lost->window())
            return;
        holdNear(lost, lost->parentWidget());
    }

    // The next control in Tab order that stands in the nearest box around
    // `focus` holding one, else the one before it there; none inside `going`.
    static QWidget* neighbourOf(QWidget* focus, QWidget* going)
    {
        const auto candidate = [&](QWidget* box, QWidget* w) {
            return w != going && !going->isAncestorOf(w) && box->isAncestorOf(w) && w->window() == focus->window() &&
                   !w->isWindow() && w->isVisible() && w->isEnabled() && takesTabFocus(w);
        };
        for (QWidget* box = going->parentWidget(); box; box = box->parentWidget()) {
            for (QWidget* w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain())
                if (candidate(box, w))
                    return w;
            for (QWidget* w = focus->previousInFocusChain(); w && w != focus; w = w->previousInFocusChain())
                if (candidate(box, w))
                    return w;
            if (box->isWindow())
                break;
        }
        return nullptr;
    }

    // The keyboard stays with the nearest box from `from` up that is enabled
    // and shown, the nearest named one when there is one (assistive
    // technology says where the focus lands; a nameless box is said as
    // nothing), where a key pressed again does nothing.
    void holdNear(const QPointer<QWidget>& lost, QWidget* from)
    {
        QWidget* nearest = nullptr;
        QWidget* keeper = nullptr;
        for (QWidget* around = from; around; around = around->parentWidget()) {
            if (around->isEnabled() && around->isVisible()) {
                if (!nearest)
                    nearest = around;
                if (isNamedBox(around)) {
                    keeper = around;
                    break;
                }
            }
            if (around->isWindow())
                break;
        }
        if (!keeper)
            keeper = nearest;
        if (!keeper)
            return;
        keeper->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == keeper && lost)
            wait(lost, keeper, takesTabFocus(keeper));
    }

    void wait(const QPointer<QWidget>& lost, QWidget* holder, bool holderIsControl)
    {
        m_lost = lost;
        m_place = lost ? placeAround(lost) : nullptr;
        m_holder = holder;
        m_holderIsControl = holderIsControl;
    }

    void stopWaiting()
    {
        m_lost = nullptr;
        m_place = nullptr;
        m_holder = nullptr;
    }

    // `widget` shown or enabled: the control the keyboard was taken from, or
    // one of its place, takes it back while it still waits where it was left.
    void returned(QWidget* widget)
    {
        if (!m_lost || !m_holder)
            return;
        if (QApplication::focusWidget() != m_holder) {
            stopWaiting();
            return;
        }
        const bool stands = widget == m_lost || (m_place && m_place->isAncestorOf(widget));
        if (!stands || !widget->isVisible() || !widget->isEnabled() || !takesTabFocus(widget) ||
            widget->window() != m_holder->window())
            return;
        stopWaiting();
        widget->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> m_disabledFocus;
    QPointer<QWidget> m_lost;
    QPointer<QWidget> m_place;
    QPointer<QWidget> m_holder;
    bool m_holderIsControl = false;
};

QPointer<Keeper>& installedKeeper()
{
    static QPointer<Keeper> keeper;
    return keeper;
}

} // namespace

void FocusKeeper::install(QApplication& app)
{
    if (installedKeeper() && installedKeeper()->parent() == &app)
        return;
    installedKeeper() = new Keeper(app);
}

void FocusKeeper::keepPlace(QWidget* box)
{
    box->setProperty(keptPlaceKey, true);
}
