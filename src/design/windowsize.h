#pragma once

// The size a top-level window opens at: the size it asks for, made no larger
// than the space its screen leaves free (panels and docks taken off), and no
// smaller than its own minimum. A window that would open past the screen's
// edge hides what lies there (a sidebar's foot, a composer) until the reader
// finds a way to move it.
//
//     WindowSize::fitOnScreen(window, QSize(1200, 820));

#include <QSize>

class QWidget;

namespace WindowSize {

// `wanted`, bounded by `available`, then raised to `least`.
QSize within(QSize wanted, QSize least, QSize available);

// Resizes `window` to `wanted` as far as its screen's available area lets it,
// keeping the window's minimum size.
void fitOnScreen(QWidget* window, QSize wanted);

} // namespace WindowSize
