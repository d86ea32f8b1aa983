/*
 * Carries calls to the host through one StoryClient given at construction. StoryStore asks its
 * factory for a client with the session's present endpoint and key each time it needs one, so a
 * new sign-in is served by a new forwarder rather than by changing an old one. The requests are
 * QCoro tasks: the caller awaits the result, and an exception thrown inside comes out at the
 * co_await. Arguments are taken by value, with a CancelToken last, because a task can outlive its
 * caller's variables and a reference parameter could dangle once the coroutine has suspended.
 */
#pragma once

// The client seam over the real host client: each operation is handed to a
// copy of the StoryClient, so the forwarder may go away while a request runs.

#include "storyclientapi.h"

// The seam over the real host client.
class StoryClientForwarder final : public StoryClientApi {
public:
    // The client is taken by value and moved in, so a caller passing a temporary pays for no copy.
    // Being explicit, the constructor never turns a StoryClient into a forwarder unasked.
    explicit StoryClientForwarder(StoryClient client) : m_client(std::move(client)) {}

    // A factory of forwarders whose clients wait on `timing`.
    static StoryClientFactory factory(StoryClient::Timing timing);

    // Both getters return references that lead into this object, so they hold only while the
    // forwarder lives. A caller that got it from StoryStore::client() as a temporary shared
    // pointer must copy the value before that pointer goes.
    const HostEndpoint& endpoint() const override { return m_client.endpoint(); }
    const QString& accessKey() const override { return m_client.accessKey(); }

    QCoro::Task<HostAPI::HealthResponse> health(CancelToken cancel) override;
    // The limit is in milliseconds: 5000 means five seconds.
    QCoro::Task<HostAPI::HealthResponse> awaitHealth(qint64 withinMs, CancelToken cancel) override;
    // An empty optional is an ordinary answer without an account, apart from a failure, which is
    // thrown.
    QCoro::Task<std::optional<SignIn::Account>> currentAccount(CancelToken cancel) override;
    QCoro::Task<> signOut(CancelToken cancel) override;
    QCoro::Task<SignIn::Session> redeemSignInLink(QString pasted, CancelToken cancel) override;
    QCoro::Task<SignIn::Sent> requestSignInLink(QString email, CancelToken cancel) override;
    // Both texts are plain QStrings, so swapping the email and the code compiles without a
    // warning.
    QCoro::Task<SignIn::Session> redeemSignInCode(QString email, QString code, CancelToken cancel) override;
    QCoro::Task<AccountBilling::Status> account(CancelToken cancel) override;
    QCoro::Task<AccountBilling::Plans> plans(CancelToken cancel) override;
    QCoro::Task<QUrl> checkout(QString planID, CancelToken cancel) override;
    QCoro::Task<QUrl> billingPortal(CancelToken cancel) override;
    QCoro::Task<HostAPI::PlayerMemoryRecord> playerMemory(CancelToken cancel) override;
    QCoro::Task<HostAPI::PlayerMemoryRecord> savePlayerMemory(HostAPI::PlayerMemoryRecord record, bool clear,
                                                              CancelToken cancel) override;
    QCoro::Task<QList<HostAPI::StorySummary>> stories(CancelToken cancel) override;
    QCoro::Task<QList<HostAPI::WorldTheme>> worldThemes(CancelToken cancel) override;
    QCoro::Task<HostAPI::ImageCapabilitiesResponse> imageCapabilities(CancelToken cancel) override;

