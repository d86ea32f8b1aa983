#pragma once

// What the application hands the story store: where settings and the access
// key live, where recovery copies go, which host counts as production and
// which one to start with, the transport's waits, how to make a client and
// how to play audio.

#include "hostendpoint.h"
#include "keychain.h"
#include "media/audiopiece.h"
#include "storyclient.h"
#include "storyclientapi.h"

#include <QSettings>
#include <QString>

#include <optional>

namespace Store {

struct Environment {
    // User defaults, in JsonSettings::format(): the pending move and the
    // draft identities. Must outlive the store.
    QSettings& defaults;
    // Where the access key is kept between launches. Must outlive the store.
    SecretStore& secrets;
    // The root of recovery copies; empty: the application-data folder's "QuillmereDrafts".
    QString draftFolder = {};
    // The host whose refusal of the key ends the session and whose key the
    // sign-in screen asks for.
    HostEndpoint production = HostEndpoint::production();
    // The host the store talks to; none: `production`.
    std::optional<HostEndpoint> endpoint = {};
    // The transport's waits; its clock is the store's clock.
    StoryClient::Timing timing = {};
    // Makes the client of an endpoint and key; none: the real host client on `timing`.
    StoryClientFactory clientFactory = {};
    // Makes the player of each piece read aloud; none: Qt Multimedia's, waiting on `timing`'s clock.
    AudioPieceFactory audioPieces = {};
};

} // namespace Store
