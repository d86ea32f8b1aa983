#pragma once

// StoryStore: the one application model. Every screen reads its observed
// state and calls its operations; no screen speaks to the host itself.
//
// Observed state is a getter with a change signal each, emitted only when the
// value really changed (`busy` and the in-place changes of later areas signal
// on every call). Resets that must look like one step (a new access key, an
// ended session, a story switch, a vanished story) are batched: every slot
// already sees the whole reset.
//
// Operations that wait return QCoro tasks; a view may drop them, since each
// reports its own failures through `report`, the one way errors reach the
// reader. Everything runs on the main thread.
//
// The operations live in files by area: storystore.cpp (state, troubles,
// report), signin/ (session, connection watch, sign-in links), library/,
// story/ (opening and paging, the passage road), creation/, media/. The
// state of each concern, and its change signals, live in an object of its
// own beside those files (storyfields.h lists them); the façade's signals
// are the concerns' own, forwarded.

#include "busy.h"
#include "connection.h"
#include "creation/starteridea.h"
#include "draftcontracts.h"
#include "drafting/storydraftrecovery.h"
#include "environment.h"
#include "gamestate.h"
#include "imagecontracts.h"
#include "signin/billingreturn.h"
#include "settingscontracts.h"
#include "signin/signinstate.h"
#include "story/pendingaction.h"
#include "story/pendingerase.h"
#include "story/readerchangecancelled.h"
#include "storypage.h"
#include "taskhandle.h"
#include "trouble.h"
#include "turngeneration.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class DraftStore;
class Narrator;
class StoryDraft;
class StoryHelper;

class StoryStore final : public QObject {
    Q_OBJECT
public:
    using Environment = Store::Environment;
    using Trouble = Store::Trouble;
    using Busy = Store::Busy;
    using BusySet = Store::BusySet;
    using Connection = Store::Connection;
    using SignInState = Store::SignInState;
    using PendingErase = Store::PendingErase;
    using StarterIdea = Store::StarterIdea;
    using BillingReturnEvent = Store::BillingReturnEvent;
    using ReaderChangeCancelled = Store::ReaderChangeCancelled;
    // A reader-side change: one host request made with the given client and
    // cancel token against the given copy of the open story, answering the
    // changed story. The client is the store's own, made by its factory.
    using ReaderChange = std::function<QCoro::Task<Domain::Story>(StoryClientApi&, Domain::Story, CancelToken)>;

    // Starts reading the saved access key; with it the draft identity is
    // settled and the new-story recovery copy restored (`accessKeyKnown`).
    // Sends nothing: the application probes.
    explicit StoryStore(Environment environment, QObject* parent = nullptr);
    // Cancels every task; late answers find the store gone.
    ~StoryStore() override;

    DraftStore& draftStore();
    Narrator& narrator();
    StoryHelper& helper();

    // ---- State and troubles (storystore.cpp) ---------------------------------
    const HostEndpoint& endpoint() const;
    // The host client of the endpoint and key of the moment, made by the
    // store's client factory: a screen's own host call goes through it, so
    // it waits and gives up as the store's own calls do and a test's fake
    // client sees it.
    std::shared_ptr<StoryClientApi> sessionClient() const;
    // The same for another host or key: the keyless sign-in screen, the
    // account's production host.
    std::shared_ptr<StoryClientApi> clientFor(const HostEndpoint& endpoint, const QString& accessKey) const;
    // No access key while talking to the production host.
    bool requiresSignIn() const;
    BusySet busy() const;
    bool isBusy(Busy member) const;
    const std::optional<Trouble>& lastFailure() const;
    const std::optional<TurnGeneration::Origin>& lastFailedOrigin() const;
    const std::optional<Trouble>& hostNotice() const;
    void clearLastFailure();
    void clearLastFailedOrigin();
    void clearHostNotice();
    // The one way errors reach the reader: a 401 or 403 from the production
    // host ends the session; anything else becomes `lastFailure`, and an
    // unreachable host also marks a connection that is not ready unreachable.
    // A cancelled request is never reported.
    void report(std::exception_ptr error);

