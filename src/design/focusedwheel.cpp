#include "focusedwheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

void FocusedWheel::install(QApplication& app)
{
    static QPointer<FocusedWheel> installed;
    if (installed)
        return;
    installed = new FocusedWheel(&app);
    app.installEventFilter(installed);
    // Controls already made get their focus policy here; later ones when polished.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (isFormControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool FocusedWheel::isFormControl(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

bool FocusedWheel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!isFormControl(widget))
        return false;
    if (type == QEvent::Polish) {
        // A wheel turned over a picker must not hand it the focus first.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    const QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == widget || widget->isAncestorOf(focused)))
        return false;
    // Not this control's: ignored, the application hands it to the parent.
    event->ignore();
    return true;
}
