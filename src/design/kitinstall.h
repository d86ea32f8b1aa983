#pragma once

// Puts the control kit in charge of the running application, once, before
// the first window shows: the kit's style and the tokens' palette (and the
// watch for the platform's scheme changes and for message boxes to dress),
// the one focus ring that follows the keyboard focus, where the keyboard
// goes when its screen takes the focused control away, the focused control
// kept in view in the panes that scroll it, the press log the
// double-press guard reads, the wheel rule for form controls, the rule that
// a focused text field keeps its own editing keys, and what assistive
// technology is offered for the kit's own buttons and long-text editors
// (their actions, their text). Every
// application-wide hook of the kit is set here and nowhere else; a program
// that never calls it gets Qt's stock look and behaviour.

class QApplication;

namespace Kit {

// Installs the kit on `app`; again does nothing.
void install(QApplication& app);

} // namespace Kit
