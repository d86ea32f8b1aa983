#pragma once

// What one widget was asked to paint, with a barrier for tests that claim
// something was not drawn (again): everything asked for before the barrier's
// one pixel is painted with it or earlier.

#include <QEvent>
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

    // A barrier: asks for a paint of one pixel at the foot and waits for it.
    // Qt draws whatever else was asked for before with it or earlier, so
    // what has not been painted by then was not asked for.
    bool paintsPending()
    {
        const QRect marker = this->marker();
        m_watched->update(marker);
        return QTest::qWaitFor([&] { return painted.contains(marker); });
    }
    // The pixel the barrier asks for.
    QRect marker() const { return {0, m_watched->height() - 1, 1, 1}; }

    void clear()
    {
        painted = QRegion();
        paints = 0;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == m_watched && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }

private:
    QWidget* m_watched;
};

} // namespace testsupport
