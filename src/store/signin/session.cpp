#include "changebatch.h"
#include "clockpause.h"
#include "durations.h"
#include "signalwait.h"
#include "storecall.h"
#include "storyfields.h"

// The access key and the session it opens: the saved key as the keyring
// answers for it, adopting a key, signing out, and ending the local session
// when the production host refuses the key.

bool StoryStore::accessKeyKnown() const
{
    return m_f->session.accessKeyKnown;
}

void StoryStore::takeSavedKey(QString key, SecretStore::Reach reach)
{
    // A key adopted, or a session ended, before the keyring answered has
    // decided; but a key that comes after the start-up stopped waiting for
    // it, while nobody has signed in since, is the reader's and is taken up.
    // No key then: the notice given for a silent keyring ("no keyring")
    // gives way to what the keyring says (locked, say).
    if (m_f->session.accessKeyKnown) {
        if (std::exchange(m_f->session.keyringGaveUp, false) && m_f->session.accessKey.isEmpty() &&
            !m_f->session.signInState.isSigningIn()) {
            if (!key.isEmpty())
                use(std::move(key));
            else if (m_f->session.sessionNotice == Trouble::keyNotKept())
                setSessionNotice(Trouble::ofKeyring(reach));
        }
        return;
    }
    ChangeBatch batch(*this);
    assign(m_f->session.accessKeyKnown, true, &Store::SessionState::accessKeyKnownChanged);
    setAccessKey(std::move(key));
    // Signed out because the keyring would not answer: the reader is told why.
    if (m_f->session.accessKey.isEmpty())
        setSessionNotice(Trouble::ofKeyring(reach));
    setDraftIdentity(m_f->draftStore.identity(m_f->session.accessKey));
    setCreationRecovery(readCreationRecovery());
}

QCoro::Task<> StoryStore::stopWaitingForKeyring()
{
    // Nobody awaits this task: nothing may escape it.
    try {
        const QPointer<StoryStore> self(this);
        const bool waited = co_await pauseFor(clock(), StoreTimes::ms(StoreTimes::keyringPatience), lifetime());
        // A locked keyring has answered, and its read waits on the reader.
        if (!waited || !alive(self) || m_f->session.accessKeyKnown || m_f->session.keyringLocked)
            co_return;
        // A keyring that does not answer is one the sign-in cannot be kept in.
        takeSavedKey(QString(), SecretStore::Reach::unavailable);
        m_f->session.keyringGaveUp = true;
    } catch (...) {
    }
}

void StoryStore::keepInKeyring(QString key)
{
    m_f->session.keyringWanted = std::move(key);
    if (!m_f->session.keyringWriting)
        writeNextToKeyring();
}

void StoryStore::writeNextToKeyring()
{
    // One write at a time: an earlier write's late answer can neither undo a
    // later one (a sign-out's removal, a second sign-in's key) nor speak for it.
    Store::SessionState& session = m_f->session;
    if (!session.keyringWanted)
        return;
    const QString key = *std::exchange(session.keyringWanted, std::nullopt);
    session.keyringWriting = true;
    m_f->secrets.write(key, Keychain::accessKeyAccount(), this, [this, key](bool kept, SecretStore::Reach) {
        m_f->session.keyringWriting = false;
        // Only the key still in use, with no newer write behind it, is told of.
        if (!key.isEmpty() && !m_f->session.keyringWanted && key == m_f->session.accessKey)
            setSessionNotice(kept ? std::nullopt : std::optional(Trouble::keyNotKept()));
        writeNextToKeyring();
    });
}

