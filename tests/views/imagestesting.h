#pragma once

// A story open in a store on the stand-in host, for the image studio's and
// the visual bible's tests, with the picture maker ready or not, and helpers
// that build records from the host's JSON.

#include "demoimages.h"
#include "developertools.h"
#include "hoststate.h"
#include "laterrequest.h"
#include "pendingtask.h"
#include "openedstory.h"
#include "storeharness.h"
#include "stories.h"
#include "storyhost.h"
#include "wirecodec.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

namespace imagestesting {

using Json = nlohmann::ordered_json;

inline const std::string settingsRoute = "/v1/stories/:id/settings";
inline const std::string capabilitiesRoute = "/v1/image-capabilities";
inline const std::string jobsRoute = "/v1/stories/:id/image-jobs";
inline const std::string directorRoute = "/v1/stories/:id/visual-director";
inline const std::string bibleRoute = "/v1/stories/:id/characters/:characterId/visual-bible";
inline const std::string pictureRoute = "/v1/stories/:id/images/:imageId";

using testsupport::finish;

template <class T> T record(const Json& json)
{
    return JsonDecoder::quorlin().decode<T>(QByteArray::fromStdString(json.dump()));
}

// The last body sent on a route, as JSON.
inline Json lastBody(storyhost::StoryHost& host, const std::string& method, const std::string& route)
{
    const auto sent = host.requests(method, route);
    if (sent.empty())
        return Json();
    return Json::parse(sent.back().body, nullptr, false);
}

struct Opened : testsupport::OpenedStory {
    DeveloperTools developer{h.settings()};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    // "s1" with `turns` turns; the connection probed (ready) unless `probe` is false.
    explicit Opened(bool comfyReady = true, bool probe = true, int turns = 2)
        : OpenedStory({.turns = turns,
                       .shape = [comfyReady](storyhost::HostState& state,
                                             storyhost::Json&) { state.comfyReady = comfyReady; },
                       .probed = probe})
    {
        window->resize(640, 900);
    }
    storyhost::StoryHost& host() { return h.host(); }
    // Runs `change` on the host's state under its lock.
    template <class F> void onHost(F&& change)
    {
        auto guard = h.host().lock();
        change(h.host().state());
    }
    int count(const std::string& method, const std::string& route) { return h.host().count(method, route); }
};

// Compares two JSON values, showing the first when they differ.
#define QVERIFY_JSON(actual, expected)                                                                  \
    do {                                                                                               \
        const imagestesting::Json actualJson = (actual);                                               \
        const imagestesting::Json expectedJson = (expected);                                           \
        QVERIFY2(actualJson == expectedJson, actualJson.dump().c_str());                               \
    } while (false)

// Clicks a button as a reader would.
inline void click(QAbstractButton* button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace imagestesting
