#pragma once

// A story seeded on the stand-in host and opened through the store's own
// public operations, as the app does for a reader: the connection probed
// (unless a test wants it idle), the story opened by its id, and the host's
// request log cleared, so that a test counts only what it does itself. View
// tests start from it rather than writing the store's state.
//
//     testsupport::OpenedStory o;                          // "s1" with two passages
//     testsupport::OpenedStory o({.shape = [](storyhost::HostState& host, storyhost::Json& story) {
//         story["settings"]["quality"] = "immersive";
//     }});
//     StorySettingsSections sections(o.store(), &developer, o.story());

#include "hoststate.h"
#include "pendingtask.h"
#include "storeharness.h"
#include "stories.h"

#include <functional>
#include <string>

namespace testsupport {

// How the story is made and opened (outside the harness, so it can be a default argument).
struct OpenedStoryOptions {
    using Shape = std::function<void(storyhost::HostState&, storyhost::Json& story)>;
    int turns = 2;
    // Changes the host's state and the seeded story before it opens.
    Shape shape = {};
    // Seeds the host instead of the plain story and names the story to open.
    std::function<std::string(storyhost::HostState&)> seed = {};
    // False: the connection is never probed and stays idle.
    bool probed = true;
    // How the store is made (its clients, audio players, saved key).
    StoreHarness::Options harness = {};
};

struct OpenedStory {
    using Options = OpenedStoryOptions;
    using Shape = OpenedStoryOptions::Shape;

    StoreHarness h;
    // The opened story's id on the host.
    std::string id = "s1";

    explicit OpenedStory(Options options = {}) : h(std::move(options.harness))
    {
        {
            auto guard = h.host().lock();
            if (options.seed) {
                id = options.seed(h.host().state());
            } else {
                storyhost::Json& story = storyhost::seedStory(h.host().state(), id, options.turns);
                if (options.shape)
                    options.shape(h.host().state(), story);
            }
        }
        if (options.probed)
            finish(store().probe({.announced = true, .catchUp = true}));
        finish(store().open(QString::fromStdString(id)));
        if (!store().story())
            qFatal("The story did not open.");
        h.host().clearRequests();
    }

    StoryStore& store() { return h.store(); }
    const Domain::Story& story() { return *store().story(); }
};

} // namespace testsupport