QCoro::Task<bool> StoryStore::savedKeyRead()
{
    const QPointer<StoryStore> self(this);
    while (alive(self) && !m_f->session.accessKeyKnown)
        co_await waitForSignal(this, &StoryStore::accessKeyKnownChanged, 60'000, clock());
    co_return alive(self);
}

QCoro::Task<> StoryStore::use(QString key)
{
    const QPointer<StoryStore> self(this);
    if (key == m_f->session.accessKey)
        co_return;
    co_await flushPendingErase();
    if (!alive(self))
        co_return;
    if (!m_f->session.accessKey.isEmpty())
        emit m_f->session.sessionEnding();
    if (!alive(self))
        co_return;
    {
        ChangeBatch batch(*this);
        cancelGeneration(true);
        cancelTask(m_f->media.jobPollTask);
        ++m_f->openStory.epoch;
        ++m_f->session.epoch;
        assign(m_f->openStory.openingStoryID, std::optional<QString>(), &Store::OpenStoryState::openingStoryIDChanged);
        setCreationDraft(nullptr);
        setCreationRecovery(std::nullopt);

        assign(m_f->session.accessKeyKnown, true, &Store::SessionState::accessKeyKnownChanged);
        setAccessKey(key);
        setSignedInAccount(std::nullopt);
        // A refused write keeps the key for this run only, and the reader is
        // told once the keyring has answered.
        if (!key.isEmpty())
            setSessionNotice(std::nullopt);
        keepInKeyring(key);

        setStory(std::nullopt);
        setAsideReaderDrafts();
        setShowsPaths(false);
        setPathsFocusID(std::nullopt);
        setNextTurnPageBefore(std::nullopt);

        assign(m_f->library.stories, QList<HostAPI::StorySummary>(), &Store::LibraryState::libraryChanged);
        assign(m_f->library.loaded, false, &Store::LibraryState::libraryLoadChanged);
        assign(m_f->library.trouble, std::optional<Trouble>(), &Store::LibraryState::libraryLoadChanged);
        assign(m_f->drafting.worldThemes, QList<HostAPI::WorldTheme>(), &Store::DraftingState::worldThemesChanged);
        assign(m_f->media.imageCapabilities, HostAPI::ImageCapabilitiesResponse::empty(),
               &Store::MediaState::imageCapabilitiesChanged);
        setImageJobs({});
        assign(m_f->media.visualBibles, QMap<QString, Domain::VisualBible>(), &Store::MediaState::visualBiblesChanged);

        setDraftIdentity(m_f->draftStore.identity(key));
        setCreationRecovery(readCreationRecovery());

        assign(m_f->media.lastDirectorResult, std::optional<HostAPI::VisualDirectorResponse>(),
               &Store::MediaState::lastDirectorResultChanged);
        m_f->helper.reset();
        // No speech is fetched with a key no longer in use, and no account sees another's voices.
        m_f->narrator.leaveSession();
        setHostNotice(std::nullopt);
        clearProtocolNotice();
    }
    if (!alive(self))
        co_return;
    co_await probe({.announced = true, .catchUp = true});
}

QCoro::Task<> StoryStore::signOut()
{
    const QPointer<StoryStore> self(this);
    // One sign-out at a time: the key is given up once.
    if (m_f->session.signingOut)
        co_return;
    m_f->session.signingOut = true;
    co_await flushPendingErase();
    if (!alive(self))
        co_return;
    if (!m_f->session.accessKey.isEmpty()) {
        // The local session ends whatever the host answers: a failure is not reported.
        StoreCall call(*this, {.scope = StoreCall::Scope::store, .reports = false});
        co_await call.run([](StoryClientApi& api, CancelToken cancel) { return api.signOut(std::move(cancel)); });
        if (!alive(self))
            co_return;
    }
    m_f->session.signingOut = false;
    expireSession();
    co_await probe({.announced = true, .catchUp = true});
}

void StoryStore::expireSession()
{
    if (!m_f->session.accessKey.isEmpty())
        emit m_f->session.sessionEnding();
    // The stored move stays until the next key is taken, which forgets it
    // under the identity of nobody signed in: it goes back to its story's
    // composer now, while the identity that made it still holds.
    if (const std::optional<PendingAction> kept = storedPendingAction())
        handBackMove(*kept);
    // So does a rewrite asked for with a direction, which nothing else keeps.
    forgetRewrite();
    ChangeBatch batch(*this);
    // Host-wide reads and story reads of the ended session land nowhere.
    ++m_f->session.epoch;
    ++m_f->openStory.epoch;
    if (m_f->session.endpoint == m_f->production)
        keepInKeyring(QString());
    assign(m_f->session.accessKeyKnown, true, &Store::SessionState::accessKeyKnownChanged);
    setAccessKey(QString());
    setSignedInAccount(std::nullopt);

    assign(m_f->library.stories, QList<HostAPI::StorySummary>(), &Store::LibraryState::libraryChanged);
    assign(m_f->library.loaded, false, &Store::LibraryState::libraryLoadChanged);
    assign(m_f->library.trouble, std::optional<Trouble>(), &Store::LibraryState::libraryLoadChanged);
    assign(m_f->openStory.openingStoryID, std::optional<QString>(), &Store::OpenStoryState::openingStoryIDChanged);
    setStory(std::nullopt);
    setAsideReaderDrafts();
    setShowsPaths(false);
    setPathsFocusID(std::nullopt);
    setNextTurnPageBefore(std::nullopt);
    assign(m_f->drafting.worldThemes, QList<HostAPI::WorldTheme>(), &Store::DraftingState::worldThemesChanged);

    // The copies of the identity kept while no one is signed in go; the
    // account's own identity keeps its copies for its next sign-in.
    m_f->draftStore.removeIdentity(m_f->session.accessKey);
    setDraftIdentity(m_f->draftStore.identity(m_f->session.accessKey));

    assign(m_f->media.imageCapabilities, HostAPI::ImageCapabilitiesResponse::empty(),
           &Store::MediaState::imageCapabilitiesChanged);
    setImageJobs({});
    assign(m_f->media.visualBibles, QMap<QString, Domain::VisualBible>(), &Store::MediaState::visualBiblesChanged);

    m_f->narrator.leaveSession();

    setSignInState(SignInState::idle());
    setLastFailure(std::nullopt);
    setLastFailedOrigin(std::nullopt);
    setHostNotice(std::nullopt);
    clearProtocolNotice();
}
