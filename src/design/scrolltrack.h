#pragma once

// The model of one scrolling area's drawn scrollbar: what the scroll area
// reports (content height, visible height, distance scrolled), whether the bar
// is shown and whether it is held, the thumb geometry, and the timing that
// shows the bar while the content moves and hides it 0.85 s after the last move.
// Time comes from an injectable Clock.

#include "clock.h"

#include <QObject>

#include <functional>
#include <limits>

class ScrollTrack final : public QObject {
    Q_OBJECT
public:
    struct Reading {
        qreal content = 0;
        qreal window = 0;
        qreal travelled = 0;
        bool operator==(const Reading&) const = default;
    };
    struct Thumb {
        qreal length = 0;
        qreal start = 0;
        bool operator==(const Thumb&) const = default;
    };
    static constexpr qint64 hideAfterMs = 850;

    explicit ScrollTrack(Clock& clock = Clock::system(), QObject* parent = nullptr);

    const Reading& reading() const { return m_reading; }
    bool isShowing() const { return m_showing; }
    bool isLive() const { return m_live; }
    // 0 at the top, 1 at the bottom.
    qreal progress() const;
    Thumb thumb(qreal length) const;
    // Whether there is more than 1 point to scroll.
    bool canScroll() const { return m_reading.content - m_reading.window > 1; }

    void report(const Reading& reading);
    void stir();
    void hold(bool live);
    void show();

    // Scrolls the bound area to a progress between 0 and 1; set by whoever binds it.
    std::function<void(qreal)> seek;
    // Whether a hide countdown is running.
    bool isCountingDown() const { return m_fade.isActive(); }

signals:
    void readingChanged();
    void showingChanged(bool showing);
    void liveChanged(bool live);

private:
    void countdown();
    void setShowing(bool showing);

    Clock& m_clock;
    Reading m_reading;
    bool m_showing = false;
    bool m_live = false;
    qint64 m_movedAt = std::numeric_limits<qint64>::min() / 2;
    ClockTimer m_fade;
};
