#pragma once

// The client seam over the real host client: each operation is handed to a
// copy of the StoryClient, so the forwarder may go away while a request runs.

#include "storyclientapi.h"

// The seam over the real host client.
class StoryClientForwarder final : public StoryClientApi {
public:
    explicit StoryClientForwarder(StoryClient client) : m_client(std::move(client)) {}

    // A factory of forwarders whose clients wait on `timing`.
    static StoryClientFactory factory(StoryClient::Timing timing);

    const HostEndpoint& endpoint() const override { return m_client.endpoint(); }
    const QString& accessKey() const override { return m_client.accessKey(); }

    QCoro::Task<HostAPI::HealthResponse> health(CancelToken cancel) override;
    QCoro::Task<HostAPI::HealthResponse> awaitHealth(qint64 withinMs, CancelToken cancel) override;
    QCoro::Task<std::optional<SignIn::Account>> currentAccount(CancelToken cancel) override;
    QCoro::Task<> signOut(CancelToken cancel) override;
    QCoro::Task<SignIn::Session> redeemSignInLink(QString pasted, CancelToken cancel) override;
    QCoro::Task<QList<HostAPI::StorySummary>> stories(CancelToken cancel) override;
    QCoro::Task<QList<HostAPI::WorldTheme>> worldThemes(CancelToken cancel) override;
    QCoro::Task<HostAPI::ImageCapabilitiesResponse> imageCapabilities(CancelToken cancel) override;
    QCoro::Task<HostAPI::TurnPageResponse> storyPage(QString id, CancelToken cancel) override;
    QCoro::Task<HostAPI::TurnPageResponse> olderTurns(QString storyID, qint64 before, CancelToken cancel) override;

private:
    StoryClient m_client;
};
