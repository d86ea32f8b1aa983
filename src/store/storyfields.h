#pragma once

// The store's stored fields, kept out of storystore.h so that the façade reads
// as an index. Only the store's own files (and its tests, through
// StoreInternals) include this.

#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "helper/storyhelper.h"
#include "media/narrator.h"
#include "signin/signinretry.h"
#include "storystore.h"
#include "taskhandle.h"

#include <QHash>

#include <vector>

struct StoryStore::Fields {
    explicit Fields(Environment& environment);

    // ---- Set once ----
    QSettings& defaults;
    SecretStore& secrets;
    const HostEndpoint production;
    const StoryClient::Timing timing;
    const StoryClientFactory clientFactory;
    DraftStore draftStore;
    Narrator narrator;
    StoryHelper helper;
    // Cancelled when the store goes.
    CancelToken lifetime;

    // ---- Observed ----
    HostEndpoint endpoint;
    bool requiresSignIn = false;
    bool accessKeyKnown = false;
    // The start-up stopped waiting for the keyring, which has not answered yet.
    bool keyringGaveUp = false;
    // A sign-out is on its way to the host: the local sign-in ends with it.
    bool signingOut = false;
    BusySet busy;
    std::optional<Trouble> lastFailure;
    std::optional<TurnGeneration::Origin> lastFailedOrigin;
    std::optional<Trouble> hostNotice;
    QString accessKey;
    QString draftIdentity;
    std::optional<SignIn::Account> signedInAccount;
    std::optional<Trouble> sessionNotice;
    Connection connection;
    QList<HostAPI::StorySummary> library;
    bool libraryLoaded = false;
    std::optional<Trouble> libraryTrouble;
    SignInState signInState;
    bool signInSwitchPending = false;
    std::optional<BillingReturnEvent> billingReturn;
    bool showsAccount = false;
    bool isCreatingStory = false;
    std::optional<Domain::Story> story;
    std::optional<QString> openingStoryID;
    std::optional<qint64> nextTurnPageBefore;
    bool isLoadingEarlierTurns = false;
    std::optional<TurnGeneration> generation;
    std::optional<PendingErase> pendingErase;
    bool isConfirmingErase = false;
    QList<HostAPI::WorldTheme> worldThemes;
    QSet<QString> draftingFields;
    QPointer<StoryDraft> creationDraft;
    std::optional<StoryDraftRecovery> creationRecovery;
    std::optional<StarterIdea> creationIdea;
    HostAPI::ImageCapabilitiesResponse imageCapabilities = HostAPI::ImageCapabilitiesResponse::empty();
    QList<Domain::ImageJob> imageJobs;
    // Where each job id first stands in `imageJobs`, for the list as it was
    // at `imageJobsIndexed` (its data and size): one assigned since is indexed anew.
    QHash<QString, qsizetype> imageJobAt;
    std::pair<const void*, qsizetype> imageJobsIndexed{nullptr, -1};
    std::optional<HostAPI::VisualDirectorResponse> lastDirectorResult;
    QMap<QString, Domain::VisualBible> visualBibles;
    QMap<QString, Domain::CharacterPortrait> portraits;
    bool portraitsAvailable = false;
    QSet<QString> portraitsPending;
    std::optional<QString> drawingPortrait;
    QMap<QString, Domain::GameState> readerGameDrafts;
    QMap<QString, QString> readerCarryDrafts;
    bool showsPaths = false;
    std::optional<QString> pathsFocusID;

    // ---- Plain ----
    // Epochs: a task remembers them at its start and drops its result when
    // one has moved on. `sessionEpoch` moves with every change of session, so
    // host-wide reads of an old key never land in a new session.
    quint64 storyEpoch = 0;
    quint64 streamEpoch = 0;
    quint64 sessionEpoch = 0;
    quint64 probeEpoch = 0;
    // The world-theme request under way, shared by every caller of the same
    // session and host; a request of an ended session is shared by no one.
    struct WorldThemesRequest {
        quint64 session = 0;
        HostEndpoint endpoint;
    };
    std::optional<WorldThemesRequest> worldThemesRequest;

    // The long-lived tasks, one field each.
    std::optional<TaskHandle> streamTask;
    std::optional<TaskHandle> jobPollTask;
    std::optional<TaskHandle> portraitPollTask;
    std::optional<TaskHandle> eraseTask;
    std::optional<TaskHandle> linkWatch;

    // The passage road.
    std::optional<Domain::Story> settledStory;
    bool rejoinNudged = false;
    QHash<QString, QByteArray> portraitBytes;

    // Scene pictures by image id, at most 24, dropped in the
    // order they were stored (an id stored twice stands there twice).
    QHash<QString, QByteArray> imageBytes;
    QStringList imageOrder;

    // The connection watch.
    bool watchesLink = false;
    int missedBeats = 0;
    std::optional<qint64> missStartedAt;  // the clock's elapsed milliseconds

    // Sign-in. Tokens stay here: never logged, shown or stored elsewhere.
    std::optional<Store::SignInRetry> signInRetry;
    std::optional<QString> redeemedToken;
    // The last link redeemed was spent or no link: a retry would send it again for nothing.
    bool signInLinkRefused = false;
    std::optional<QString> switchToken;

    // The passage road's failures and notices.
    std::optional<qint64> failedRevision;          // observed
    std::optional<Trouble> protocolNotice;         // observed
    QList<Trouble> protocolNoticeLog;              // observed
    // Frame kinds already noticed this run (at most 100: later kinds are not noticed).
    QSet<QString> seenUnknownFrames;

    // Change batching.
    int batchDepth = 0;
    std::vector<Signal> deferredSignals;
};

template <class T>
void StoryStore::assign(T& field, T value, Signal changed)
{
    if (field == value)
        return;
    field = std::move(value);
    notify(changed);
}
