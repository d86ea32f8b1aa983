/*
 * Turns a scroll area's readings into a thumb and a shown or hidden state. A move of more than
 * half a unit goes from report() to stir(), which notes the time, shows the bar and sees that one
 * countdown runs; countdown() hides the bar unless it is held.
 */
#include "scrolltrack.h"

#include <cmath>

ScrollTrack::ScrollTrack(Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock)
{
}

qreal ScrollTrack::progress() const
{
    const qreal range = m_reading.content - m_reading.window;
    // Negated so that a NaN range gives 0 too, as does content that fits its window.
    if (!(range > 0))
        return 0;
    return qBound<qreal>(0, m_reading.travelled / range, 1);
}

ScrollTrack::Thumb ScrollTrack::thumb(qreal length) const
{
    if (length <= 0 || m_reading.content <= 0)
        return {};
    // For a track of 200, a window of 100 and content of 1000, the share of 20 is raised to 30;
    // halfway down, the thumb starts at 85.
    const qreal thumbLength = qMin(qMax(m_reading.window * length / m_reading.content, qreal(30)), length);
    return {thumbLength, progress() * (length - thumbLength)};
}

void ScrollTrack::report(const Reading& reading)
{
    if (reading == m_reading)
        return;
    const qreal moved = std::abs(reading.travelled - m_reading.travelled);
    const bool resized = reading.content != m_reading.content || reading.window != m_reading.window;
    m_reading = reading;
    emit readingChanged();
    if (moved > 0.5)
        stir();
    else if (resized && !m_showing && reading.content - reading.window > 1)
        stir();
}

void ScrollTrack::stir()
{
    m_movedAt = m_clock.elapsedMs();
    if (!m_showing)
        setShowing(true);
    // A running countdown is never restarted: it reads the time of the last move afresh.
    if (!m_fade.isActive())
        countdown();
}

void ScrollTrack::countdown()
{
    const qint64 elapsed = m_clock.elapsedMs() - m_movedAt;
    if (elapsed < hideAfterMs) {
        // A move 300 ms into the wait leaves 300 ms to go when the first timer ends.
        m_fade = m_clock.after(hideAfterMs - elapsed, this, [this] { countdown(); });
        return;
    }
    m_fade = ClockTimer();
    if (!m_live)
        setShowing(false);
}

void ScrollTrack::hold(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged(live);
    if (live)
        show();
    else
        stir();
}

void ScrollTrack::show()
{
    if (!m_showing)
        setShowing(true);
}

void ScrollTrack::setShowing(bool showing)
{
    if (showing == m_showing)
        return;
    m_showing = showing;
    emit showingChanged(showing);
}