    // ---- Access key and session (signin/session.cpp) ------------------------
    // Whether the keyring has answered for the saved key (or a key was adopted
    // or the session ended first). Until then `accessKey` is empty and says
    // nothing; a probe or an incoming link waits for it.
    bool accessKeyKnown() const;
    const QString& accessKey() const;
    // The folder name under which editors keep recovery copies.
    const QString& draftIdentity() const;
    // Adopts another key (none: the empty text): resets everything of the old
    // session at once, stores the key and probes with catch-up.
    QCoro::Task<> use(QString accessKey);
    // Tells the host (answer ignored), ends the session and probes.
    QCoro::Task<> signOut();
    // The account of the key in use, as the host last named it; none signed
    // out or before the host answered.
    const std::optional<SignIn::Account>& signedInAccount() const;
    // What the sign-in screen tells the reader about how they came to be
    // signed out or how their sign-in is kept: the host ended the session,
    // the keyring is locked, or there is no keyring to keep the key in.
    const std::optional<Trouble>& sessionNotice() const;

    // ---- Connection watch and library (signin/connectionwatch.cpp, library/) -
    const Connection& connection() const;
    const QList<HostAPI::StorySummary>& library() const;
    // The host has answered this session's library at least once: until then
    // an empty `library` says nothing about the reader's stories.
    bool libraryLoaded() const;
    // Why the library could not be read while it has never loaded; none once
    // it has, and none while nothing failed.
    const std::optional<Trouble>& libraryTrouble() const;
    bool watchesLink() const;
    // The application switches the watch on at start-up, before its first probe.
    void setWatchesLink(bool on);
    // How a health probe runs: `announced` shows a connection that is not
    // ready as probing meanwhile; `patiently` waits for a host that is still
    // starting; `catchUp` reads the library again even when the connection
    // was ready.
    struct ProbeOptions {
        bool announced = false;
        bool patiently = false;
        bool catchUp = false;
    };
    // True when the host answered and the answer was applied.
    QCoro::Task<bool> probe(ProbeOptions options);
    // The application became active again: nudges a waiting rejoin, probes and re-reads the story.
    QCoro::Task<> reconnect();
    QCoro::Task<> refreshLibrary();

    // ---- Sign-in and checkout-return links (signin/signinlinks.cpp) ----------
    const SignInState& signInState() const;
    // A sign-in link arrived while a key is held; it waits for the reader.
    bool signInSwitchPending() const;
    const std::optional<BillingReturnEvent>& billingReturn() const;
    bool showsAccount() const;
    void setShowsAccount(bool shown);
    bool isCreatingStory() const;
    void setCreatingStory(bool shown);
    // Every incoming link: tried as a sign-in link, then as a checkout return.
    QCoro::Task<> receive(QUrl url);
    // Redeems the link that waits, or forgets it; nothing else changes.
    QCoro::Task<> confirmSignInSwitch();
    void declineSignInSwitch();
    // The sign-in screen redeemed a code itself.
    QCoro::Task<> acceptSignInSession(QString accessKey, SignIn::Account account);
    QCoro::Task<> retrySignIn();
    // Whether the failed sign-in was a link that is done with (spent, or no
    // link at all): trying it again would only send it again.
    bool signInLinkRefused() const;
    void dismissSignInFeedback();

    // ---- Opening and paging a story (story/openstory.cpp) --------------------
    const std::optional<Domain::Story>& story() const;
    const std::optional<QString>& openingStoryID() const;
    std::optional<qint64> nextTurnPageBefore() const;
    bool isLoadingEarlierTurns() const;
    QCoro::Task<> open(QString storyID);
    // Re-reads the newest page; a story the host no longer has closes quietly.
    QCoro::Task<> refreshStory();
    QCoro::Task<> loadEarlierTurns();

