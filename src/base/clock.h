#pragma once

// The one source of time for everything time-based (retries, waits, polls, undo
// windows, countdowns). Production code uses Clock::system(); tests inject a
// VirtualClock and move time forward by hand, so nothing sleeps for real.

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

// A scheduled call; cancelling it (or dropping every copy's interest) is safe at any time.
class ClockTimer {
public:
    ClockTimer() = default;
    void cancel();
    bool isActive() const;

private:
    friend class SystemClock;
    friend class VirtualClock;
    struct State {
        bool cancelled = false;
        bool fired = false;
    };
    std::shared_ptr<State> m_state;
};

class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // The process-wide real clock.
    static Clock& system();

    // Wall-clock time, for dates shown or stored.
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for measuring intervals.
    virtual qint64 elapsedMs() const = 0;
    // Calls `fn` on `context`'s thread after `delayMs` (at once when not positive, but
    // never re-entrantly), unless the timer is cancelled or `context` is destroyed first.
    virtual ClockTimer after(qint64 delayMs, QObject* context, std::function<void()> fn) = 0;

    // Expires when this clock is destroyed. Work that may outlive the clock it
    // was timed by (a request still in flight when its owner is gone) holds
    // this and stops reading the clock once it has expired.
    std::weak_ptr<const void> lifetime() const { return m_alive; }

private:
    std::shared_ptr<const void> m_alive = std::make_shared<char>();
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 elapsedMs() const override;
    ClockTimer after(qint64 delayMs, QObject* context, std::function<void()> fn) override;
};

// Time stands still until `advance` moves it; due calls run in time order.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'497'600'000, Qt::UTC));

    QDateTime now() const override;
    qint64 elapsedMs() const override;
    ClockTimer after(qint64 delayMs, QObject* context, std::function<void()> fn) override;

    // Moves time forward by `ms`, running every call that falls due on the way.
    void advance(qint64 ms);
    // Calls scheduled and not yet run or cancelled.
    int pending() const;
    // Whether such a call falls due within `ms` from now.
    bool hasCallDueWithin(qint64 ms) const;

private:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> fn;
        std::shared_ptr<ClockTimer::State> state;
    };
    QDateTime m_start;
    qint64 m_elapsed = 0;
    std::multimap<qint64, Entry> m_queue;
};
