#include "storystore.h"

#include "attempt.h"
#include "changebatch.h"
#include "media/mediaaudiopiece.h"
#include "settingswriter.h"
#include "story/storymerge.h"
#include "storyclientforwarder.h"
#include "storyfields.h"

// The store's state: creation, the getters and simple setters of observed
// fields, change batching, and `report`, the one way errors reach the reader.

namespace {

StoryClientFactory factoryOf(const Store::Environment& environment)
{
    return environment.clientFactory ? environment.clientFactory
                                     : StoryClientForwarder::factory(environment.timing);
}

AudioPieceFactory audioPiecesOf(const Store::Environment& environment)
{
    return environment.audioPieces ? environment.audioPieces : MediaAudioPiece::factory(*environment.timing.clock);
}

} // namespace

StoryStore::Fields::Fields(Environment& environment)
    : defaults(environment.defaults),
      secrets(environment.secrets),
      production(environment.production),
      timing(environment.timing),
      clientFactory(factoryOf(environment)),
      draftStore(environment.defaults, environment.draftFolder),
      narrator(audioPiecesOf(environment)),
      session(environment.endpoint.value_or(environment.production))
{
}

void StoryStore::Fields::forwardTo(StoryStore& facade)
{
    using namespace Store;
    QObject::connect(&status, &StatusState::busyChanged, &facade, &StoryStore::busyChanged);
    QObject::connect(&status, &StatusState::lastFailureChanged, &facade, &StoryStore::lastFailureChanged);

    QObject::connect(&session, &SessionState::sessionEnding, &facade, &StoryStore::sessionEnding);
    QObject::connect(&session, &SessionState::requiresSignInChanged, &facade, &StoryStore::requiresSignInChanged);
    QObject::connect(&session, &SessionState::accessKeyKnownChanged, &facade, &StoryStore::accessKeyKnownChanged);
    QObject::connect(&session, &SessionState::accessKeyChanged, &facade, &StoryStore::accessKeyChanged);
    QObject::connect(&session, &SessionState::signedInAccountChanged, &facade, &StoryStore::signedInAccountChanged);
    QObject::connect(&session, &SessionState::sessionNoticeChanged, &facade, &StoryStore::sessionNoticeChanged);
    QObject::connect(&session, &SessionState::connectionChanged, &facade, &StoryStore::connectionChanged);
    QObject::connect(&session, &SessionState::signInStateChanged, &facade, &StoryStore::signInStateChanged);
    QObject::connect(&session, &SessionState::signInSwitchPendingChanged, &facade, &StoryStore::signInSwitchPendingChanged);
    QObject::connect(&session, &SessionState::billingReturnChanged, &facade, &StoryStore::billingReturnChanged);
    QObject::connect(&session, &SessionState::showsAccountChanged, &facade, &StoryStore::showsAccountChanged);

    QObject::connect(&library, &LibraryState::libraryChanged, &facade, &StoryStore::libraryChanged);
    QObject::connect(&library, &LibraryState::libraryLoadChanged, &facade, &StoryStore::libraryLoadChanged);
    QObject::connect(&library, &LibraryState::showsPathsChanged, &facade, &StoryStore::showsPathsChanged);
    QObject::connect(&library, &LibraryState::pathsFocusIDChanged, &facade, &StoryStore::pathsFocusIDChanged);

    QObject::connect(&drafting, &DraftingState::draftIdentityChanged, &facade, &StoryStore::draftIdentityChanged);
    QObject::connect(&drafting, &DraftingState::isCreatingStoryChanged, &facade, &StoryStore::isCreatingStoryChanged);
    QObject::connect(&drafting, &DraftingState::worldThemesChanged, &facade, &StoryStore::worldThemesChanged);
    QObject::connect(&drafting, &DraftingState::draftingFieldsChanged, &facade, &StoryStore::draftingFieldsChanged);
    QObject::connect(&drafting, &DraftingState::creationDraftChanged, &facade, &StoryStore::creationDraftChanged);
    QObject::connect(&drafting, &DraftingState::creationRecoveryChanged, &facade, &StoryStore::creationRecoveryChanged);
    QObject::connect(&drafting, &DraftingState::creationIdeaChanged, &facade, &StoryStore::creationIdeaChanged);

    QObject::connect(&openStory, &OpenStoryState::storyChanged, &facade, &StoryStore::storyChanged);
    QObject::connect(&openStory, &OpenStoryState::openingStoryIDChanged, &facade, &StoryStore::openingStoryIDChanged);
    QObject::connect(&openStory, &OpenStoryState::nextTurnPageBeforeChanged, &facade, &StoryStore::nextTurnPageBeforeChanged);
    QObject::connect(&openStory, &OpenStoryState::isLoadingEarlierTurnsChanged, &facade, &StoryStore::isLoadingEarlierTurnsChanged);
    QObject::connect(&openStory, &OpenStoryState::pendingEraseChanged, &facade, &StoryStore::pendingEraseChanged);
    QObject::connect(&openStory, &OpenStoryState::isConfirmingEraseChanged, &facade, &StoryStore::isConfirmingEraseChanged);
    QObject::connect(&openStory, &OpenStoryState::readerGameDraftsChanged, &facade, &StoryStore::readerGameDraftsChanged);
    QObject::connect(&openStory, &OpenStoryState::readerCarryDraftsChanged, &facade, &StoryStore::readerCarryDraftsChanged);

    QObject::connect(&passage, &PassageState::generationChanged, &facade, &StoryStore::generationChanged);
    QObject::connect(&passage, &PassageState::failedRevisionChanged, &facade, &StoryStore::failedRevisionChanged);
    QObject::connect(&passage, &PassageState::lastFailedOriginChanged, &facade, &StoryStore::lastFailedOriginChanged);
    QObject::connect(&passage, &PassageState::hostNoticeChanged, &facade, &StoryStore::hostNoticeChanged);
    QObject::connect(&passage, &PassageState::protocolNoticeChanged, &facade, &StoryStore::protocolNoticeChanged);
    QObject::connect(&passage, &PassageState::protocolNoticeLogChanged, &facade, &StoryStore::protocolNoticeLogChanged);

    QObject::connect(&media, &MediaState::imageCapabilitiesChanged, &facade, &StoryStore::imageCapabilitiesChanged);
    QObject::connect(&media, &MediaState::imageJobsChanged, &facade, &StoryStore::imageJobsChanged);
    QObject::connect(&media, &MediaState::lastDirectorResultChanged, &facade, &StoryStore::lastDirectorResultChanged);
    QObject::connect(&media, &MediaState::visualBiblesChanged, &facade, &StoryStore::visualBiblesChanged);
    QObject::connect(&media, &MediaState::portraitsChanged, &facade, &StoryStore::portraitsChanged);
    QObject::connect(&media, &MediaState::portraitsAvailableChanged, &facade, &StoryStore::portraitsAvailableChanged);
    QObject::connect(&media, &MediaState::portraitsPendingChanged, &facade, &StoryStore::portraitsPendingChanged);
    QObject::connect(&media, &MediaState::drawingPortraitChanged, &facade, &StoryStore::drawingPortraitChanged);
}

