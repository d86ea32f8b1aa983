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
    return size.expandedTo(least);
}

void fitOnScreen(QWidget* window, QSize wanted)
{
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

} // namespace WindowSize
