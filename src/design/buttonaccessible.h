#pragma once

// What assistive technology is offered for a button that is drawn here rather
// than by Qt (a plain QAbstractButton below: the kit's switches, disclosures
// and buttons, and the screens' own). Its actions ("Press", and "Toggle" on
// a checkable one) run the button's click, as a mouse click or Space does,
// so its owner hears of it and decides; Qt's own "Toggle" flips the checked
// state and tells nobody. A disabled button, or one busy with what it
// started (ClickGuard), does nothing.

class ButtonAccessible {
public:
    // Offers it for every such button from now on; again does nothing.
    static void install();
};
