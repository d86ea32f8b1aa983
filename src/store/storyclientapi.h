#pragma once

// The host operations the store and the screens call, behind one seam: the
// store asks its client factory for a client of an endpoint and key wherever
// it needs one, screens get theirs from the store (StoryStore::sessionClient,
// StoryStore::clientFor) and reader changes are handed the store's, and
// tests hand it a fake. Each operation is the StoryClient operation of the
// same name (the reads of the library, world themes and image capabilities
// are StoryClient::send of the plain GET of their path); its failures are
// StoryClientError (SignIn::Failure for the redemption) or RequestCancelled.
//
// Add an operation here, to StoryClientForwarder and to the tests' fake when
// the store or a screen starts calling it.

#include "accountbilling.h"
#include "canceltoken.h"
#include "draftcontracts.h"
#include "gamestate.h"
#include "healthresponse.h"
#include "helperevent.h"
#include "helperthread.h"
#include "hostendpoint.h"
#include "imagecontracts.h"
#include "pathcontracts.h"
#include "playermemoryrecord.h"
#include "readercontracts.h"
#include "settingscontracts.h"
#include "signin.h"
#include "storyclient.h"
#include "storypage.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class StoryClientApi {
public:
    virtual ~StoryClientApi() = default;

    virtual const HostEndpoint& endpoint() const = 0;
    virtual const QString& accessKey() const = 0;

    // ---- Health and account ----
    // One health request (healthProbeRequest), never authorised.
    virtual QCoro::Task<HostAPI::HealthResponse> health(CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::HealthResponse> awaitHealth(qint64 withinMs, CancelToken cancel) = 0;
    virtual QCoro::Task<std::optional<SignIn::Account>> currentAccount(CancelToken cancel) = 0;
    virtual QCoro::Task<> signOut(CancelToken cancel) = 0;
    virtual QCoro::Task<SignIn::Session> redeemSignInLink(QString pasted, CancelToken cancel) = 0;
    virtual QCoro::Task<SignIn::Sent> requestSignInLink(QString email, CancelToken cancel) = 0;
    virtual QCoro::Task<SignIn::Session> redeemSignInCode(QString email, QString code, CancelToken cancel) = 0;
    virtual QCoro::Task<AccountBilling::Status> account(CancelToken cancel) = 0;
    virtual QCoro::Task<AccountBilling::Plans> plans(CancelToken cancel) = 0;
    virtual QCoro::Task<QUrl> checkout(QString planID, CancelToken cancel) = 0;
    virtual QCoro::Task<QUrl> billingPortal(CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::PlayerMemoryRecord> playerMemory(CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::PlayerMemoryRecord> savePlayerMemory(HostAPI::PlayerMemoryRecord record, bool clear,
                                                                      CancelToken cancel) = 0;

    // ---- Host-wide reads ----
    // GET "stories".
    virtual QCoro::Task<QList<HostAPI::StorySummary>> stories(CancelToken cancel) = 0;
    // GET "world-themes".
    virtual QCoro::Task<QList<HostAPI::WorldTheme>> worldThemes(CancelToken cancel) = 0;
    // GET "image-capabilities".
    virtual QCoro::Task<HostAPI::ImageCapabilitiesResponse> imageCapabilities(CancelToken cancel) = 0;

    // ---- New stories, settings and cast, packages (creation/, story/, library/) ----
    virtual QCoro::Task<HostAPI::DraftGenerateResponse> generateDraft(HostAPI::DraftGenerateRequest request,
                                                                      CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> createStory(HostAPI::CreateStoryRequest request, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> updateSettings(QString storyID, HostAPI::UpdateSettingsRequest request,
                                                      CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> updateCast(QString storyID, HostAPI::UpdateCastRequest request,
                                                  CancelToken cancel) = 0;
    virtual QCoro::Task<QByteArray> storyTransfer(QString id, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> importStoryTransfer(QByteArray package, CancelToken cancel) = 0;

    // ---- Pictures, visual bibles and portraits (media/) ----
    virtual QCoro::Task<QList<Domain::ImageJob>> imageJobs(QString storyID, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::ImageJob> cancelImageJob(QString storyID, QString jobID, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::ImageJob> retryImageJob(QString storyID, QString jobID, CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::VisualDirectorResponse> directVisuals(QString storyID,
                                                                       HostAPI::VisualDirectorRequest request,
                                                                       CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::StreamEvent> generateImage(QString storyID, HostAPI::GenerateImageRequest request,
                                                            CancelToken cancel) = 0;
    virtual QCoro::Task<QByteArray> imageData(QString storyID, QString imageID, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::VisualBible> visualBible(QString storyID, QString characterID, CancelToken cancel) = 0;
    // StoryClient::send of the PATCH of the character's "visual-bible".
    virtual QCoro::Task<Domain::VisualBible> updateVisualBible(QString storyID, QString characterID,
                                                               HostAPI::UpdateVisualBibleRequest request,
                                                               CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::PortraitsResponse> portraits(QString storyID, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::CharacterPortrait> makePortrait(QString storyID, QString characterID, bool redraw,
                                                                CancelToken cancel) = 0;
    virtual QCoro::Task<> removePortrait(QString storyID, QString characterID, CancelToken cancel) = 0;
    virtual QCoro::Task<QByteArray> portraitData(QString storyID, Domain::CharacterPortrait portrait,
                                                 CancelToken cancel) = 0;

    // ---- Reading aloud (media/narrator.cpp) ----
    // The audio of a text spoken in a voice (POST "tts").
    virtual QCoro::Task<QByteArray> speak(QString text, QString voiceID, CancelToken cancel) = 0;
    // The audio of a voice's sample (GET "voices/<id>/preview").
    virtual QCoro::Task<QByteArray> voicePreview(QString voiceID, QString text, CancelToken cancel) = 0;
    // GET "voices".
    virtual QCoro::Task<HostAPI::VoicesResponse> voices(CancelToken cancel) = 0;

    // ---- The reader's saved places and forks (story/readerchanges.cpp) ----
    // StoryClient::send of the POST of the story's "savepoints".
    virtual QCoro::Task<Domain::Savepoint> savepoint(QString storyID, HostAPI::SavepointRequest request,
                                                     CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> fork(QString storyID, HostAPI::ForkRequest request, CancelToken cancel) = 0;

    // ---- The reader's own changes (StoryStore::changeReader) and what the screens read around them ----
    virtual QCoro::Task<Domain::Story> keep(QString storyID, HostAPI::KeepsakeRequest request,
                                            std::optional<QString> keepsakeID, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> removeKeepsake(QString storyID, QString keepsakeID, qint64 revision,
                                                      CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> roll(QString storyID, HostAPI::RollRequest request, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> saveGame(QString storyID, qint64 revision, Domain::GameState game,
                                                CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> undo(QString storyID, qint64 revision, CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> restoreSavepoint(QString storyID, QString savepointID, qint64 revision,
                                                        CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::SavedPlacesResponse> savepoints(QString storyID, CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::StoryMemoryResponse> memory(QString storyID, CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::StoryMemoryResponse> updateMemory(QString storyID, QString memory, qint64 revision,
                                                                   CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::PathCatalog> pathCatalog(CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::PathPreview> pathPreview(QString storyID, CancelToken cancel) = 0;

    // ---- Story reads ----
    virtual QCoro::Task<HostAPI::TurnPageResponse> storyPage(QString id, CancelToken cancel) = 0;
    virtual QCoro::Task<HostAPI::TurnPageResponse> olderTurns(QString storyID, qint64 before, CancelToken cancel) = 0;

    // ---- Passages and passage edits ----
    using FrameStream = StoryClient::FrameStream;
    using LivePassage = StoryClient::LivePassage;
    virtual QCoro::Task<FrameStream> streamTurn(QString storyID, HostAPI::TurnRequest request, CancelToken cancel) = 0;
    virtual QCoro::Task<FrameStream> streamRetry(QString storyID, HostAPI::RetryRequest request, CancelToken cancel) = 0;
    virtual QCoro::Task<std::optional<LivePassage>> liveStream(QString storyID, std::optional<qint64> after,
                                                               CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> erase(QString storyID, qint64 expectedRevision, QString turnID,
                                             CancelToken cancel) = 0;
    virtual QCoro::Task<Domain::Story> selectVariant(QString storyID, QString variantID, CancelToken cancel) = 0;
    // PATCH stories/<id>/variants/<variant> with the version's new prose, then the story read back.
    virtual QCoro::Task<Domain::Story> editVariant(QString storyID, QString variantID, QString text,
                                                   CancelToken cancel) = 0;

    // ---- The helper chat (helper/helperoperations.cpp) ----
    using HelperStream = StoryClient::HelperStream;
    virtual QCoro::Task<HelperStream> streamAssist(QString storyID, QString message, CancelToken cancel) = 0;
    virtual QCoro::Task<QList<HostAPI::HelperRecord>> helperThread(QString storyID, CancelToken cancel) = 0;
    virtual QCoro::Task<> clearHelper(QString storyID, CancelToken cancel) = 0;
};

// Makes the client of an endpoint and access key.
using StoryClientFactory =
    std::function<std::shared_ptr<StoryClientApi>(const HostEndpoint& endpoint, const QString& accessKey)>;
