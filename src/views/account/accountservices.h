#pragma once

// What the account sheet needs from the application besides the story store:
// the production host it always talks to (whatever host the store uses for
// stories), the transport's waits and clock, how a link opens in the browser,
// how the update manifest is fetched and which build is running, when the
// application becomes active again, and how the player-memory editor is made.

#include "appupdate.h"
#include "common/linkopener.h"
#include "hostendpoint.h"
#include "storyclient.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class ActivationWatch;
class StoryClientApi;
class QWidget;

struct AccountServices {
    HostEndpoint production = HostEndpoint::production();
    // Its clock also paces the checkout confirmation.
    StoryClient::Timing timing = {};
    // Opens a link in the default browser; none: nothing opens (and the sheet says so).
    LinkOpener openUrl = {};
    // One fetch of the update manifest; none: one transfer on `timing`.
    AppUpdate::Fetch fetchManifest = {};
    qint64 runningBuild = 0;
    // The application's watch; none: the sheet never hears of it.
    QPointer<ActivationWatch> activation = {};
    // Makes the player-memory editor for a client (the store's, of production
    // and the current key) as the content of a dialog; none: the player-memory
    // editor itself.
    std::function<QWidget*(std::shared_ptr<StoryClientApi> client, QWidget* parent)> playerMemory = {};
};
