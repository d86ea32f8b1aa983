#pragma once

// The kit's wheel rule, for the whole application: a control that changes a
// value (a slider, a picker, a spin field) takes the mouse wheel only while
// it has the keyboard focus. Otherwise the wheel goes on to whatever holds
// the control, so scrolling a page scrolls the page and never moves a value
// the pointer happens to cross. Scroll bars are no form controls and always
// take the wheel; the wheel never hands such a control the focus.

#include <QObject>

class QApplication;
class QWidget;

class FocusedWheel final : public QObject
{
    Q_OBJECT
public:
    // Installs the rule on `app` (Kit::install calls it); again does nothing.
    static void install(QApplication& app);
    // Whether the rule covers the widget.
    static bool isFormControl(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
