#pragma once

// Shared set-up of the host client tests: a client aimed at a running stand-in
// host, on a virtual clock.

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
