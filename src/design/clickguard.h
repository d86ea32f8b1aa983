#pragma once

// Keeps a press from landing on a control the reader did not aim it at.
//
// The double-press guard. A guarded control that appears, becomes enabled,
// stops being busy, or takes the keyboard focus because of a key the reader
// pressed somewhere else (the focused control went away), ignores any press
// that comes within the double-click interval of the press that brought it
// about: mouse presses (with their releases) and the keys that activate a
// control (Space, Return, Enter, Select) alike. So two quick presses of
// "Roll" roll once, and the "Write the result" button the roll brings up does
// not take the second one. Presses are compared by the times the window
// system stamps on them, never by the wall clock; mouse presses with mouse
// presses, keys with keys.
//
// A guarded control is armed again each time it is activated: work that a
// press started and that ended within the double-click interval (a quick
// refusal, a fast host) is not started again by that press's second half.
// Keyboard shortcuts of a guarded action keep the same window: a shortcut
// pressed within the double-click interval of the key that last fired it
// does nothing.
//
// The busy state. A control busy with what it started keeps its focus and
// its place in the tab order but ignores every activation (mouse, keys,
// mnemonic) until it is idle again. A disabled widget would hand the focus on
// (see FocusKeeper for where it goes and how it comes back).
//
// Return and Enter. A guarded control that has the focus takes Return and
// Enter (without a modifier) as Space: they press it, under the same guard.
// So does any other push or tool button with the focus, once presses are
// logged (a dialog's push buttons press themselves on Return, as Qt has them).
//
// Every action of the kit (EmberButton, GlyphButton, SelectChip,
// ToggleSwitch) is guarded from birth.

#include <QtGlobal>

class QAbstractButton;
class QAction;

class QApplication;

namespace ClickGuard {

// Starts noting the time of every press in `app` (Kit::install calls it
// once). Until then no press arms a guarded control.
void logPresses(QApplication& app);

// Guards `button` for as long as it lives; guarding twice changes nothing.
void guard(QAbstractButton* button);
bool isGuarded(const QAbstractButton* button);
// Guards the keyboard shortcuts of `action` for as long as it lives.
void guard(QAction* action);
// Whether a mouse press stamped `pressedAt` would reach `button` now.
bool accepts(const QAbstractButton* button, quint64 pressedAt);
// Whether an activation key pressed at `pressedAt` would reach `button` now.
bool acceptsKey(const QAbstractButton* button, quint64 pressedAt);

// Marks `button` busy or idle (guarding it first). Idle again, it is guarded
// against the press that made it busy.
void setBusy(QAbstractButton* button, bool busy);
bool isBusy(const QAbstractButton* button);

} // namespace ClickGuard