    // ---- The passage being written (story/) ----------------------------------
    const std::optional<TurnGeneration>& generation() const;
    bool isGenerating() const;
    const std::optional<PendingErase>& pendingErase() const;
    // The erase confirmation is shown (set by views; a confirmed erase calls beginErase).
    bool isConfirmingErase() const;
    void setConfirmingErase(bool shown);
    // Hides the newest loaded passage as the pending erase and starts its
    // undo window; the erase reaches the host when the window closes.
    void beginErase();
    // Takes the pending erase back inside its window; nothing is sent.
    void undoErase();
    // Stops the passage being written or followed; true also forgets the
    // stored move, whose words first go back to its story's composer copy,
    // and a rewrite asked for with a direction, whose words go back to its
    // story's direction copy.
    void cancelGeneration(bool clearPendingAction);
    // Records the reader's move and starts writing the next passage; does
    // nothing without an open story, while a passage is being written, or
    // within the double-press window of the reader's last move (however it
    // was asked for: the send button, its key, the menu or its shortcut).
    void send(Domain::ActionMode mode, QString text, std::optional<Domain::DirectorIntent> director = std::nullopt,
              std::optional<QString> rollID = std::nullopt);
    // Whether a move asked for now would be sent (its words aside): a story
    // is open, no passage is being written and the reader's last move did
    // not start within the double-press window.
    bool acceptsMove() const;
    // Has the host write the latest passage again.
    void retryLatest(std::optional<Domain::DirectorIntent> director = std::nullopt,
                     std::optional<QString> text = std::nullopt);
    // Sends an erase still waiting in its undo window. True when nothing
    // waited or the host accepted the erase; false when it was refused,
    // failed, dropped unsent or the session ended.
    QCoro::Task<bool> flushPendingErase();

    // ---- Failures, notices, "Try again" and versions (story/) -----------------
    // The story's revision when the last move failed; "Try again" resends
    // only while the saved story still has it.
    std::optional<qint64> failedRevision() const;
    // The newest notice about a stream frame kind this version cannot read,
    // and every such notice of the run (oldest first; the newest 100 kept).
    const std::optional<Trouble>& protocolNotice() const;
    const QList<Trouble>& protocolNoticeLog() const;
    void clearProtocolNotice();
    // The failure banner's "Try again" with `lastFailedOrigin`: re-reads the
    // saved story and resends only when it has not moved since the failure.
    // `shown` is the move as the reader's composer shows it now (the failed
    // move handed back there, perhaps edited): that is what goes, in its
    // place, once the check allows.
    void retryFailed(TurnGeneration::Origin origin, std::optional<TurnGeneration::Origin> shown = std::nullopt);
    // Makes a written version the selected one of its turn.
    QCoro::Task<> select(QString variantID);
    // Saves the reader's text as a version's prose; true once the host saved
    // it and its answer was adopted.
    QCoro::Task<bool> rewrite(QString variantID, QString text);

    // ---- New stories (creation/) ---------------------------------------------
    const QList<HostAPI::WorldTheme>& worldThemes() const;
    QCoro::Task<> loadWorldThemes();
    StoryDraft* creationDraft() const;
    void setCreationDraft(StoryDraft* draft);
    const std::optional<StoryDraftRecovery>& creationRecovery() const;
    const std::optional<StarterIdea>& creationIdea() const;
    void setCreationIdea(std::optional<StarterIdea> idea);
    // Raw values of the draft fields the host is filling right now.
    const QSet<QString>& draftingFields() const;
    // One suggested start per theme that offers a premise, in the themes'
    // order; computed afresh on every read.
    QList<StarterIdea> starterIdeas() const;
    // The loaded theme whose id is exactly `id`.
    std::optional<HostAPI::WorldTheme> worldTheme(const QString& id) const;
    // Has the host fill draft fields; none when it failed (reported). Marks
    // exactly the named fields in `draftingFields`, or `drafting` when none are named.
    QCoro::Task<std::optional<HostAPI::DraftGenerateResponse>> generateDraft(HostAPI::DraftGenerateRequest request);
    // Creates a story from the draft (read at once) and opens it: the new
    // story's id; none only when the host made no story. The draft is left as it is.
    QCoro::Task<std::optional<QString>> create(const StoryDraft& draft);
    // Whether the last creation that gave no id may have made the story all
    // the same: its answer was lost, broken or a server error. Only a
    // refusal of the host says that no story was made.
    bool creationLeftOpen() const;
    // Asks for the opening passage of the open story while it has no turn
    // and nothing is being written.
    void beginOpening();
    // Forgets the new-story draft and its recoverable copy (the file stays).
    void clearCreationDraft();

