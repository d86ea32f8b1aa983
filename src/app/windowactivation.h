#pragma once

// Gives the keyboard to one of the application's windows now. Under X11 the
// request asks the window manager with no timestamp of its own: the toolkit
// would stamp it with the time of the last input it saw (the key that closed
// an alert, say), and a window manager that has since moved the focus itself
// (to the window under a closed alert) makes the server drop a request that
// old, leaving the keyboard on a window a sheet blocks. Elsewhere it is the
// toolkit's own activation.

class QWidget;

namespace WindowActivation {
void activate(QWidget* window);
}
