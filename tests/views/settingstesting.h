#pragma once

// A story open in a store on the stand-in host, for the story settings
// sheet's tests: "s1", shaped by the test before it opens, with the settings
// changes the host received read back as JSON bodies.

#include "developertools.h"
#include "hoststate.h"
#include "pendingtask.h"
#include "openedstory.h"
#include "storeharness.h"
#include "stories.h"

#include <QTest>

#include <functional>
#include <string>

namespace settingstesting {

inline const std::string settingsRoute = "/v1/stories/:id/settings";

using testsupport::finish;

using Shape = testsupport::OpenedStory::Shape;

struct Opened : testsupport::OpenedStory {
    DeveloperTools developer{h.settings()};

    // `probed`: the connection is probed first, as the app does at start;
    // without, it stays idle while the story opens.
    explicit Opened(const Shape& shape = {}, bool probed = true)
        : OpenedStory({.shape = shape, .probed = probed})
    {
    }
    // The bodies of the settings changes the host received, in order.
    QList<storyhost::Json> sent()
    {
        QList<storyhost::Json> bodies;
        for (const auto& request : h.host().requests("PATCH", settingsRoute))
            bodies.append(storyhost::Json::parse(request.body));
        return bodies;
    }
    void reveal()
    {
        for (int i = 0; i < 5; ++i)
            developer.registerTap(h.clock().now());
    }
};

} // namespace settingstesting