StoryStore::StoryStore(Environment environment, QObject* parent)
    : QObject(parent), m_f(std::make_unique<Fields>(environment))
{
    m_f->forwardTo(*this);
    // Changes left to the settings' own update reach the file off the main
    // thread: a synced write there held the window up as a passage settled.
    SettingsWriter::of(m_f->defaults);
    // The saved key, the identity remembered for it, and that identity's
    // new-story recovery copy. Nothing is sent. The keyring is not waited
    // for: its answer may come later, from the event loop (takeSavedKey).
    m_f->session.requiresSignIn = m_f->session.endpoint == m_f->production;
    m_f->secrets.read(Keychain::accessKeyAccount(), this, [this](std::optional<QString> key, SecretStore::Reach reach) {
        takeSavedKey(key.value_or(QString()), reach);
    });
    if (!m_f->session.accessKeyKnown) {
        // A locked keyring is no silent one: its read waits on the reader.
        m_f->secrets.askLocked(this, [this](bool locked) { m_f->session.keyringLocked = locked; });
        stopWaitingForKeyring();
    }
}

StoryStore::~StoryStore()
{
    // Tasks resumed by these cancellations find the store closing and stop.
    m_closing = true;
    for (auto* task : {&m_f->passage.streamTask, &m_f->media.jobPollTask, &m_f->media.portraitPollTask,
                       &m_f->session.linkWatch})
        cancelTask(*task);
    m_f->openStory.eraseTimer.stop();
    m_f->helper.reset();
    m_f->lifetime.cancel();
    // A key still waiting its turn for the keyring (a sign-out's removal
    // behind a sign-in's save) goes now, answered to nobody: the keyring
    // carries its calls out in the order they came.
    if (m_f->session.keyringWanted)
        m_f->secrets.write(*std::exchange(m_f->session.keyringWanted, std::nullopt), Keychain::accessKeyAccount(),
                           nullptr, {});
}

