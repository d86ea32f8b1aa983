/*
 * Schedules calls against real time or against time moved by hand. Both clocks return a ClockTimer
 * that shares a small state with the scheduled call: cancel() marks it, and the call looks at it
 * just before running. SystemClock leaves the waiting to Qt's event loop, while VirtualClock keeps
 * a queue sorted by due time that advance() works through.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QTimer>

void ClockTimer::cancel()
{
    if (m_state)
        m_state->cancelled = true;
}

bool ClockTimer::isActive() const
{
    // A timer that was never scheduled has no state and is not active.
    return m_state && !m_state->cancelled && !m_state->fired;
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::elapsedMs() const
{
    // Started by the first call, so values count from then and only differences between them mean
    // anything.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

ClockTimer SystemClock::after(qint64 delayMs, QObject* context, std::function<void()> fn)
{
    ClockTimer timer;
    timer.m_state = std::make_shared<ClockTimer::State>();
    // The lambda holds its own share of the state, so dropping the returned timer does not cancel
    // the call.
    auto state = timer.m_state;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, delayMs)), context,
                       [state, fn = std::move(fn)] {
                           if (state->cancelled || state->fired)
                               return;
                           // Set before `fn` runs, so isActive() is already false inside it.
                           state->fired = true;
                           fn();
                       });
    return timer;
}

VirtualClock::VirtualClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime VirtualClock::now() const
{
    return m_start.addMSecs(m_elapsed);
}

qint64 VirtualClock::elapsedMs() const
{
    return m_elapsed;
}

ClockTimer VirtualClock::after(qint64 delayMs, QObject* context, std::function<void()> fn)
{
    ClockTimer timer;
    timer.m_state = std::make_shared<ClockTimer::State>();
    // Calls due at the same moment keep the order they were scheduled in.
    m_queue.emplace(m_elapsed + std::max<qint64>(0, delayMs), Entry{context, std::move(fn), timer.m_state});
    return timer;
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_elapsed + std::max<qint64>(0, ms);
    while (!m_queue.empty() && m_queue.begin()->first <= target) {
        // Taken out before it runs, so `fn` may schedule more. The loop looks at the front again
        // each time: in advance(100) from 0, a call at 40 that asks for 50 more runs at 90 in the
        // same advance.
        auto node = m_queue.extract(m_queue.begin());
        m_elapsed = std::max(m_elapsed, node.key());
        Entry& entry = node.mapped();
        if (entry.state->cancelled || entry.state->fired || !entry.context)
            continue;
        entry.state->fired = true;
        entry.fn();
    }
    m_elapsed = target;
}

int VirtualClock::pending() const
{
    int count = 0;
    for (const auto& [due, entry] : m_queue) {
        // Cancelled calls stay queued until their time comes, so the queue's size would count too
        // many.
        if (!entry.state->cancelled && !entry.state->fired && entry.context)
            ++count;
    }
    return count;
}

bool VirtualClock::hasCallDueWithin(qint64 ms) const
{
    for (const auto& [due, entry] : m_queue) {
        // The queue is sorted by due time, so nothing later can qualify either. A call due exactly
        // at the limit counts.
        if (due > m_elapsed + ms)
            return false;
        if (!entry.state->cancelled && !entry.state->fired && entry.context)
            return true;
    }
    return false;
}
