#pragma once

// A story open in a store on the stand-in host, for the inspector's tests:
// "s1" with a memory document, or the demo story of the inspector.

#include "demoinspector.h"
#include "hoststate.h"
#include "pendingtask.h"
#include "openedstory.h"
#include "storeharness.h"
#include "stories.h"

#include <QTest>
#include <string>

namespace inspectortesting {

inline const std::string memoryRoute = "/v1/stories/:id/memory";
inline const std::string settingsRoute = "/v1/stories/:id/settings";
inline const std::string castRoute = "/v1/stories/:id/cast";

using testsupport::finish;

struct Opened : testsupport::OpenedStory {
    // "s1" holding `memory`, or the inspector's demo story when `demo`.
    explicit Opened(const QString& memory = QString(), bool demo = false)
        : OpenedStory(demo ? Options{.seed = [](storyhost::HostState& state) {
                                 storyhost::seedInspectorDemo(state);
                                 return std::string(storyhost::kInspectorDemoID);
                             }}
                           : Options{.shape = [memory](storyhost::HostState& state, storyhost::Json&) {
                                 state.memories["s1"] = memory.toStdString();
                             }})
    {
    }
    void setHostMemory(const QString& memory)
    {
        auto guard = h.host().lock();
        h.host().state().memories[id] = memory.toStdString();
    }
    qint64 hostRevision()
    {
        auto guard = h.host().lock();
        return storyhost::findStory(h.host().state(), id)->value("revision", 0LL);
    }
    void bumpHostRevision()
    {
        auto guard = h.host().lock();
        storyhost::Json& story = *storyhost::findStory(h.host().state(), id);
        story["revision"] = story.value("revision", 0LL) + 1;
    }
};

} // namespace inspectortesting
