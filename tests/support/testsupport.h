#pragma once

// Small helpers shared by the test executables.

#include "storyhost.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace testsupport {

// A stand-in story host started on a free loopback port for one test case.
class RunningHost {
public:
    RunningHost();
    storyhost::StoryHost& operator*() { return *m_host; }
    storyhost::StoryHost* operator->() { return m_host.get(); }
    QUrl baseUrl() const;  // http://127.0.0.1:PORT/v1

private:
    std::unique_ptr<storyhost::StoryHost> m_host;
};

// Blocking HTTP GET through Qt's network stack, for checks outside the client.
struct Fetched {
    int status = 0;
    QByteArray body;
};
Fetched httpGet(const QUrl& url);

} // namespace testsupport
