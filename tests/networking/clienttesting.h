#pragma once

// Shared set-up of the host client tests: a client aimed at a running stand-in
// host, on a virtual clock; a story seeded on the host; a failed operation.

#include "pendingtask.h"
#include "stories.h"
#include "storyclient.h"
#include "testsupport.h"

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
