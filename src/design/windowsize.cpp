/*
 * Fits top-level windows to the free area of their screen and centres one over another. The
 * arithmetic works on plain sizes and rectangles, while the functions taking a QWidget read the
 * live values, call it and apply the result. Sizes and geometries leave the frame out, so its
 * margins are added before comparing with the screen and taken off again afterwards. An unknown
 * screen yields an invalid size or rectangle, which lifts the bound.
 */
#include "windowsize.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowSize {

QSize within(QSize wanted, QSize least, QSize available)
{
    QSize size = wanted;
    if (available.isValid())
        size = size.boundedTo(available);
    // Raised last, so the minimum wins over the screen: wanted 1200x820, available 1000x700 and
    // least 1100x600 give 1100x700.
    return size.expandedTo(least);
}

void fitOnScreen(QWidget* window, QSize wanted)
{
    // Stays invalid when there is no screen, and within then applies no upper bound.
    QSize available;
    if (const QScreen* screen = window->screen()) {
        available = screen->availableGeometry().size();
        // The frame the window system draws around the window takes room too,
        // where it is known already.
        if (const QWindow* handle = window->windowHandle()) {
            const QMargins frame = handle->frameMargins();
            available -= QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        }
    }
    window->resize(within(wanted, window->minimumSizeHint().expandedTo(window->minimumSize()), available));
}

namespace {

QMargins frameOf(const QWidget* window)
{
    // There is no handle until the native window is created; the margins then count as zero.
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

QRect availableFor(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

// The frame's rectangle moved in past whichever edges of `available` it
// crosses; the top-left kept in when it is wider than the room.
QRect movedInside(QRect outer, QRect available)
{
    // Right and bottom go first so that left and top have the last word: in a room 1000 wide, a
    // frame 1100 wide at 200 moves to -100, then back to 0.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer;
}

} // namespace

QRect frameInside(QRect geometry, QMargins frame, QSize least, QRect available)
{
    if (!available.isValid())
        return geometry;
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // For a 30 pixel title bar and a screen 1080 high, a window 1080 high at y 0 shrinks to 1050.
    // Its frame then starts at -30 and moves to 0, which puts the window's own area at 30.
    const QSize size = within(geometry.size(), least, available.size() - frameSize);
    const QRect outer = movedInside(QRect(geometry.topLeft() - QPoint(frame.left(), frame.top()), size + frameSize),
                                    available);
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void keepFrameOnScreen(QWidget* window)
{
    const QRect available = availableFor(window);
    // A maximised or full-screen window is the window system's to place.
    if (!window || !available.isValid() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect fitted = frameInside(window->geometry(), frameOf(window),
                                     window->minimumSizeHint().expandedTo(window->minimumSize()), available);
    if (fitted.size() != window->size())
        window->resize(fitted.size());
    // The position counts the frame and the geometry does not, so the shift between two geometries
    // is added to the position.
    if (fitted.topLeft() != window->geometry().topLeft())
        window->move(window->pos() + (fitted.topLeft() - window->geometry().topLeft()));
}

QRect centredOn(QSize size, QMargins frame, QRect over, QRect available)
{
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect outer(QPoint(0, 0), size + frameSize);
    // The frame is centred, not the window's own area, which therefore sits lower by half a title
    // bar.
    outer.moveCenter(over.center());
    if (available.isValid())
        outer = movedInside(outer, available);
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void centreOn(QWidget* window, const QWidget* over)
{
    if (!window || !over)
        return;
    QMargins frame = frameOf(window);
    if (frame.isNull())
        frame = frameOf(over);
    const QRect placed = centredOn(window->size(), frame, over->frameGeometry(), availableFor(over));
    // A window's position is its frame's.
    window->move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace WindowSize
