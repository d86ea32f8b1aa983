#pragma once

// Barriers before a claim that the app did NOT send a request, or did not act
// on an answer. A claim taken without one passes when the unwanted request was
// merely late.
//
// hostIdle() is the one to take: it waits until the app is idle towards the
// host (everything queued has run, every exchange the app began has finished,
// so the host has logged it and the app has handled its answer, and no call
// on the virtual clock is due within the claim's horizon), then sends a request
// of the test's own and sees it answered with the app still idle, so work a
// timer or a posted event set off meanwhile is waited for too.
//
// laterRequestAnswered() and laterHealthAnswered() serve where a request stays
// open on purpose (one the host is holding, a stream): what is queued is
// handled, then a request of the test's own leaves after anything the app had
// set off; whatever the app begins while that one is out is waited for too.

#include "clock.h"
#include "hostendpoint.h"
#include "httpexchange.h"
#include "patience.h"
#include "pendingtask.h"
#include "storyclient.h"
#include "storystore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testsupport {

namespace barrier {

// Handles events until `holds()` is true, for at most the tests' patience.
template <class Condition>
bool handleEventsUntil(const QDeadlineTimer& deadline, Condition holds)
{
    while (!holds()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Handles what is queued, sends the request `later` makes and waits for its
// answer, then for every exchange begun while it was out to finish (those
// open before it may stay open).
template <class Make>
bool answeredAndSettled(Make later)
{
    QCoreApplication::processEvents();
    const int open = HttpExchange::unfinishedOnThisThread();
    Pending pending(later());
    if (!pending.waitUntilDone())
        return false;
    return handleEventsUntil(QDeadlineTimer(QUILLMERE_TEST_PATIENCE_MS),
                             [open] { return HttpExchange::unfinishedOnThisThread() <= open; });
}

inline QCoro::Task<QByteArray> healthProbe(const HostEndpoint& host)
{
    const StoryClient client(host, QString());
    return client.sendForBytes(client.healthProbeRequest());
}

} // namespace barrier

// The app is idle towards the host, as above. `clock`: the virtual clock the
// app runs on, if any; `horizonMs`: how far ahead of it the claim reaches (a
// call due by then could still send what the claim says is not sent, so the
// barrier fails). The request of the test's own is a health probe of `host`.
[[nodiscard]] inline bool hostIdle(const HostEndpoint& host, const VirtualClock* clock = nullptr,
                                   qint64 horizonMs = 0)
{
    const QDeadlineTimer deadline(QUILLMERE_TEST_PATIENCE_MS);
    const auto noCallDue = [&] { return !clock || !clock->hasCallDueWithin(horizonMs); };
    for (;;) {
        QCoreApplication::processEvents();
        if (!barrier::handleEventsUntil(deadline, [] { return HttpExchange::unfinishedOnThisThread() == 0; }))
            return false;
        if (!noCallDue()) {
            qWarning("A call on the virtual clock falls due within %lld ms.", static_cast<long long>(horizonMs));
            return false;
        }
        const int begun = HttpExchange::begunOnThisThread();
        Pending<QByteArray> later(barrier::healthProbe(host));
        if (!later.waitUntilDone(int(std::max<qint64>(0, deadline.remainingTime()))))
            return false;
        if (HttpExchange::begunOnThisThread() == begun + 1 && HttpExchange::unfinishedOnThisThread() == 0
            && noCallDue())
            return true;
    }
}

[[nodiscard]] inline bool hostIdle(StoryStore& store, const VirtualClock* clock = nullptr, qint64 horizonMs = 0)
{
    return hostIdle(store.endpoint(), clock, horizonMs);
}

// The store reads the library after what is queued is handled.
[[nodiscard]] inline bool laterRequestAnswered(StoryStore& store)
{
    return barrier::answeredAndSettled([&store] { return store.refreshLibrary(); });
}

// The same where nobody is signed in, so that a library read would be refused
// and end the session the screen is showing: the host's health, asked with a
// client of the test's own.
[[nodiscard]] inline bool laterHealthAnswered(const HostEndpoint& host)
{
    return barrier::answeredAndSettled([&host] { return barrier::healthProbe(host); });
}

} // namespace testsupport
