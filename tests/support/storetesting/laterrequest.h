#pragma once

// The barrier before a claim that the app did NOT send a request: what is
// queued is handled, then the store reads the library, a request that leaves
// after anything the app had already set off. Once the host has answered it,
// a request the app was going to send is in the host's log, so a count taken
// then fails when the unwanted request was merely late.

#include "hostendpoint.h"
#include "pendingtask.h"
#include "storyclient.h"
#include "storystore.h"

#include <QCoreApplication>

namespace testsupport {

[[nodiscard]] inline bool laterRequestAnswered(StoryStore& store)
{
    QCoreApplication::processEvents();
    Pending<void> later(store.refreshLibrary());
    return later.waitUntilDone();
}

// The same barrier where nobody is signed in, so that a library read would be
// refused and end the session the screen is showing: the host's health, asked
// with a client of the test's own, leaves after anything the app had set off.
[[nodiscard]] inline bool laterHealthAnswered(const HostEndpoint& host)
{
    QCoreApplication::processEvents();
    const StoryClient client(host, QString());
    Pending<QByteArray> later(client.sendForBytes(client.healthProbeRequest()));
    return later.waitUntilDone();
}

} // namespace testsupport
