#pragma once

// Keeps the second click of a double-click from landing on a control that the
// first click brought forth. A guarded button that appears, or becomes
// enabled again, after a mouse press ignores any press (with its release)
// that comes within the double-click interval of that press: so two quick
// clicks on "Roll" roll once, and the "Write the result" button the roll
// brings up does not take the second click. Presses are compared by the
// times the window system stamps on them, never by the wall clock.

class QAbstractButton;

namespace ClickGuard {

// Guards `button` for as long as it lives.
void guard(QAbstractButton* button);
// Whether a press stamped `pressedAt` would reach `button` now.
bool accepts(const QAbstractButton* button, quint64 pressedAt);

} // namespace ClickGuard