    // ---- Settings and cast (story/castsettings.cpp) --------------------------
    // True when the host took the change and the store adopted the story it
    // returned (an older answer is not adopted yet counts); false without an
    // open story, for an empty settings change, on failure (reported) or
    // when another story was opened meanwhile.
    QCoro::Task<bool> apply(HostAPI::UpdateSettingsRequest request);
    QCoro::Task<bool> updateCast(HostAPI::UpdateCastRequest request);

    // ---- Story packages (library/storytransfer.cpp) --------------------------
    // The story's package as the host makes it now; none on failure. The open
    // story's waiting erase is sent first when that story is the one exported.
    QCoro::Task<std::optional<QByteArray>> storyTransfer(QString storyID);
    // The id of the story the host made from the package; the open story stays open.
    QCoro::Task<std::optional<QString>> importStoryTransfer(QByteArray package);

    // ---- Images, portraits and visual bibles (media/) ------------------------
    const HostAPI::ImageCapabilitiesResponse& imageCapabilities() const;
    QCoro::Task<> loadImageCapabilities();
    const QList<Domain::ImageJob>& imageJobs() const;
    // The most image jobs held: past it, a stream's new jobs are not taken.
    static constexpr qsizetype maxHeldImageJobs = 500;
    // The most of a passage stream taken in one turn of the event loop: once
    // either is reached, the rest of what was read waits for the next turn,
    // so that a flood of frames never holds the window.
    static constexpr int streamFramesPerTurn = 1000;
    static constexpr qsizetype streamProsePerTurn = 256 * 1024;
    const std::optional<HostAPI::VisualDirectorResponse>& lastDirectorResult() const;
    const QMap<QString, Domain::VisualBible>& visualBibles() const;
    const QMap<QString, Domain::CharacterPortrait>& portraits() const;
    const QSet<QString>& portraitsPending() const;
    const std::optional<QString>& drawingPortrait() const;
    // Whether the host can draw portraits for the open story, as it last said.
    bool portraitsAvailable() const;

    // Image jobs (media/imagejobs.cpp). A job counts as active unless it is
    // complete, failed or cancelled; one whose status did not decode is active.
    QList<Domain::ImageJob> activeImageJobs() const;
    // Reloads the open story's jobs; polls every 2 s while one is active.
    QCoro::Task<> refreshImageJobs();
    QCoro::Task<> cancelImageJob(QString jobID);
    QCoro::Task<> retryImageJob(QString jobID);
    // Asks the visual director; true when its answer was taken over.
    QCoro::Task<bool> directVisuals(HostAPI::VisualDirectorRequest request);
    // Asks for a picture of one passage.
    QCoro::Task<> illustrate(QString turnID, std::optional<QString> prompt = std::nullopt,
                             std::optional<QString> style = std::nullopt);
    // A picture's bytes by image id, from a small cache or the host; none
    // without an open story, for an empty reference or when the fetch failed.
    QCoro::Task<std::optional<QByteArray>> sceneImageData(QString reference);

    // Portraits (media/portraits.cpp). Only opening a story forgets them;
    // opening one, a change of its cast and a change of its automatic
    // portraits read them again.
    // Draws (or redraws) one portrait; dropped while another is being drawn.
    QCoro::Task<> makePortrait(QString characterID, bool redraw);
    QCoro::Task<> removePortrait(QString characterID);
    // The portrait's bytes, cached per character and version; none without
    // an open story or when the fetch failed.
    QCoro::Task<std::optional<QByteArray>> portraitData(Domain::CharacterPortrait portrait);

    // Visual bibles (media/visualbibles.cpp), kept under the id asked for.
    std::optional<Domain::VisualBible> visualBible(const QString& characterID) const;
    QCoro::Task<> loadVisualBible(QString characterID);
    // An empty change is never sent.
    QCoro::Task<> updateVisualBible(QString characterID, HostAPI::UpdateVisualBibleRequest request);