DraftStore& StoryStore::draftStore() { return m_f->draftStore; }
Narrator& StoryStore::narrator() { return m_f->narrator; }
StoryHelper& StoryStore::helper() { return m_f->helper; }

// ---- Plumbing -----------------------------------------------------------------

bool StoryStore::alive(const QPointer<StoryStore>& store)
{
    return store && !store->m_closing;
}

std::shared_ptr<StoryClientApi> StoryStore::client() const
{
    return clientFor(m_f->session.endpoint, m_f->session.accessKey);
}

std::shared_ptr<StoryClientApi> StoryStore::sessionClient() const
{
    return client();
}

std::shared_ptr<StoryClientApi> StoryStore::clientFor(const HostEndpoint& endpoint, const QString& accessKey) const
{
    return m_f->clientFactory(endpoint, accessKey);
}

const CancelToken& StoryStore::lifetime() const
{
    return m_f->lifetime;
}

void StoryStore::insertBusy(Busy member)
{
    m_f->status.busy.insert(member);
    notify(&Store::StatusState::busyChanged);
}

void StoryStore::removeBusy(Busy member)
{
    m_f->status.busy.remove(member);
    notify(&Store::StatusState::busyChanged);
}

// ---- State and troubles ---------------------------------------------------------

const HostEndpoint& StoryStore::endpoint() const { return m_f->session.endpoint; }
bool StoryStore::requiresSignIn() const { return m_f->session.requiresSignIn; }
StoryStore::BusySet StoryStore::busy() const { return m_f->status.busy; }
bool StoryStore::isBusy(Busy member) const { return m_f->status.busy.contains(member); }
const std::optional<StoryStore::Trouble>& StoryStore::lastFailure() const { return m_f->status.lastFailure; }
const std::optional<TurnGeneration::Origin>& StoryStore::lastFailedOrigin() const { return m_f->passage.lastFailedOrigin; }
const std::optional<StoryStore::Trouble>& StoryStore::hostNotice() const { return m_f->passage.hostNotice; }

void StoryStore::clearLastFailure() { setLastFailure(std::nullopt); }
void StoryStore::clearLastFailedOrigin() { setLastFailedOrigin(std::nullopt); }
void StoryStore::clearHostNotice() { setHostNotice(std::nullopt); }

void StoryStore::setLastFailure(std::optional<Trouble> trouble)
{
    assign(m_f->status.lastFailure, std::move(trouble), &Store::StatusState::lastFailureChanged);
}

void StoryStore::setLastFailedOrigin(std::optional<TurnGeneration::Origin> origin)
{
    // A move offered again is the reader's again, in the composer where it
    // was written, however it ended unwritten: refused, overtaken by the
    // story, cut off, or left behind by a quit or a crash and found at the
    // next open. "Try again" then sends what the composer shows.
    if (origin)
        handBackOfferedMove(*origin);
    assign(m_f->passage.lastFailedOrigin, std::move(origin), &Store::PassageState::lastFailedOriginChanged);
}

void StoryStore::setHostNotice(std::optional<Trouble> notice)
{
    assign(m_f->passage.hostNotice, std::move(notice), &Store::PassageState::hostNoticeChanged);
}

