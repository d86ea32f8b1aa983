#pragma once

// What the application is built from: the one settings file every component
// keeps its values in, the secret store of the access key, the production
// host, the transport's waits, how links open in the browser, how the update
// manifest is fetched, the running build and the screens of the window.
// `standard()` gives the real ones; tests hand in a loopback host, an
// in-memory secret store, a virtual clock and a recording opener.

#include "appupdate.h"
#include "common/linkopener.h"
#include "hostendpoint.h"
#include "keychain.h"
#include "appscreens.h"
#include "storyclient.h"

#include <QSettings>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

struct AppServices {
    // In JsonSettings::format().
    std::unique_ptr<QSettings> settings = {};
    std::unique_ptr<SecretStore> secrets = {};
    // None: the host this build ships with. Set only by tests.
    std::optional<HostEndpoint> production = {};
    StoryClient::Timing timing = {};
    // None: the desktop's opener, watched for failure (BrowserOpener).
    LinkOpener openUrl = {};
    // None: one transfer on `timing`.
    AppUpdate::Fetch fetchManifest = {};
    qint64 runningBuild = 0;
    // Where recovery copies go; empty: the application-data folder's.
    QString draftFolder = {};
    // The folder of the bundled voice archetypes; empty: the application's resources.
    QString resources = {};
    // The window's screens, given the appearance setting the library's toggle changes.
    std::function<RootScreens(Appearance&, DeveloperTools&)> screens = [](Appearance& appearance,
                                                                          DeveloperTools& developer) {
        return appScreens(appearance, &developer);
    };

    // The settings file, the system keychain and this build's number.
    static AppServices standard();
};