    // ---- Reading aloud (media/narrationhooks.cpp) ------------------------------
    // The narrator's state, catalog and trouble are observed on `narrator()`.
    // Every hook hands the narrator a client of the endpoint and key of the moment.
    //
    // Loads the voice catalog unless it is loaded and enabled already.
    QCoro::Task<> loadVoices();
    // The read-aloud button: starts or stops reading that version of that
    // passage; nothing while the story has reading aloud switched off.
    void toggleNarration(const Domain::Turn& turn, const Domain::QuillmereVariant& variant);
    // Plays, or stops, a sample of the voice speaking the line, whatever the story's settings.
    void previewVoice(QString voiceID, QString line);

    // ---- The reader's own changes, saved places and forks (story/readerchanges.cpp)
    // Each first sends a waiting erase, then refuses with the host error 409
    // "busy" "Let this passage finish first." while no story is open or a
    // passage is being written. They throw every failure to their caller and
    // set no trouble; a refused key (401, 403 of the production host) also
    // signs the reader out, as with every other call. A change or fork whose
    // answer arrives after the reader moved to another story throws
    // ReaderChangeCancelled.
    //
    // Runs `change` with the store's client, a copy of the open story and
    // the store's lifetime token, adopts the story it returns and refreshes
    // the library.
    QCoro::Task<> changeReader(ReaderChange change);
    // Saves the reader's place under `label`, sent as given.
    QCoro::Task<> saveReaderPlace(QString label);
    // A new path from the open story; its id. Absent values are not sent.
    // The new story is not opened.
    QCoro::Task<QString> forkReaderStory(std::optional<QString> title, std::optional<QString> turnID = std::nullopt,
                                         std::optional<QString> variantID = std::nullopt,
                                         std::optional<QString> savepointID = std::nullopt);

    // ---- The helper chat (helper/helperoperations.cpp) --------------------------
    // The conversation lives in `helper()`. Each operation uses a client of
    // the endpoint and key of the moment; a refused sign-in (401, 403) is
    // reported, every other failure stays the helper's own.
    //
    // Asks about the open story; nothing without one. Returns at once.
    void askHelper(QString question);
    // Loads the open story's stored conversation unless it is loaded already.
    QCoro::Task<> loadHelperConversation();
    // Clears the open story's conversation on the host, then here; nothing
    // while an answer runs. Throws the host's error unchanged.
    QCoro::Task<> startHelperOver();
    // The clock the store waits on.
    Clock& clock() const;

    // ---- What the reader-power pages and the paths view keep here -------------
    const QMap<QString, Domain::GameState>& readerGameDrafts() const;
    void setReaderGameDrafts(QMap<QString, Domain::GameState> drafts);
    const QMap<QString, QString>& readerCarryDrafts() const;
    void setReaderCarryDrafts(QMap<QString, QString> drafts);
    bool showsPaths() const;
    void setShowsPaths(bool shown);
    const std::optional<QString>& pathsFocusID() const;
    void setPathsFocusID(std::optional<QString> storyID);

signals:
    // The session of the key held now is about to end (a sign-out, a refused
    // key, another key adopted). Emitted before anything of it is reset, so
    // what sends with that key can close while the session's draft identity
    // still holds its recovery copies.
    void sessionEnding();
    // A move the store gave up before the host was known to have written it
    // (another story opened, a rewrite asked for, the wait stopped, the
    // session ended, another story's move sent) went back into the composer
    // copy of `storyID`; an open composer of that story with an empty field
    // takes it.
    void moveHandedBack(const QString& storyID);
    // As moveHandedBack, for a direction: it went back into the direction
    // copy of `storyID`; an open direction page of that story with an empty
    // field takes it.
    void directionHandedBack(const QString& storyID);
    void requiresSignInChanged();
    void busyChanged();
    void lastFailureChanged();
    void lastFailedOriginChanged();
    void hostNoticeChanged();
    void accessKeyKnownChanged();
    void accessKeyChanged();
    void signedInAccountChanged();
    void sessionNoticeChanged();
    void draftIdentityChanged();
    void connectionChanged();
    void libraryChanged();
    void libraryLoadChanged();
    void signInStateChanged();
    void signInSwitchPendingChanged();
    void billingReturnChanged();
    void showsAccountChanged();
    void isCreatingStoryChanged();
    void storyChanged();
    void openingStoryIDChanged();
    void nextTurnPageBeforeChanged();
    void isLoadingEarlierTurnsChanged();
    void generationChanged();
    void pendingEraseChanged();
    void isConfirmingEraseChanged();
    void failedRevisionChanged();
    void protocolNoticeChanged();
    void protocolNoticeLogChanged();
    void worldThemesChanged();
    void draftingFieldsChanged();
    void creationDraftChanged();
    void creationRecoveryChanged();
    void creationIdeaChanged();
    void imageCapabilitiesChanged();
    void imageJobsChanged();
    void lastDirectorResultChanged();
    void visualBiblesChanged();
    void portraitsChanged();
    void portraitsAvailableChanged();
    void portraitsPendingChanged();
    void drawingPortraitChanged();
    void readerGameDraftsChanged();
    void readerCarryDraftsChanged();
    void showsPathsChanged();
    void pathsFocusIDChanged();

private:
    struct Fields;
    friend class ChangeBatch;
    friend class BusyScope;
    friend class StoreCall;