StoryStore::Trouble StoryStore::signInTrouble(const std::exception_ptr& error)
{
    return Trouble::signIn(error);
}

void StoryStore::report(std::exception_ptr error)
{
    if (!error || isCancellation(error))
        return;
    const std::optional<StoryClientError> failure = clientErrorOf(error);
    if (failure && failure->isHost() && (failure->status() == 401 || failure->status() == 403) &&
        m_f->session.endpoint == m_f->production) {
        // Without a key there is no session to end: the reader is signed out
        // already, keeps the notice that says why, and whatever the keyring
        // holds (a locked one may still hold their key) stays there.
        if (m_f->session.accessKey.isEmpty())
            return;
        // The reader is giving the key up: a request refused meanwhile (the
        // host may have let the key go first) ends nothing the sign-out
        // does not end itself, and says nothing of a sign-in that ended.
        if (m_f->session.signingOut)
            return;
        expireSession();
        // The sign-in screen says why it is back.
        setSessionNotice(Trouble::sessionEnded());
        return;
    }
    ChangeBatch batch(*this);
    setLastFailure(Trouble::fromError(error));
    setLastFailedOrigin(std::nullopt);
    // Only the connection watch turns a ready connection unreachable.
    if (!m_f->session.connection.isReady() && failure && failure->kind() == StoryClientError::Kind::unreachable)
        setConnection(Connection::unreachable(Trouble::fromError(error)));
    // A change refused because the story moved on elsewhere (another window
    // or device wrote, erased or rewrote meanwhile): the story shown is read
    // again, so the reader sees what changed and a second try is made
    // against the host's revision rather than refused the same way again.
    if (failure && failure->isHostCode(QStringLiteral("revision_conflict")) && m_f->openStory.story)
        QMetaObject::invokeMethod(this, [this] { refreshStory(); }, Qt::QueuedConnection);
}

// ---- Session fields ---------------------------------------------------------------

const QString& StoryStore::accessKey() const { return m_f->session.accessKey; }
const QString& StoryStore::draftIdentity() const { return m_f->drafting.draftIdentity; }

void StoryStore::setAccessKey(QString key)
{
    ChangeBatch batch(*this);
    assign(m_f->session.accessKey, std::move(key), &Store::SessionState::accessKeyChanged);
    assign(m_f->session.requiresSignIn, m_f->session.accessKey.isEmpty() && m_f->session.endpoint == m_f->production,
           &Store::SessionState::requiresSignInChanged);
}

const std::optional<SignIn::Account>& StoryStore::signedInAccount() const { return m_f->session.signedInAccount; }
const std::optional<Store::Trouble>& StoryStore::sessionNotice() const { return m_f->session.sessionNotice; }

void StoryStore::setSignedInAccount(std::optional<SignIn::Account> account)
{
    assign(m_f->session.signedInAccount, std::move(account), &Store::SessionState::signedInAccountChanged);
}

void StoryStore::setSessionNotice(std::optional<Trouble> notice)
{
    assign(m_f->session.sessionNotice, std::move(notice), &Store::SessionState::sessionNoticeChanged);
}

void StoryStore::setDraftIdentity(QString identity)
{
    assign(m_f->drafting.draftIdentity, std::move(identity), &Store::DraftingState::draftIdentityChanged);
    // The reader whose session ended is back: the sheets left unsaved then
    // are theirs again, under anything unsaved since.
    const auto aside = m_f->openStory.gameDraftsSetAside.constFind(m_f->drafting.draftIdentity);
    if (aside == m_f->openStory.gameDraftsSetAside.constEnd())
        return;
    QMap<QString, Domain::GameState> drafts = *aside;
    m_f->openStory.gameDraftsSetAside.erase(aside);
    drafts.insert(m_f->openStory.readerGameDrafts);
    setReaderGameDrafts(std::move(drafts));
}

