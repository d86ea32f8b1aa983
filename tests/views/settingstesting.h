#pragma once

// A story open in a store on the stand-in host, for the story settings
// sheet's tests: "s1", shaped by the test before it opens, with the settings
// changes the host received read back as JSON bodies.

#include "developertools.h"
#include "hoststate.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "stories.h"

#include <QTest>

#include <functional>
#include <string>

namespace settingstesting {

inline const std::string settingsRoute = "/v1/stories/:id/settings";

using testsupport::finish;

using Shape = std::function<void(storyhost::HostState&, storyhost::Json& story)>;

struct Opened {
    testsupport::StoreHarness h;
    DeveloperTools developer{h.settings()};

    explicit Opened(const Shape& shape = {})
    {
        {
            auto guard = h.host().lock();
            storyhost::Json& story = storyhost::seedStory(h.host().state(), "s1", 2);
            if (shape)
                shape(h.host().state(), story);
        }
        finish(store().probe({.announced = true, .catchUp = true}));
        finish(store().open(QStringLiteral("s1")));
        if (!store().story())
            qFatal("The story did not open.");
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    const Domain::Story& story() { return *store().story(); }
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