    // ---- Plumbing (storystore.cpp) ----
    // Whether a task's store is still there (and not being torn down).
    static bool alive(const QPointer<StoryStore>& store);
    std::shared_ptr<StoryClientApi> client() const;
    // Cancelled when the store goes: every one-off request carries it.
    const CancelToken& lifetime() const;
    // Raises the change signal of the concern that owns it (the façade
    // forwards it as its own), held back while a ChangeBatch is open.
    template <class C>
    void notify(void (C::*changed)());
    template <class T, class C>
    void assign(T& field, T value, void (C::*changed)());
    void insertBusy(Busy member);
    void removeBusy(Busy member);
    void setLastFailure(std::optional<Trouble> trouble);
    void setLastFailedOrigin(std::optional<TurnGeneration::Origin> origin);
    void setHostNotice(std::optional<Trouble> notice);
    void setAccessKey(QString key);
    // The keyring's answer for the saved key; dropped once the key is known.
    void takeSavedKey(QString key, SecretStore::Reach reach);
    // Resumes once the saved key is known; false when the store went meanwhile.
    QCoro::Task<bool> savedKeyRead();
    // Goes on without the keyring when it has not answered after a while,
    // unless it said it is locked (its read then waits on the reader).
    QCoro::Task<> stopWaitingForKeyring();
    // Keeps `key` in the keyring (the empty key removes the item) without
    // waiting for it; writes go one at a time, in the order asked.
    void keepInKeyring(QString key);
    void writeNextToKeyring();
    void setSignedInAccount(std::optional<SignIn::Account> account);
    void setSessionNotice(std::optional<Trouble> notice);
    void setDraftIdentity(QString identity);
    // Clears the reader's unsaved tabletop state and notes as a session
    // ends, setting the state aside for the identity signed in until now.
    void setAsideReaderDrafts();
    void setCreationRecovery(std::optional<StoryDraftRecovery> recovery);
    std::optional<StoryDraftRecovery> readCreationRecovery();
    // Ends the local session at once: key, library, story and sign-in
    // cleared. Reached by a refused key (report) and by signing out.
    void expireSession();

    // ---- Connection watch (signin/connectionwatch.cpp) ----
    void setConnection(Connection connection);
    void scheduleLinkWatch(qint64 delayMs);
    QCoro::Task<> watchLinkAfter(qint64 delayMs, TaskHandle handle);
    QCoro::Task<> watchLink();

    // ---- Sign-in (signin/signinlinks.cpp) ----
    // The trouble of a failed sign-in, as the failed sign-in state holds it.
    static Trouble signInTrouble(const std::exception_ptr& error);
    void setSignInState(SignInState state);
    QCoro::Task<bool> receiveSignInURL(QUrl url);
    QCoro::Task<> redeemSignInToken(QString token);
    void finishSignIn(const SignIn::Account& account);
    QStringList signInWebHosts() const;

    // ---- Library (library/library.cpp) ----
    // Reads the library from the event loop, once however often asked in the
    // meantime, and not at all when a read begins before then.
    void readLibraryAgainSoon();

