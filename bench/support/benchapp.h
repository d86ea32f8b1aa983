#pragma once

// What the whole-app benchmarks share: the services of an app signed in to
// the stand-in host at `baseUrl`, keeping its settings and drafts in
// `sandbox`, running a build newer than any the host offers.

#include "appservices.h"
#include "common/linkopener.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "stories.h"

#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

#include <memory>
#include <string>

namespace benchapp {

// Runs the event loop itself (blocking between events, as the app's own does;
// screens let go meanwhile are deleted as in the app) until `done` holds,
// looked at every `pollMs`. A short poll is kept precise, so a figure taken
// when `done` turns true is not late by the timer's slack.
template <class Done>
bool runUntil(Done done, int timeoutMs = 60'000, int pollMs = 200)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(pollMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(pollMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs the event loop for `ms` of wall time.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline AppServices signedInServices(const QDir& sandbox, const std::string& baseUrl)
{
    AppServices services;
    services.settings =
        std::make_unique<QSettings>(sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
    services.secrets = std::move(secrets);
    services.production = HostEndpoint::make(QUrl(QString::fromStdString(baseUrl)));
    services.openUrl = immediateOpener([](const QUrl&) { return true; });
    services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
    // The newest build: the host offers no update, so no alert takes the
    // keyboard or draws over what is measured.
    services.runningBuild = 1'000'000;
    return services;
}

} // namespace benchapp
