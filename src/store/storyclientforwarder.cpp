#include "storyclientforwarder.h"

namespace {

QCoro::Task<HostAPI::HealthResponse> sendHealth(StoryClient client, CancelToken cancel)
{
    co_return co_await client.send<HostAPI::HealthResponse>(client.healthProbeRequest(), std::move(cancel));
}

QCoro::Task<QList<HostAPI::StorySummary>> sendStories(StoryClient client, CancelToken cancel)
{
    HostRequest request = client.get(QStringList{QStringLiteral("stories")}, true, QList<QueryItem>());
    const auto answer = co_await client.send<HostAPI::StoriesResponse>(std::move(request), std::move(cancel));
    co_return answer.stories;
}

QCoro::Task<QList<HostAPI::WorldTheme>> sendWorldThemes(StoryClient client, CancelToken cancel)
{
    HostRequest request = client.get(QStringList{QStringLiteral("world-themes")}, true, QList<QueryItem>());
    const auto answer = co_await client.send<HostAPI::WorldThemesResponse>(std::move(request), std::move(cancel));
    co_return answer.themes;
}

QCoro::Task<HostAPI::ImageCapabilitiesResponse> sendImageCapabilities(StoryClient client, CancelToken cancel)
{
    HostRequest request = client.get(QStringList{QStringLiteral("image-capabilities")}, true, QList<QueryItem>());
    co_return co_await client.send<HostAPI::ImageCapabilitiesResponse>(std::move(request), std::move(cancel));
}

} // namespace

StoryClientFactory StoryClientForwarder::factory(StoryClient::Timing timing)
{
    return [timing](const HostEndpoint& endpoint, const QString& accessKey) -> std::shared_ptr<StoryClientApi> {
        return std::make_shared<StoryClientForwarder>(StoryClient(endpoint, accessKey, timing));
    };
}

QCoro::Task<HostAPI::HealthResponse> StoryClientForwarder::health(CancelToken cancel)
{
    return sendHealth(m_client, std::move(cancel));
}

QCoro::Task<HostAPI::HealthResponse> StoryClientForwarder::awaitHealth(qint64 withinMs, CancelToken cancel)
{
    return m_client.awaitHealth(withinMs, std::move(cancel));
}

QCoro::Task<std::optional<SignIn::Account>> StoryClientForwarder::currentAccount(CancelToken cancel)
{
    return m_client.currentAccount(std::move(cancel));
}

QCoro::Task<> StoryClientForwarder::signOut(CancelToken cancel)
{
    return m_client.signOut(std::move(cancel));
}

QCoro::Task<SignIn::Session> StoryClientForwarder::redeemSignInLink(QString pasted, CancelToken cancel)
{
    return m_client.redeemSignInLink(std::move(pasted), std::move(cancel));
}

QCoro::Task<QList<HostAPI::StorySummary>> StoryClientForwarder::stories(CancelToken cancel)
{
    return sendStories(m_client, std::move(cancel));
}

QCoro::Task<QList<HostAPI::WorldTheme>> StoryClientForwarder::worldThemes(CancelToken cancel)
{
    return sendWorldThemes(m_client, std::move(cancel));
}

QCoro::Task<HostAPI::ImageCapabilitiesResponse> StoryClientForwarder::imageCapabilities(CancelToken cancel)
{
    return sendImageCapabilities(m_client, std::move(cancel));
}

QCoro::Task<HostAPI::TurnPageResponse> StoryClientForwarder::storyPage(QString id, CancelToken cancel)
{
    return m_client.storyPage(std::move(id), std::move(cancel));
}

QCoro::Task<HostAPI::TurnPageResponse> StoryClientForwarder::olderTurns(QString storyID, qint64 before,
                                                                        CancelToken cancel)
{
    return m_client.olderTurns(std::move(storyID), before, std::move(cancel));
}
