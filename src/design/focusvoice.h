#pragma once

// A focused control whose name changes is heard saying its new name: a
// button that shows it is at work ("Roll" becoming "Rolling…", "Save"
// becoming "Saving…") keeps the keyboard, and a reader who pressed it hears
// what it says now, as a sighted reader sees it. Once the kit is installed
// (Kit::install) this holds for every control of the application, with no
// code of its own: each time the event loop comes round, the focused
// control's name is read again, and a new name (on the same
// control) is told through a status element of its window, which assistive
// technology follows. A control that takes the focus is told by the focus
// itself, and text and panes whose words change as they are written are not
// controls.

class QApplication;

namespace FocusVoice {

// Starts following the focused control in `app` (Kit::install calls it once).
void install(QApplication& app);

} // namespace FocusVoice