void StoryStore::setAsideReaderDrafts()
{
    // Sheets a session leaves unsaved stay with the identity that made them,
    // never shown to another; a private note has its recovery copy.
    if (!m_f->openStory.readerGameDrafts.isEmpty() && !m_f->drafting.draftIdentity.isEmpty())
        m_f->openStory.gameDraftsSetAside.insert(m_f->drafting.draftIdentity, m_f->openStory.readerGameDrafts);
    setReaderGameDrafts({});
    setReaderCarryDrafts({});
}

std::optional<StoryDraftRecovery> StoryStore::readCreationRecovery()
{
    return m_f->draftStore.read<StoryDraftRecovery>(m_f->drafting.draftIdentity, QString(), DraftEditor::creation);
}

void StoryStore::setCreationRecovery(std::optional<StoryDraftRecovery> recovery)
{
    assign(m_f->drafting.creationRecovery, std::move(recovery), &Store::DraftingState::creationRecoveryChanged);
}

// ---- Connection, library, sign-in, links ---------------------------------------------

const StoryStore::Connection& StoryStore::connection() const { return m_f->session.connection; }
const QList<HostAPI::StorySummary>& StoryStore::library() const { return m_f->library.stories; }
bool StoryStore::libraryLoaded() const { return m_f->library.loaded; }
const std::optional<Store::Trouble>& StoryStore::libraryTrouble() const { return m_f->library.trouble; }
bool StoryStore::watchesLink() const { return m_f->session.watchesLink; }
const StoryStore::SignInState& StoryStore::signInState() const { return m_f->session.signInState; }
bool StoryStore::signInSwitchPending() const { return m_f->session.signInSwitchPending; }
const std::optional<StoryStore::BillingReturnEvent>& StoryStore::billingReturn() const { return m_f->session.billingReturn; }
bool StoryStore::showsAccount() const { return m_f->session.showsAccount; }
bool StoryStore::isCreatingStory() const { return m_f->drafting.isCreatingStory; }

void StoryStore::setConnection(Connection connection)
{
    assign(m_f->session.connection, std::move(connection), &Store::SessionState::connectionChanged);
}

void StoryStore::setSignInState(SignInState state)
{
    assign(m_f->session.signInState, std::move(state), &Store::SessionState::signInStateChanged);
}

void StoryStore::setShowsAccount(bool shown)
{
    assign(m_f->session.showsAccount, shown, &Store::SessionState::showsAccountChanged);
}

void StoryStore::setCreatingStory(bool shown)
{
    assign(m_f->drafting.isCreatingStory, shown, &Store::DraftingState::isCreatingStoryChanged);
}

// ---- The open story ---------------------------------------------------------------------

const std::optional<Domain::Story>& StoryStore::story() const { return m_f->openStory.story; }
const std::optional<QString>& StoryStore::openingStoryID() const { return m_f->openStory.openingStoryID; }
std::optional<qint64> StoryStore::nextTurnPageBefore() const { return m_f->openStory.nextTurnPageBefore; }
bool StoryStore::isLoadingEarlierTurns() const { return m_f->openStory.isLoadingEarlierTurns; }
const std::optional<TurnGeneration>& StoryStore::generation() const { return m_f->passage.generation; }
bool StoryStore::isGenerating() const { return m_f->passage.generation.has_value(); }
const std::optional<StoryStore::PendingErase>& StoryStore::pendingErase() const { return m_f->openStory.pendingErase; }
bool StoryStore::isConfirmingErase() const { return m_f->openStory.isConfirmingErase; }

void StoryStore::setStory(std::optional<Domain::Story> story)
{
    // The library's row of the story shows its latest passage and the count
    // of its passages, as the host lists them: however a passage reached the
    // story (its stream ended, the saved story was read after a cut or a
    // refused move, another window's passage was followed), the row follows.
    const bool rowChanged = StoryMerge::changesLatestPassage(m_f->openStory.story, story);
    // A direction handed back to its page is checked as its story opens (it
    // may be a copy of an earlier run) and at every read while it waits.
    const bool opened = story && (!m_f->openStory.story || m_f->openStory.story->id != story->id);
    assign(m_f->openStory.story, std::move(story), &Store::OpenStoryState::storyChanged);
    if (const auto& open = m_f->openStory.story;
        open && (opened || m_f->drafting.directionsHandedBack.contains(open->id)))
        settleHandedBackDirection(*open);
    // A rewrite the story shows written is held no longer.
    if (auto& kept = m_f->passage.keptRewrite; kept && m_f->openStory.story && kept->isWrittenIn(*m_f->openStory.story))
        kept.reset();
    if (rowChanged)
        readLibraryAgainSoon();
}