    QCoro::Task<HostAPI::DraftGenerateResponse> generateDraft(HostAPI::DraftGenerateRequest request,
                                                              CancelToken cancel) override;
    QCoro::Task<Domain::Story> createStory(HostAPI::CreateStoryRequest request, CancelToken cancel) override;
    QCoro::Task<Domain::Story> updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                              CancelToken cancel) override;
    QCoro::Task<Domain::Story> updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                          CancelToken cancel) override;
    // A transfer package is a bare QByteArray here and in importStoryTransfer, the same type as
    // image and sound data, so the compiler does not tell them apart.
    QCoro::Task<QByteArray> storyTransfer(QString id, CancelToken cancel) override;
    QCoro::Task<Domain::Story> importStoryTransfer(QByteArray package, CancelToken cancel) override;

    QCoro::Task<QList<Domain::ImageJob>> imageJobs(QString storyID, CancelToken cancel) override;
    // Two cancellations meet here: jobID names the host's job to be cancelled, while the token
    // concerns only this request. Cancelling the token is therefore no way to cancel the job.
    QCoro::Task<Domain::ImageJob> cancelImageJob(QString storyID, QString jobID, CancelToken cancel) override;
    QCoro::Task<Domain::ImageJob> retryImageJob(QString storyID, QString jobID, CancelToken cancel) override;
    QCoro::Task<HostAPI::VisualDirectorResponse> directVisuals(QString storyID, HostAPI::VisualDirectorRequest request,
                                                               CancelToken cancel) override;
    // The task yields a single StreamEvent, not an ImageJob as the job calls above do and not a
    // stream to be read on.
    QCoro::Task<HostAPI::StreamEvent> generateImage(QString storyID, HostAPI::GenerateImageRequest request,
                                                    CancelToken cancel) override;
    QCoro::Task<QByteArray> imageData(QString storyID, QString imageID, CancelToken cancel) override;
    QCoro::Task<Domain::VisualBible> visualBible(QString storyID, QString characterID, CancelToken cancel) override;
    QCoro::Task<Domain::VisualBible> updateVisualBible(QString storyID, QString characterID,
                                                       HostAPI::UpdateVisualBibleRequest request,
                                                       CancelToken cancel) override;
    QCoro::Task<HostAPI::PortraitsResponse> portraits(QString storyID, CancelToken cancel) override;
    QCoro::Task<Domain::CharacterPortrait> makePortrait(QString storyID, QString characterID, bool redraw,
                                                        CancelToken cancel) override;
    QCoro::Task<> removePortrait(QString storyID, QString characterID, CancelToken cancel) override;
    // Takes the whole portrait record where imageData takes an ID. As a copy, it stays as it was
    // at the call even if the store replaces its portraits while the request waits.
    QCoro::Task<QByteArray> portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                         CancelToken cancel) override;

    // The voice comes second here but first in voicePreview. Both are QStrings, so arguments in
    // the wrong order still compile.
    QCoro::Task<QByteArray> speak(QString text, QString voiceID, CancelToken cancel) override;
    QCoro::Task<QByteArray> voicePreview(QString voiceID, QString text, CancelToken cancel) override;
    QCoro::Task<HostAPI::VoicesResponse> voices(CancelToken cancel) override;

    QCoro::Task<Domain::Savepoint> savepoint(QString storyID, HostAPI::SavepointRequest request,
                                             CancelToken cancel) override;
    QCoro::Task<Domain::Story> fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel) override;
    // The keepsake ID is optional: passing none is distinct from passing an empty string, so
    // callers should use std::nullopt when they have no ID.
    QCoro::Task<Domain::Story> keep(QString storyID, HostAPI::KeepsakeRequest request,
                                    std::optional<QString> keepsakeID, CancelToken cancel) override;
    // The revision is the one the caller's change is based on. If the story is shown at 7 and the
    // host has moved on to 8, the host can refuse with revision_conflict; StoryStore::report then
    // queues a fresh read of the story, so that a second try can carry 8.
    QCoro::Task<Domain::Story> removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                              CancelToken cancel) override;
    QCoro::Task<Domain::Story> roll(QString storyID, HostAPI::RollRequest request, CancelToken cancel) override;
    // The game state travels as a copy, so edits made to the sheet while the save runs are not
    // part of it.
    QCoro::Task<Domain::Story> saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                        CancelToken cancel) override;
    QCoro::Task<Domain::Story> undo(QString storyID, qint64 revision, CancelToken cancel) override;
    QCoro::Task<Domain::Story> restoreSavepoint(QString storyID, QString savepointID, qint64 revision,
                                                CancelToken cancel) override;
    QCoro::Task<HostAPI::SavedPlacesResponse> savepoints(QString storyID, CancelToken cancel) override;
    QCoro::Task<HostAPI::StoryMemoryResponse> memory(QString storyID, CancelToken cancel) override;
    QCoro::Task<HostAPI::StoryMemoryResponse> updateMemory(QString storyID, QString memory, qint64 revision,
                                                           CancelToken cancel) override;
    QCoro::Task<HostAPI::PathCatalog> pathCatalog(CancelToken cancel) override;
    QCoro::Task<HostAPI::PathPreview> pathPreview(QString storyID, CancelToken cancel) override;
    QCoro::Task<HostAPI::TurnPageResponse> storyPage(QString id, CancelToken cancel) override;
    QCoro::Task<HostAPI::TurnPageResponse> olderTurns(QString storyID, qint64 before, CancelToken cancel) override;

    // Awaiting this gives the stream, not the finished passage: the frames are still to be read
    // from it, so the task's completion does not mean that the turn is written.
    QCoro::Task<FrameStream> streamTurn(QString storyID, HostAPI::TurnRequest request, CancelToken cancel) override;
    QCoro::Task<FrameStream> streamRetry(QString storyID, HostAPI::RetryRequest request, CancelToken cancel) override;
    // Both optionals carry meaning: no `after` differs from an `after` of 0, and an empty result
    // means there is no live passage to follow, which the caller must check before using it.
    QCoro::Task<std::optional<LivePassage>> liveStream(QString storyID, std::optional<qint64> after,
                                                       CancelToken cancel) override;
    QCoro::Task<Domain::Story> erase(QString storyID, qint64 expectedRevision, QString turnID,
                                     CancelToken cancel) override;
    QCoro::Task<Domain::Story> selectVariant(QString storyID, QString variantID, CancelToken cancel) override;
    QCoro::Task<Domain::Story> editVariant(QString storyID, QString variantID, QString text,
                                           CancelToken cancel) override;

    QCoro::Task<HelperStream> streamAssist(QString storyID, QString message, CancelToken cancel) override;
    QCoro::Task<QList<HostAPI::HelperRecord>> helperThread(QString storyID, CancelToken cancel) override;
    // With no value to return, normal completion is the only sign of success; the caller must
    // await the task to learn of a failure.
    QCoro::Task<> clearHelper(QString storyID, CancelToken cancel) override;

private:
    // Since requests run on copies, StoryClient has to stay copyable, and a copy must not depend
    // on this member still existing.
    StoryClient m_client;
};