    // ---- Opening and paging (story/openstory.cpp) ----
    void setStory(std::optional<Domain::Story> story);
    void setNextTurnPageBefore(std::optional<qint64> before);
    void adoptTailPage(const HostAPI::TurnPageResponse& page);
    // A copy older than the held story is ignored, unless `hostDecides`: a
    // check of the saved story after a failed passage takes the host's story
    // as it now is, older or not (it may have gone back to an earlier state).
    void mergeRefreshedPage(const HostAPI::TurnPageResponse& page, bool hostDecides = false);
    void adoptTailStory(Domain::Story incoming);
    void closeVanishedStory();
    // Forgets everything of the open story's pictures and helper (a switch).
    void resetStoryCompanions();

    // ---- Steps of later areas, called now at their places ----
    QCoro::Task<bool> adoptLivePassage(Domain::Story story, quint64 epoch);  // story/livepassage.cpp
    void recoverPendingAction(const Domain::Story& story);                  // story/pendingaction.cpp

    // ---- New stories (creation/) ----
    QCoro::Task<std::optional<QString>> createStory(HostAPI::CreateStoryRequest request);
    // Forgets the previous story's passage, pictures and helper before a created one is adopted.
    void leaveForCreatedStory();
    void setDraftingFields(QSet<QString> fields);

    // ---- Pictures and portraits (media/) ----
    // Puts one job into `imageJobs` in place, or at the end; a new job past
    // maxHeldImageJobs is not taken (the host's own list is read whole).
    void merge(const Domain::ImageJob& job);
    // Replaces `imageJobs`, and the index of their ids.
    void setImageJobs(QList<Domain::ImageJob> jobs);
    enum class JobChange { cancel, retry };
    QCoro::Task<> changeImageJob(QString jobID, JobChange change);
    // The open story's image jobs, read while one is active, and its
    // portraits, read while one is pending: one loop (media/polling.cpp),
    // one round each, in the file of what it reads.
    enum class Poll { jobs, portraits };
    // Starts that poll unless one runs.
    void startPolling(Poll poll);
    QCoro::Task<> poll(Poll poll, TaskHandle handle);
    // One round: false once the poll is over (ended, cancelled, or its store gone).
    QCoro::Task<bool> pollJobsOnce(TaskHandle handle);
    QCoro::Task<bool> pollPortraitsOnce(TaskHandle handle);
    // Reloads the open story's portraits; polls every 2.5 s while any is pending.
    QCoro::Task<> refreshPortraits();
    // Reads a visual bible, or sends a change to it (an empty change is never sent).
    QCoro::Task<> exchangeVisualBible(QString characterID, std::optional<HostAPI::UpdateVisualBibleRequest> change);

    // ---- The helper chat (helper/helperoperations.cpp) ----
    static QCoro::Task<std::optional<Domain::Story>> reloadForHelper(QPointer<StoryStore> self);
    static QCoro::Task<StoryClient::HelperStream> openAssist(QPointer<StoryStore> self,
                                                             std::shared_ptr<StoryClientApi> api, QString storyID,
                                                             QString question, CancelToken cancel);
    // Hands a refused sign-in to `report`; any other error is left to the caller.
    static void reportRefusedSignIn(const QPointer<StoryStore>& self, const std::exception_ptr& error);

    // ---- Reader changes (story/readerchanges.cpp) ----
    // Sends a waiting erase, then refuses while nothing is open or a passage is written.
    QCoro::Task<> admitReaderChange();

