#pragma once

// A StoryStore for tests, built the way the application builds it: on a
// running stand-in host (which counts as the production host unless a test
// says otherwise), a virtual clock, an in-memory secret store, a temporary
// draft folder and a temporary settings file in the app's format.
//
//     testsupport::StoreHarness harness;                 // signed in with the host's test key
//     testsupport::StoreHarness signedOut({.savedKey = std::nullopt});
//     Pending<bool> probe(harness.store().probe({.announced = true, .catchUp = true}));
//
// Store and view tests share it; a test may hand in its own client factory.

#include "clock.h"
#include "keychain.h"
#include "stories.h"
#include "storystore.h"
#include "testsupport.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace testsupport {

class StoreHarness {
public:
    struct Options {
        // The key in the secret store when the store is made; none: nobody signed in.
        std::optional<QString> savedKey = QString::fromLatin1(storyhost::kTestAccessKey);
        // Whether the stand-in host counts as the production host (else production is elsewhere).
        bool hostIsProduction = true;
        // Clients of the store; none: the real host client on the virtual clock.
        StoryClientFactory clientFactory = {};
        // Players of the pieces read aloud; none: Qt Multimedia's.
        AudioPieceFactory audioPieces = {};
        // The settings file's format; none: JsonSettings::format().
        std::optional<QSettings::Format> settingsFormat = std::nullopt;
    };

    StoreHarness();
    explicit StoreHarness(Options options);
    ~StoreHarness();
    StoreHarness(const StoreHarness&) = delete;
    StoreHarness& operator=(const StoreHarness&) = delete;

    storyhost::StoryHost& host() { return *m_host; }
    VirtualClock& clock() { return m_clock; }
    MemorySecretStore& secrets() { return m_secrets; }
    QSettings& settings() { return *m_settings; }
    StoryStore& store() { return *m_store; }

    // The stand-in host's endpoint, and the one the store counts as production.
    HostEndpoint hostEndpoint() const;
    HostEndpoint production() const;
    QString draftFolder() const;
    QString settingsPath() const;
    QSettings::Format settingsFormat() const;

    // The environment the store was made with, for one made differently.
    StoryStore::Environment environment();
    // Drops the store and makes a new one on the same settings file, secret
    // store and draft folder, as after a restart.
    StoryStore& restart();
    // The settings file as written so far.
    QByteArray settingsFileBytes();

private:
    Options m_options;
    RunningHost m_host;
    VirtualClock m_clock;
    MemorySecretStore m_secrets;
    QTemporaryDir m_sandbox;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<StoryStore> m_store;
};

} // namespace testsupport
