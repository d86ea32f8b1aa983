#pragma once

// Key presses as the window system delivers them: to the focused widget,
// stamped with the time the reader pressed them (in milliseconds), so that
// code comparing presses by their stamps can be driven without a clock.
// QTest's own key clicks on a widget carry no stamp.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

// How QTest offers a key to the shortcuts before delivering it (Qt GUI's own).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace testsupport {

inline QString keyText(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        return {};
    }
}

// Presses and releases `key` on the widget that has the focus now, at `at`.
inline void stampedKey(Qt::Key key, quint64 at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the focus");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, keyText(key));
    press.setTimestamp(at);
    QApplication::sendEvent(target, &press);
    // The release goes to whatever has the focus once the press is handled,
    // as the window system delivers it.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, keyText(key));
    release.setTimestamp(at + 1);
    if (QWidget* now = QApplication::focusWidget())
        QApplication::sendEvent(now, &release);
    QCoreApplication::processEvents();
}

// A key that may be a window's shortcut, as the window system delivers it:
// offered to the shortcuts first, then to the focused widget, stamped `at`.
inline void stampedShortcut(Qt::Key key, quint64 at, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the focus");
    if (qt_sendShortcutOverrideEvent(target, ulong(at), key, modifiers, keyText(key), false, 1)) {
        QCoreApplication::processEvents();
        return;
    }
    stampedKey(key, at, modifiers);
}

} // namespace testsupport
