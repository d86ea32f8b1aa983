/*
 * Answers the store's host operations by passing them on to the StoryClient held in m_client. The
 * factory wraps a new client for an endpoint and key, and its caller sees only a StoryClientApi. A
 * call then moves its arguments and cancel token into the client's operation and returns that
 * operation's task as it is, so results and failures reach the awaiting caller unchanged. Health
 * differs: its request is built and sent by a small coroutine here. Nothing is validated, retried
 * or cached at this level.
 */
#include "storyclientforwarder.h"

namespace {

// The client comes by value because a coroutine keeps its parameters in its own frame: this copy
// lives across the co_await even when the forwarder that began the request is gone. A reference
// could dangle there.
QCoro::Task<HostAPI::HealthResponse> sendHealth(StoryClient client, CancelToken cancel)
{
    co_return co_await client.send<HostAPI::HealthResponse>(client.healthProbeRequest(), std::move(cancel));
}

} // namespace

// Captures timing by value, since the returned function outlives this call. Each run of that
// function makes a separate client: two calls for the same endpoint and key give two clients, not
// a shared one.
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

// withinMs goes on as given; the waiting is the client's, not a loop around health() here.
QCoro::Task<HostAPI::HealthResponse> StoryClientForwarder::awaitHealth(qint64 withinMs, CancelToken cancel)
{
    return m_client.awaitHealth(withinMs, std::move(cancel));
}

// An empty optional is passed on as an answer, distinct from a failure, so the caller has to
// handle both.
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

QCoro::Task<SignIn::Sent> StoryClientForwarder::requestSignInLink(QString email, CancelToken cancel)
{
    return m_client.requestSignInLink(std::move(email), std::move(cancel));
}

QCoro::Task<SignIn::Session> StoryClientForwarder::redeemSignInCode(QString email, QString code, CancelToken cancel)
{
    return m_client.redeemSignInCode(std::move(email), std::move(code), std::move(cancel));
}

QCoro::Task<AccountBilling::Status> StoryClientForwarder::account(CancelToken cancel)
{
    return m_client.account(std::move(cancel));
}

QCoro::Task<AccountBilling::Plans> StoryClientForwarder::plans(CancelToken cancel)
{
    return m_client.plans(std::move(cancel));
}

QCoro::Task<QUrl> StoryClientForwarder::checkout(QString planID, CancelToken cancel)
{
    return m_client.checkout(std::move(planID), std::move(cancel));
}

QCoro::Task<QUrl> StoryClientForwarder::billingPortal(CancelToken cancel)
{
    return m_client.billingPortal(std::move(cancel));
}

QCoro::Task<HostAPI::PlayerMemoryRecord> StoryClientForwarder::playerMemory(CancelToken cancel)
{
    return m_client.playerMemory(std::move(cancel));
}

QCoro::Task<HostAPI::PlayerMemoryRecord> StoryClientForwarder::savePlayerMemory(HostAPI::PlayerMemoryRecord record,
                                                                                bool clear, CancelToken cancel)
{
    return m_client.savePlayerMemory(std::move(record), clear, std::move(cancel));
}

QCoro::Task<QList<HostAPI::StorySummary>> StoryClientForwarder::stories(CancelToken cancel)
{
    return m_client.stories(std::move(cancel));
}

QCoro::Task<QList<HostAPI::WorldTheme>> StoryClientForwarder::worldThemes(CancelToken cancel)
{
    return m_client.worldThemes(std::move(cancel));
}

QCoro::Task<HostAPI::ImageCapabilitiesResponse> StoryClientForwarder::imageCapabilities(CancelToken cancel)
{
    return m_client.imageCapabilities(std::move(cancel));
}

// Text first, then voice; voicePreview takes them the other way round. Both are QString, so a swap
// still compiles and would pass the voice's ID as the words to speak.
QCoro::Task<QByteArray> StoryClientForwarder::speak(QString text, QString voiceID, CancelToken cancel)
{
    return m_client.speak(std::move(text), std::move(voiceID), std::move(cancel));
}

QCoro::Task<QByteArray> StoryClientForwarder::voicePreview(QString voiceID, QString text, CancelToken cancel)
{
    return m_client.voicePreview(std::move(voiceID), std::move(text), std::move(cancel));
}

QCoro::Task<HostAPI::VoicesResponse> StoryClientForwarder::voices(CancelToken cancel)
{
    return m_client.voices(std::move(cancel));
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

// ---- Passages and passage edits -------------------------------------------------

QCoro::Task<StoryClient::FrameStream> StoryClientForwarder::streamTurn(QString storyID, HostAPI::TurnRequest request,
                                                                       CancelToken cancel)
{
    return m_client.streamTurn(std::move(storyID), std::move(request), std::move(cancel));
}

// The task yields a stream, not a finished passage: once it is awaited, the caller still has to
// read the frames, as StoryStore::follow does batch by batch.
QCoro::Task<StoryClient::FrameStream> StoryClientForwarder::streamRetry(QString storyID,
                                                                        HostAPI::RetryRequest request,
                                                                        CancelToken cancel)
{
    return m_client.streamRetry(std::move(storyID), std::move(request), std::move(cancel));
}

// Optional both ways: an empty after is passed on rather than replaced by a default, and an empty
// result reaches the caller as an answer without a stream to read.
QCoro::Task<std::optional<StoryClient::LivePassage>> StoryClientForwarder::liveStream(QString storyID,
                                                                                      std::optional<qint64> after,
                                                                                      CancelToken cancel)
{
    return m_client.liveStream(std::move(storyID), after, std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::erase(QString storyID, qint64 expectedRevision, QString turnID,
                                                       CancelToken cancel)
{
    return m_client.erase(std::move(storyID), expectedRevision, std::move(turnID), std::move(cancel));
}

QCoro::Task<Domain::Story> StoryClientForwarder::selectVariant(QString storyID, QString variantID, CancelToken cancel)
{
    return m_client.selectVariant(std::move(storyID), std::move(variantID), std::move(cancel));
}

// Three QStrings in a row: story, version, prose. StoryStore::rewrite trims the text and turns
// away an empty one first, so "  Rain.  " arrives here as "Rain."; text from another caller goes
// on untrimmed.
QCoro::Task<Domain::Story> StoryClientForwarder::editVariant(QString storyID, QString variantID, QString text,
                                                             CancelToken cancel)
{
    return m_client.editVariant(std::move(storyID), std::move(variantID), std::move(text), std::move(cancel));
}

QCoro::Task<StoryClient::HelperStream> StoryClientForwarder::streamAssist(QString storyID, QString message,
                                                                         CancelToken cancel)
{
    return m_client.streamAssist(std::move(storyID), std::move(message), std::move(cancel));
}

QCoro::Task<QList<HostAPI::HelperRecord>> StoryClientForwarder::helperThread(QString storyID, CancelToken cancel)
{
    return m_client.helperThread(std::move(storyID), std::move(cancel));
}

// The task carries no value: success is the await ending without a failure.
QCoro::Task<> StoryClientForwarder::clearHelper(QString storyID, CancelToken cancel)
{
    return m_client.clearHelper(std::move(storyID), std::move(cancel));
}
