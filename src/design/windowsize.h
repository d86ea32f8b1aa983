#pragma once

// The size a top-level window opens at: the size it asks for, made no larger
// than the space its screen leaves free (panels and docks taken off), and no
// smaller than its own minimum. A window that would open past the screen's
// edge hides what lies there (a sidebar's foot, a composer) until the reader
// finds a way to move it.
//
//     WindowSize::fitOnScreen(window, QSize(1200, 820));

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowSize {

// `wanted`, bounded by `available`, then raised to `least`.
QSize within(QSize wanted, QSize least, QSize available);

// Resizes `window` to `wanted` as far as its screen's available area lets it,
// keeping the window's minimum size.
void fitOnScreen(QWidget* window, QSize wanted);

// The geometry (of the window's own area, without its frame) that puts a
// window of `geometry` with a frame of `frame` whole inside `available`:
// made smaller where the frame would not fit (never below `least`), then
// moved in past whichever edge it crosses. A window that fits keeps its place.
QRect frameInside(QRect geometry, QMargins frame, QSize least, QRect available);

// Once the window system has framed a shown window (its title bar is known):
// makes the whole frame fit its screen's available area, as frameInside.
// A window opened at the full height of the screen would otherwise run its
// title bar's height off the bottom.
void keepFrameOnScreen(QWidget* window);

// The geometry that centres a window of `size` with a frame of `frame` on
// the frame `over`, kept inside `available`.
QRect centredOn(QSize size, QMargins frame, QRect over, QRect available);

// Places `window` centred on `over`'s frame, inside the available area of
// `over`'s screen. Before the window is framed its frame is taken to be as
// `over`'s (the same window system frames both).
void centreOn(QWidget* window, const QWidget* over);

} // namespace WindowSize