void StoryStore::setNextTurnPageBefore(std::optional<qint64> before)
{
    assign(m_f->openStory.nextTurnPageBefore, before, &Store::OpenStoryState::nextTurnPageBeforeChanged);
}

// ---- New stories ----------------------------------------------------------------------------

const QList<HostAPI::WorldTheme>& StoryStore::worldThemes() const { return m_f->drafting.worldThemes; }
StoryDraft* StoryStore::creationDraft() const { return m_f->drafting.creationDraft; }
const std::optional<StoryDraftRecovery>& StoryStore::creationRecovery() const { return m_f->drafting.creationRecovery; }
const std::optional<StoryStore::StarterIdea>& StoryStore::creationIdea() const { return m_f->drafting.creationIdea; }

void StoryStore::setCreationDraft(StoryDraft* draft)
{
    if (m_f->drafting.creationDraft == draft)
        return;
    m_f->drafting.creationDraft = draft;
    notify(&Store::DraftingState::creationDraftChanged);
}

void StoryStore::setCreationIdea(std::optional<StarterIdea> idea)
{
    assign(m_f->drafting.creationIdea, std::move(idea), &Store::DraftingState::creationIdeaChanged);
}

// ---- Images, portraits, visual bibles ----------------------------------------------------------

const HostAPI::ImageCapabilitiesResponse& StoryStore::imageCapabilities() const { return m_f->media.imageCapabilities; }
const QList<Domain::ImageJob>& StoryStore::imageJobs() const { return m_f->media.imageJobs; }
const std::optional<HostAPI::VisualDirectorResponse>& StoryStore::lastDirectorResult() const
{
    return m_f->media.lastDirectorResult;
}
const QMap<QString, Domain::VisualBible>& StoryStore::visualBibles() const { return m_f->media.visualBibles; }
const QMap<QString, Domain::CharacterPortrait>& StoryStore::portraits() const { return m_f->media.portraits; }
const QSet<QString>& StoryStore::portraitsPending() const { return m_f->media.portraitsPending; }
const std::optional<QString>& StoryStore::drawingPortrait() const { return m_f->media.drawingPortrait; }

// ---- Reader pages and the paths view -------------------------------------------------------------

const QMap<QString, Domain::GameState>& StoryStore::readerGameDrafts() const { return m_f->openStory.readerGameDrafts; }
const QMap<QString, QString>& StoryStore::readerCarryDrafts() const { return m_f->openStory.readerCarryDrafts; }
bool StoryStore::showsPaths() const { return m_f->library.showsPaths; }
const std::optional<QString>& StoryStore::pathsFocusID() const { return m_f->library.pathsFocusID; }

void StoryStore::setReaderGameDrafts(QMap<QString, Domain::GameState> drafts)
{
    assign(m_f->openStory.readerGameDrafts, std::move(drafts), &Store::OpenStoryState::readerGameDraftsChanged);
}

void StoryStore::setReaderCarryDrafts(QMap<QString, QString> drafts)
{
    assign(m_f->openStory.readerCarryDrafts, std::move(drafts), &Store::OpenStoryState::readerCarryDraftsChanged);
}

void StoryStore::setShowsPaths(bool shown)
{
    assign(m_f->library.showsPaths, shown, &Store::LibraryState::showsPathsChanged);
}

void StoryStore::setConfirmingErase(bool shown)
{
    assign(m_f->openStory.isConfirmingErase, shown, &Store::OpenStoryState::isConfirmingEraseChanged);
}

void StoryStore::setPathsFocusID(std::optional<QString> storyID)
{
    assign(m_f->library.pathsFocusID, std::move(storyID), &Store::LibraryState::pathsFocusIDChanged);
}
