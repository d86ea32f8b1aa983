/*
 * Builds a StoryStore on a running host, a virtual clock, an in-memory secret store and a
 * temporary folder for settings and drafts. Both the constructor and restart() make the store from
 * environment(), which draws on the harness's own members, so the store goes before they do. A
 * restart replaces just the settings object and the store; host, clock, secrets and folder carry
 * over.
 */
#include "storeharness.h"

#include "jsonsettings.h"

#include <QFile>

namespace testsupport {

StoreHarness::StoreHarness() : StoreHarness(Options{}) {}

StoreHarness::StoreHarness(Options options) : m_options(std::move(options))
{
    // The key goes in before the store is made; with std::nullopt the secret store starts empty.
    if (m_options.savedKey)
        m_secrets.set(*m_options.savedKey, Keychain::accessKeyAccount());
    m_settings = std::make_unique<QSettings>(settingsPath(), settingsFormat());
    m_store = std::make_unique<StoryStore>(environment());
}

StoreHarness::~StoreHarness()
{
    m_store.reset();
}

HostEndpoint StoreHarness::hostEndpoint() const
{
    return *HostEndpoint::make(m_host.baseUrl());
}

HostEndpoint StoreHarness::production() const
{
    return m_options.hostIsProduction ? hostEndpoint()
                                      : *HostEndpoint::make(QUrl(QStringLiteral("https://stories.example.test/v1")));
}

QString StoreHarness::draftFolder() const
{
    return m_sandbox.filePath(QStringLiteral("drafts"));
}

QSettings::Format StoreHarness::settingsFormat() const
{
    return m_options.settingsFormat.value_or(JsonSettings::format());
}

QString StoreHarness::settingsPath() const
{
    return m_sandbox.filePath(QStringLiteral("defaults.json"));
}

StoryStore::Environment StoreHarness::environment()
{
    StoryClient::Timing timing;
    timing.clock = &m_clock;
    return StoryStore::Environment{.defaults = *m_settings,
                                   .secrets = m_secrets,
                                   .draftFolder = draftFolder(),
                                   .production = production(),
                                   .endpoint = hostEndpoint(),
                                   .timing = timing,
                                   .clientFactory = m_options.clientFactory,
                                   .audioPieces = m_options.audioPieces};
}

StoryStore& StoreHarness::restart()
{
    m_store.reset();
    // Pending changes must reach the file before the new QSettings reads it; the store went first
    // because it was built on the old settings object.
    m_settings->sync();
    m_settings = std::make_unique<QSettings>(settingsPath(), settingsFormat());
    m_store = std::make_unique<StoryStore>(environment());
    return *m_store;
}

QByteArray StoreHarness::settingsFileBytes()
{
    // Changes still in memory are written first; a file that cannot be opened gives empty bytes.
    m_settings->sync();
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
