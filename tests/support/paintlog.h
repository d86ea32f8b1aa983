#pragma once

// What one widget was asked to paint, and how often it was moved (to another
// place) or resized, with a barrier for tests that claim something was not
// drawn (again): everything asked for before the barrier's one pixel is
// painted with it or earlier.

#include <QEvent>
#include <QMoveEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

namespace testsupport {

class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* watched) : m_watched(watched) { watched->installEventFilter(this); }
    QRegion painted;
    int paints = 0;
    int moves = 0;
    int resizes = 0;

    // A barrier: asks for a paint of the pixel at `at` (in view; by default
    // the foot's first) and waits for it. Qt draws whatever else was asked
    // for before with it or earlier, so what has not been painted by then
    // was not asked for.
    bool paintsPending() { return paintsPending(marker().topLeft()); }
    bool paintsPending(QPoint at)
    {
        const QRect pixel(at, QSize(1, 1));
        m_watched->update(pixel);
        return QTest::qWaitFor([&] { return painted.contains(pixel); });
    }
    // The pixel the barrier asks for by default.
    QRect marker() const { return {0, m_watched->height() - 1, 1, 1}; }

    void clear()
    {
        painted = QRegion();
        paints = 0;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != m_watched)
            return false;
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        } else if (event->type() == QEvent::Move && static_cast<QMoveEvent*>(event)->oldPos() != m_watched->pos()) {
            ++moves;
        } else if (event->type() == QEvent::Resize) {
            ++resizes;
        }
        return false;
    }

private:
    QWidget* m_watched;
};

} // namespace testsupport