    // ---- The passage road (story/) ----
    using PendingAction = Store::PendingAction;
    using PendingRewrite = Store::PendingRewrite;
    using FrameStream = StoryClient::FrameStream;
    // Opens the stream of a move or rewrite, expecting the given revision.
    using Opener = std::function<QCoro::Task<FrameStream>(StoryClientApi& client, qint64 revision, CancelToken cancel)>;
    void setFailedRevision(std::optional<qint64> revision);
    // Whether a task started for `stream` may still touch the store.
    static bool isCurrent(const QPointer<StoryStore>& self, const TaskHandle& task, quint64 stream);
    // A 401 or 403 of the production host: the session ends instead of a passage failing.
    bool endsSession(const std::exception_ptr& error) const;
    void endSessionDuringPassage(const std::exception_ptr& error);
    // story/passagewriter.cpp
    void beginStream(TurnGeneration::Origin origin, Opener open);
    QCoro::Task<> runStream(TurnGeneration::Origin origin, Opener open, std::shared_ptr<StoryClientApi> client,
                            quint64 stream, TaskHandle task);
    // story/streamtask.cpp
    QCoro::Task<bool> follow(FrameStream& frames, quint64 stream, TaskHandle task);
    void endStream(std::optional<Trouble> failure);
    void consume(const HostAPI::StreamEvent& frame);
    void noteUnknownFrame(const QString& kind);
    // story/settling.cpp
    void commitSettledStream();
    QCoro::Task<> checkSavedStory(QString storyID, quint64 storyEpoch, quint64 stream, TurnGeneration ended);
    QCoro::Task<> settleFromSavedStory(QString storyID, quint64 stream);
    // Reads the newest passage aloud when the story asks for it and its
    // selected version is not `previousVariantID` (media/narrationhooks.cpp).
    void narrateIfAsked(const QString& previousVariantID);
    // story/livepassage.cpp (with adoptLivePassage above)
    QCoro::Task<> followLivePassage(StoryClient::LivePassage live, QString storyID,
                                    std::shared_ptr<StoryClientApi> client, quint64 stream, TaskHandle task);
    QCoro::Task<> rejoinPassage(QString storyID, quint64 stream, std::shared_ptr<StoryClientApi> client, bool refused,
                                TaskHandle task);
    // story/pendingaction.cpp
    // Stores the move in the settings at once, for every read of them; the
    // file is written off the main thread (writePendingAction awaits it).
    void keepPendingAction(const PendingAction& action);
    // Stores the move and waits until the settings file holds it, or could
    // not be written, or `cancel` fires; the wait never holds the window up.
    QCoro::Task<> writePendingAction(PendingAction action, CancelToken cancel);
    void removePendingAction();
    // The stored move, whichever story it is for: the one this store stored
    // this run, or else the one kept from an earlier run; none when nothing
    // readable is stored. Removing it leaves a move another window stored
    // over it since.
    std::optional<PendingAction> storedPendingAction() const;
    // Removes the stored move, handing it back first (handBackMove).
    void forgetPendingAction();
    // Puts a move the host may not have written into its story's composer
    // copy, or a direction into its story's direction copy, under the
    // identity signed in now, unless the copy holds words of the reader's
    // already; only a move with some text and no roll, and only while
    // someone is signed in.
    void handBackMove(const PendingAction& action);
    // Hands back, by the rule of handBackMove, a move of the composer's own
    // (words of the reader's, no direction, no roll) that the open story
    // offers to send again.
    void handBackOfferedMove(const TurnGeneration::Origin& origin);
    // Puts a direction into its story's direction copy by the rule of
    // handBackMove.
    void handBackDirection(const QString& storyID, const DirectionDraft& direction);
    // Removes the direction handed back to `story`'s direction copy once the
    // story shows it written.
    void settleHandedBackDirection(const Domain::Story& story);
    // Gives up the kept rewrite: its words go back to its story's direction
    // copy, and "Try again" no longer offers it.
    void forgetRewrite();
    // After a read of the saved story with the kept rewrite's stream over:
    // the host has not written it (it is gone from the store if the read
    // shows it written), and unless "Try again" offers it, it is given up.
    void settleRewrite();
    // send without the double-press window: "Try again" after its check.
    void sendMove(Domain::ActionMode mode, QString text, std::optional<Domain::DirectorIntent> director,
                  std::optional<QString> rollID);
    QCoro::Task<> checkThenResend(TurnGeneration::Origin origin, TurnGeneration::Origin shown,
                                  std::optional<qint64> failedRevision, quint64 epoch,
                                  QString storyID);
    // story/eraseundo.cpp
    QCoro::Task<> closeUndoWindowAfter(qint64 delayMs, TaskHandle timer);
    QCoro::Task<bool> closeUndoWindow(std::optional<TaskHandle> timer);
    QCoro::Task<bool> commitErase(PendingErase erase);

    std::unique_ptr<Fields> m_f;
    bool m_closing = false;
};
