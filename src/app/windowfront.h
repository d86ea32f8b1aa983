#pragma once

// Brings a window to the reader, as a link from another launch asks: the
// window first, then its open sheets and alerts in the order they were shown,
// and the keyboard to the topmost of them. So a window-modal sheet or a
// question is never left hidden under the window it belongs to, with or
// without a window manager (one that keeps dialogs above their window, or
// none, where each raise stacks the raised window on top). A sheet or alert
// belongs to the window when it is modal and its parent chain leads there.
// When the sheet or alert that has the keyboard goes, the keyboard goes to
// the topmost of those left (or the window itself), rather than wherever
// the window manager falls back to: a window blocked by a sheet takes no
// keys or clicks, and a sheet left behind it could not be reached. For the
// same reason, when the window manager or the toolkit activates a window
// that a newer sheet or alert blocks, the keyboard goes on to the topmost.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class WindowFront final : public QObject {
    Q_OBJECT
public:
    // Notes every modal window the application shows from now on.
    explicit WindowFront(QObject* parent = nullptr);
    ~WindowFront() override;

    // What bringForward raises, bottom first: the window, then its visible
    // modal windows in the order they were shown.
    QList<QWidget*> stack(QWidget* window) const;
    // Unminimises the window (keeping it maximised or not), raises the stack
    // in order and activates its top.
    void bringForward(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After `hidden` went: the keyboard to the top of `window`'s stack.
    void passKeyboardOn(QWidget* hidden, QWidget* window);

    QList<QPointer<QWidget>> m_shown;
    // The application's window the toolkit activated last.
    QPointer<QWidget> m_lastActive;
};
