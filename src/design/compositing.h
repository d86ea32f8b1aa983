#pragma once

// Whether the window system blends a window's clear pixels with what lies
// beneath it. A popup with rounded corners needs a window that is clear
// outside them; where nothing composites the windows (an X server without a
// compositing manager, a virtual screen), the clear pixels show black, so
// the kit's popups are drawn square there instead.
//
// Wayland always composites; under X11 a compositing manager owns the
// screen's "_NET_WM_CM_S<n>" selection; any other platform (offscreen,
// minimal, a framebuffer) is taken not to, the safe side.

#include <QString>

#include <optional>

class QWidget;

namespace Compositing {

// Asks the window system now.
bool clearWindowsShow();

// The answer a platform of this name gives when asked, for platforms that
// need no question to the server: true for Wayland, false for the rest;
// nullopt for X11, which must be asked.
std::optional<bool> knownFor(const QString& platformName);

// Tests put the answer in place (nullopt asks the window system again).
void setOverride(std::optional<bool> clear);

// Makes `popup` (not yet on screen) clear outside its rounded shape where the
// window system composites, and opaque otherwise; says which.
bool dressRounded(QWidget* popup);

// Whether `popup` was made clear by dressRounded: its ground may be rounded.
bool isRounded(const QWidget* popup);

} // namespace Compositing
