#pragma once

// Where the keyboard goes when its screen takes the focused control away.
//
// Qt hands the focus of a hidden control to the next control of the whole
// window (out of the pane it was in, often), and leaves none at all when a
// box around the focused control is disabled; a screen reader then hears
// nothing, or something far off, and the reader's next key lands there.
// Once the kit is installed (Kit::install), across the whole application:
//
// - A focused control that is hidden (itself or a box around it) hands the
//   keyboard to its neighbour: the next control in Tab order that still
//   stands in the nearest box around it that holds one, else the one before
//   it there.
// - A focused control that is disabled (itself or a box around it) leaves
//   the keyboard with the nearest box around it that is still enabled and
//   named, where a key pressed again does nothing; Tab goes on from there.
// - When the control comes back (shown, enabled) while the keyboard is still
//   where it was left (and, on a control, the reader pressed nothing there),
//   it takes the keyboard back. A box marked as one place (`keepPlace`)
//   stands for all its controls: the first of them to come back takes it
//   ("Make portrait" giving way to "Drawing…", then to "New portrait").
//
// A window going away, a control deleted and focus moved by the screen
// itself are left alone.

class QApplication;
class QWidget;

namespace FocusKeeper {

// Starts following the focus in `app` (Kit::install calls it once).
void install(QApplication& app);

// The controls inside `box` are one place for the keyboard: a control of it
// taken away while focused is given back by the first of them to return.
void keepPlace(QWidget* box);

} // namespace FocusKeeper
