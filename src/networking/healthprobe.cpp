#include "clockpause.h"
#include "healthresponse.h"
#include "storyclient.h"

// The health probe never presents the access key; waiting for health repeats
// it until the host answers, a failure shows that waiting is pointless, or the
// allowance runs out.

namespace {

const qint64 kProbePauseMs = 250;

// Failures that may pass if waited out: no connection, or the host too slow,
// too busy or briefly broken.
bool worthWaitingOut(const StoryClientError& error)
{
    switch (error.kind()) {
    case StoryClientError::Kind::unreachable:
        return true;
    case StoryClientError::Kind::host:
        return error.status() == 408 || error.status() == 429 ||
               (error.status() >= 500 && error.status() <= 599);
    case StoryClientError::Kind::unreadable:
    case StoryClientError::Kind::interrupted:
        return false;
    }
    return false;
}

} // namespace

HostRequest StoryClient::healthProbeRequest() const
{
    return get({QStringLiteral("health")}, false);
}

QCoro::Task<HostAPI::HealthResponse> StoryClient::awaitHealth(qint64 withinMs, CancelToken cancel) const
{
    const StoryClient self = *this;
    Clock& clock = *self.timing().clock;
    // Fixed before the first probe; a probe under way always runs to its end.
    const qint64 deadline = clock.elapsedMs() + withinMs;
    StoryClientError last = StoryClientError::unreachable(QStringLiteral("not started"));
    for (;;) {
        if (cancel.isCancelled())
            throw last;
        try {
            co_return co_await self.send<HostAPI::HealthResponse>(self.healthProbeRequest(), cancel);
        } catch (const StoryClientError& error) {
            if (!worthWaitingOut(error))
                throw;
            last = error;
        }
        if (clock.elapsedMs() >= deadline)
            throw last;
        // A pause cut short by cancelling is noticed at the next attempt.
        co_await pauseFor(clock, kProbePauseMs, cancel);
    }
}
