#pragma once

// Shared set-up of the host client tests: a client aimed at a running stand-in
// host, on a virtual clock; a story seeded on the host; a failed operation.

#include "pendingtask.h"
#include "stories.h"
#include "storyclient.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QTcpServer>

namespace clienttesting {

inline HostEndpoint endpointOf(const testsupport::RunningHost& host)
{
    return *HostEndpoint::make(host.baseUrl());
}

inline StoryClient::Timing virtualTiming(VirtualClock& clock)
{
    StoryClient::Timing timing;
    timing.clock = &clock;
    return timing;
}

inline StoryClient clientFor(const testsupport::RunningHost& host, VirtualClock& clock,
                             const QString& key = QString::fromLatin1(storyhost::kTestAccessKey))
{
    return StoryClient(endpointOf(host), key, virtualTiming(clock));
}

// Seeds story `id` with `turns` turns on the host.
inline void seed(testsupport::RunningHost& host, const std::string& id, int turns)
{
    auto guard = host->lock();
    storyhost::seedStory(host->state(), id, turns);
}

// Runs a host operation to its end (for at most `ms`); the StoryClientError
// it threw, if any.
template <class T>
std::optional<StoryClientError> failure(QCoro::Task<T> task, int ms = QUILLMERE_TEST_PATIENCE_MS)
{
    return testsupport::failure<StoryClientError>(std::move(task), ms);
}

// The barrier before a claim that a client did NOT send a request (a retry
// past its pause, a third attempt): what is queued is handled, then a health
// probe of the test's own, sent after, is answered. A request the client had
// set off by then is in the host's log, so a count taken then fails when the
// unwanted request was merely late.
// Tests that count health probes take a library read instead.
enum class Later { health, library };
[[nodiscard]] inline bool laterRequestAnswered(const testsupport::RunningHost& host, Later what = Later::health)
{
    QCoreApplication::processEvents();
    const StoryClient client(endpointOf(host), QString::fromLatin1(storyhost::kTestAccessKey));
    testsupport::Pending<QByteArray> later(client.sendForBytes(
        what == Later::health ? client.healthProbeRequest() : client.get({QStringLiteral("stories")})));
    return later.waitUntilDone();
}

// A loopback port on which nothing listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace clienttesting
