#pragma once

// The whole application on the stand-in host, as the program makes it: a
// signed-in reader (the host's test key in an in-memory secret store), the
// host as production, a virtual clock and a sandbox for settings and drafts.

#include "appservices.h"
#include "hoststate.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "rootview.h"
#include "stories.h"
#include "storystore.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace apptesting {

inline AppServices signedInServices(testsupport::RunningHost& host, VirtualClock& clock,
                                    const QTemporaryDir& sandbox)
{
    AppServices services;
    services.settings = std::make_unique<QSettings>(
        sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
    services.secrets = std::move(secrets);
    services.production = HostEndpoint::make(host.baseUrl());
    services.timing.clock = &clock;
    services.openUrl = immediateOpener([](const QUrl&) { return true; });
    services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
    return services;
}

// The whole app, signed in and shown, on a host holding story "s1" of two
// passages; `seed` adds to the host before the app starts, `adjust` changes
// its services.
struct RunningApp {
    testsupport::RunningHost host;
    VirtualClock clock;
    QTemporaryDir sandbox;
    std::unique_ptr<QuillmereApp> app;

    explicit RunningApp(const std::function<void(storyhost::Json& story, storyhost::HostState&)>& seed = {},
                        const std::function<void(AppServices&)>& adjust = {})
    {
        {
            auto guard = host->lock();
            storyhost::Json& story = storyhost::seedStory(host->state(), "s1", 2);
            if (seed)
                seed(story, host->state());
        }
        AppServices services = signedInServices(host, clock, sandbox);
        if (adjust)
            adjust(services);
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
        [this] { QTRY_VERIFY(app->store().connection().isReady()); }();
    }
    ~RunningApp() { app.reset(); }

    StoryStore& store() { return app->store(); }
    RootView* root() { return app->mainWindow()->findChild<RootView*>(); }
    ReaderView* openStory()
    {
        testsupport::finish(store().open(QStringLiteral("s1")));
        ReaderView* reader = nullptr;
        [&] { QTRY_VERIFY((reader = app->mainWindow()->findChild<ReaderView*>()) != nullptr); }();
        return reader;
    }
};

} // namespace apptesting

