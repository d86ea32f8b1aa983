#include "storytesting.h"
#include "refusedkey.h"

#include "drafting/bundledlibrary.h"
#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "helper/storyhelper.h"
#include "hoststate.h"
#include "stories.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using PendingCall = testsupport::Pending<void>;
using State = StoryStore::Connection::State;

namespace {
// The key the harness's keyring starts with, so a fresh store is already signed in with it, and a
// restart falls back to it when a newer key was not kept.
const QString readerKey = QString::fromLatin1(storyhost::kTestAccessKey);
const QString otherKey = QStringLiteral("qm-other-key-abcdefghijklmnopqrstuvwxyz012345");
// The settings entry for a move waiting to be sent. A new key removes it, while a session ended by
// a refused key leaves it, so the tests plant a dummy value here and look for it afterwards.
const QString storedMoveKey = QStringLiteral("story.pendingAction");

// The smallest payload DraftStore can save and read back: one required text field, enough to tell
// whose copy survived.
struct Recovered {
    QString text;
    static constexpr auto wireFields() { return std::tuple{wire::required("text", &Recovered::text)}; }
};

// A store given something in every field a new session resets, by its own
// operations on the fake client: a story open with older turns left, another
// story opening behind the erase it sends first (which the host holds), the
// library, world themes, picture capabilities, a visual bible, the visual
// director's answer and its job, the reader pages' and paths view's state, and
// a passage being written, with a notice from the host. The calls are forgotten.
struct FilledSession {
    // While this answer is held, the opening of s2 stays behind the erase. No test here releases
    // it, so the session changes with the opening still unfinished.
    std::shared_ptr<FakeStoryClients::Held> erase;
    // Optional because the open may start only near the end of the constructor, once the erase is
    // begun and held.
    std::optional<testsupport::Pending<void>> opening;
    std::shared_ptr<FrameFeed> stream;

    // The order matters: the session is filled first, then the erase is begun and its answer held,
    // and only then is s2 opened. A failing QVERIFY returns from this constructor alone, so the
    // calling test runs on, already marked as failed.
    explicit FilledSession(FakeStore& f)
    {
        StoryStore& store = f.store();
        f.open(story("s1", 3, 1, 2), 1);
        f.fake->answer("stories", QList<HostAPI::StorySummary>{summary("s1")});
        finish(store.refreshLibrary());
        HostAPI::WorldTheme theme;
        theme.id = QStringLiteral("coastal");
        f.fake->answer("worldThemes", QList<HostAPI::WorldTheme>{theme});
        finish(store.loadWorldThemes());
        HostAPI::ImageCapabilitiesResponse capabilities = HostAPI::ImageCapabilitiesResponse::empty();
        capabilities.workflows.append(HostAPI::ImageWorkflowInfo{});
        f.fake->answer("imageCapabilities", capabilities);
        finish(store.loadImageCapabilities());
        HostAPI::VisualDirectorResponse directed;
        // This job is what fills imageJobs(); the director's answer itself is kept apart as
        // lastDirectorResult(). A new key clears both, but an ended session clears only the jobs.
        directed.jobs = {job("j1", Domain::ImageJobStatus::running)};
        f.fake->answer("directVisuals", directed);
        QVERIFY(finish(store.directVisuals(HostAPI::VisualDirectorRequest{})));
        finish(store.loadVisualBible(QStringLiteral("c1")));
        store.setReaderGameDrafts({{QStringLiteral("s1"), Domain::GameState{}}});
        store.setReaderCarryDrafts({{QStringLiteral("s1"), QStringLiteral("half a thought")}});
        store.setShowsPaths(true);
        store.setPathsFocusID(QStringLiteral("s1"));

        store.beginErase();
        // Held before open() is called, because open() sends the erase first; set later, the hold
        // could miss it.
        erase = f.fake->hold("erase", story("s1", 4, 1, 1));
        opening.emplace(store.open(QStringLiteral("s2")));
        QCOMPARE(store.openingStoryID(), std::optional<QString>("s2"));

        stream = f.startWriting();
        stream->push(frames::notice(QStringLiteral("The host says hello.")));
        // The notice comes through the stream and needs the event loop to run, hence the retrying
        // check.
        QTRY_VERIFY(store.hostNotice());

        // Proves the fields really are filled. Without these checks, a later test for emptiness
        // would pass even if the reset did nothing.
        QVERIFY(store.story() && store.nextTurnPageBefore());
        QVERIFY(!store.library().isEmpty() && !store.worldThemes().isEmpty());
        QVERIFY(!store.imageCapabilities().workflows.isEmpty());
        QVERIFY(!store.imageJobs().isEmpty() && !store.visualBibles().isEmpty() && store.lastDirectorResult());
        // The erase is already sent and would otherwise head the list, so that a sign-out's exact
        // sequence of signOut and health could not be compared.
        f.fake->clearCalls();
    }
};

// An account for a key of the stand-in host.
void addKey(storyhost::StoryHost& host, const QString& key, const std::string& email)
{
    auto guard = host.lock();
    host.state().accessKeys.insert(key.toStdString());
    host.state().keyOwners[key.toStdString()] = email;
}

// Ties the story to one key, so that a library read with another key does not list it. That makes
// it visible whose answer filled the library.
void seedFor(storyhost::StoryHost& host, const std::string& id, const QString& key)
{
    auto guard = host.lock();
    storyhost::seedStory(host.state(), id, 2);
    host.state().storyKeys[id] = key.toStdString();
}

// Keeps the library's order, so comparisons with it depend on order too.
QStringList libraryIDs(const StoryStore& store)
{
    QStringList ids;
    for (const auto& s : store.library())
        ids.append(s.id);
    return ids;
}
} // namespace

// Qt Test runs each private slot as a test of its own, and the slot ending in _data supplies rows
// to the one it is named after. Each test builds its own store and keyring, so none depends on
// what another left behind.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void theKeyInUseSendsNothing();
    void newKeyResetsInOneBatchThenProbes();
    void identityFollowsTheAccountOnceProbed();
    void refusedKeychainWriteKeepsTheKeyForTheRun();
    void emptyKeyEndsWithoutKey();
    void expireSessionLeavesStreamDraftAndHelper();
    void expireSessionRemovesTheSignedOutIdentitysCopies();
    void signOutWithTheHostDown();
    void signOutOverHttp();
    void oldSessionAnswersLandNowhere_data();
    void oldSessionAnswersLandNowhere();
    void openHeldAcrossAnEndedSessionOpensNothing();
    void aSignOutWhileTheKeyIsBeingSavedKeepsNoKey();
    void aSaveAnsweredAfterANewerOneDoesNotWin();
    void aRefusedSaveIsToldWhenTheKeyringAnswers();
};

// Passing use() the key already held must be no change at all: no request, no signal, and no break
// with calls under way. If it counted as a new session, the re-read would be dropped and the
// revision would stay at 3 instead of reaching 4.
void TestSession::theKeyInUseSendsNothing()
{
    FakeStore f;
    // A story open, its re-read under way.
    f.open(story("s1", 3, 1, 2));
    auto reread = f.fake->hold("storyPage", page(story("s1", 4, 1, 3)));
    testsupport::Pending<void> rereading(f.store().refreshStory());
    // Cleared after the re-read has started, so its own request is not counted against use().
    f.fake->clearCalls();
    QSignalSpy keys(&f.store(), &StoryStore::accessKeyChanged);
    finish(f.store().use(readerKey));
    QCOMPARE(f.fake->calls().size(), 0);
    QCOMPARE(keys.count(), 0);
    // The session goes on: the re-read lands.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    QCOMPARE(f.store().story()->revision, 4);
}

// Checks that a new key clears the whole session before anyone is told and before the probe sends
// anything. A slot connected to any of the eight signals must never see, say, the new key beside
// the old story.
void TestSession::newKeyResetsInOneBatchThenProbes()
{
    FakeStore f;
    StoryStore& store = f.store();
    // A sign-in link the reader switched to, refused.
    f.fake->fail("redeemSignInLink", SignIn::Failure(SignIn::Failure::Kind::noToken));
    // With a key held, receiving a link only asks whether to switch. The confirmation redeems it
    // and meets the refusal set above, which leaves a trouble in signInState().
    finish(store.receive(QUrl(QStringLiteral("quillmere://sign-in?token=abcdefghijklmnopqrstuvwxyz0123456789ABCD"))));
    finish(store.confirmSignInSwitch());
    QVERIFY(store.signInState().trouble());
    f.harness.settings().setValue(storedMoveKey, QByteArray("{}"));
    FilledSession filled(f);
    const auto& stream = filled.stream;
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    // Older turns asked for in the old session, to fail late.
    auto older = f.fake->holdFailure("olderTurns", StoryClientError::host(422, QString(), QStringLiteral("Late.")));
    testsupport::Pending<void> loading(store.loadEarlierTurns());
    // Must follow the call for older turns: the check below takes any recorded call as a sign that
    // the probe has begun, and would otherwise skip every signal.
    f.fake->clearCalls();
    const auto failure = store.lastFailure();
    const auto signIn = store.signInState();
    const quint64 helperEpoch = store.helper().epoch();
    // Worked out by a second DraftStore on the same settings and folder, before the switch: the
    // identity that belongs to the key while the host has not yet named its account.
    const QString newIdentity = DraftStore(f.harness.settings(), f.harness.draftFolder()).identity(otherKey);

    // Every slot, on whichever signal, sees the whole reset and no probe yet.
    int seen = 0;
    // Runs inside the emitting signal, so it sees the store exactly as a connected slot would.
    // Signals from the probe are let through unchecked, since by then the fields are being filled
    // again.
    const auto whole = [&] {
        if (!f.fake->calls().isEmpty())
            return;  // the probe's own changes
        ++seen;
        QCOMPARE(store.accessKey(), otherKey);
        QVERIFY(!store.story() && !store.openingStoryID() && !store.nextTurnPageBefore());
        QVERIFY(store.library().isEmpty() && store.worldThemes().isEmpty());
        QCOMPARE(store.imageCapabilities(), HostAPI::ImageCapabilitiesResponse::empty());
        QVERIFY(store.imageJobs().isEmpty() && store.visualBibles().isEmpty());
        QVERIFY(store.readerGameDrafts().isEmpty() && store.readerCarryDrafts().isEmpty());
        QVERIFY(!store.showsPaths() && !store.pathsFocusID());
        QVERIFY(!store.hostNotice() && !store.lastDirectorResult() && !store.generation());
        QCOMPARE(store.draftIdentity(), newIdentity);
        // Untouched by a new key (the probe's library read then clears it:
        // no move failed that could be sent again).
        QCOMPARE(store.lastFailure(), failure);
        QCOMPARE(f.fake->calls().size(), 0);
    };
    // Each of these eight signals must come exactly once before the probe's first call, which
    // gives the 8 expected below. One left out would make it 7, one sent twice 9.
    for (auto changed : {&StoryStore::accessKeyChanged, &StoryStore::storyChanged, &StoryStore::libraryChanged,
                         &StoryStore::generationChanged, &StoryStore::draftIdentityChanged,
                         &StoryStore::imageCapabilitiesChanged, &StoryStore::showsPathsChanged,
                         &StoryStore::hostNoticeChanged})
        connect(&store, changed, this, whole);

    f.fake->setDefault("currentAccount", std::optional<SignIn::Account>(account("acct_9")));
    finish(store.use(otherKey));
    QCOMPARE(seen, 8);
    QVERIFY(!f.harness.settings().contains(storedMoveKey));
    QVERIFY(stream->wasStopped());
    // One step exactly: a new key starts the helper afresh once, whereas a session that merely
    // ends leaves the epoch as it was.
    QCOMPARE(store.helper().epoch(), helperEpoch + 1);
    QCOMPARE(f.harness.secrets().string(Keychain::accessKeyAccount()), std::optional<QString>(otherKey));
    // Untouched by a new key.
    QCOMPARE(store.signInState(), signIn);
    // The probe, announced and catching up, with the new key.
    QCOMPARE(f.fake->operations(), QStringList({"health", "currentAccount", "stories", "worldThemes",
                                                "imageCapabilities"}));
    for (const auto& call : f.fake->calls())
        QCOMPARE(call.accessKey, otherKey);
    // What the old session asked for lands nowhere.
    older->release();
    QVERIFY(loading.waitUntilDone());
    // The probe's library read has already cleared the earlier 500, so a failure found here would
    // be the late 422 from the old session.
    QVERIFY(!store.lastFailure());
}

// Holding the account's answer splits use() in two. Until it comes, drafts go by the identity
// remembered for the key; afterwards they go by the account's id.
void TestSession::identityFollowsTheAccountOnceProbed()
{
    FakeStore f;
    StoryStore& store = f.store();
    const QString remembered = DraftStore(f.harness.settings(), f.harness.draftFolder()).identity(otherKey);
    // The helper is named with its namespace because the local variable is already in scope in its
    // own initializer and hides it.
    auto account = f.fake->hold("currentAccount", std::optional<SignIn::Account>(storytesting::account("acct_9")));
    PendingCall using_(store.use(otherKey));
    QCOMPARE(store.draftIdentity(), remembered);
    account->release();
    QVERIFY(using_.waitUntilDone());
    QCOMPARE(store.draftIdentity(), QString("acct_9"));
    QCOMPARE(store.connection().state(), State::ready);
}

// A keyring that refuses the write does not undo the switch: the new key serves this run, but the
// keyring still holds the old one, which the restarted store then picks up.
void TestSession::refusedKeychainWriteKeepsTheKeyForTheRun()
{
    FakeStore f;
    f.harness.secrets().setAvailable(false);
    finish(f.store().use(otherKey));
    QCOMPARE(f.store().accessKey(), otherKey);
    QCOMPARE(f.store().connection().state(), State::ready);
    // Made available again before the restart, so that the new store can read what was kept.
    f.harness.secrets().setAvailable(true);
    QCOMPARE(f.harness.restart().accessKey(), readerKey);
}

// An empty key follows the same path as a new one, probe included, but ends with nobody signed in.
// The sign-in state and a failure that can be retried are left as they were.
void TestSession::emptyKeyEndsWithoutKey()
{
    FakeStore f;
    StoryStore& store = f.store();
    // Signed in as a reader is, by the store's own operation.
    finish(store.acceptSignInSession(otherKey, account("acct_1")));
    QCOMPARE(store.signInState(), StoryStore::SignInState::signedIn(account("acct_1")));
    f.open(story("s1", 3, 1, 2));
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    // A failed move that can be sent again keeps its trouble through the library refresh.
    f.failWriting();
    finish(store.use(QString()));
    QVERIFY(store.accessKey().isEmpty());
    QVERIFY(store.requiresSignIn());
    QVERIFY(!f.harness.secrets().string(Keychain::accessKeyAccount()));
    // The item is removed, not overwritten with an empty string, which would still count as one.
    QCOMPARE(f.harness.secrets().itemCount(), 0);
    QVERIFY(store.lastFailure());
    QCOMPARE(store.signInState(), StoryStore::SignInState::signedIn(account("acct_1")));
    // Without a key there is no account to ask for, so currentAccount is missing from the sequence
    // that a new key produces.
    QCOMPARE(f.fake->operations(), QStringList({"health", "stories", "worldThemes", "imageCapabilities"}));
}

// A refused key ends the session without the reader choosing to, so what was read from the host
// goes, but work under way stays: the passage being written, the stored move, the creation draft
// and the helper.
void TestSession::expireSessionLeavesStreamDraftAndHelper()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.harness.settings().setValue(storedMoveKey, QByteArray("{}"));
    FilledSession filled(f);
    const auto& stream = filled.stream;
    BundledLibrary voices;
    StoryDraft draft(voices);
    store.setCreationDraft(&draft);
    const quint64 helperEpoch = store.helper().epoch();
    auto reread = f.fake->hold("storyPage", page(story("s1", 9, 1, 8)));
    testsupport::Pending<void> rereading(store.refreshStory());
    f.fake->clearCalls();

    testsupport::refuseTheKey(store);
    QVERIFY(store.accessKey().isEmpty());
    QVERIFY(!store.story() && store.library().isEmpty() && store.worldThemes().isEmpty());
    QVERIFY(!store.openingStoryID() && !store.hostNotice());
    QVERIFY(store.imageJobs().isEmpty() && store.visualBibles().isEmpty());
    // What an ended session leaves alone.
    QVERIFY(!stream->wasStopped());
    QVERIFY(store.generation());
    QVERIFY(f.harness.settings().contains(storedMoveKey));
    QCOMPARE(store.creationDraft(), &draft);
    QCOMPARE(store.helper().epoch(), helperEpoch);
    QVERIFY(store.lastDirectorResult());
    // Unlike use(), ending a session this way sends no probe.
    QCOMPARE(f.fake->calls().size(), 0);
    // A late page of the closed story cannot bring it back.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    QVERIFY(!store.story());
}

// Both copies are for the same story and editor and differ only in identity. The store moves to
// the signed-out identity, whose old copy must not turn up there, while the signed-in copy waits
// for its owner.
void TestSession::expireSessionRemovesTheSignedOutIdentitysCopies()
{
    FakeStore f;
    StoryStore& store = f.store();
    DraftStore& drafts = store.draftStore();
    const QString signedIn = store.draftIdentity();
    // The identity for no key at all, the one the store falls back to once its key is gone.
    const QString signedOut = drafts.identity(QString());
    QVERIFY(drafts.save(signedIn, QStringLiteral("s1"), DraftEditor::composer, Recovered{"mine"}));
    QVERIFY(drafts.save(signedOut, QStringLiteral("s1"), DraftEditor::composer, Recovered{"anyone's"}));

    testsupport::refuseTheKey(store);
    QCOMPARE(store.draftIdentity(), signedOut);
    QVERIFY(!drafts.read<Recovered>(signedOut, QStringLiteral("s1"), DraftEditor::composer));
    QCOMPARE(drafts.read<Recovered>(signedIn, QStringLiteral("s1"), DraftEditor::composer)->text, QString("mine"));
}

// Signing out has to work without the host: the key and the session go even though the request
// fails, and neither that failure nor the probe's is reported as lastFailure().
void TestSession::signOutWithTheHostDown()
{
    FakeStore f;
    StoryStore& store = f.store();
    // Signed in as a reader is, by the store's own operations.
    QVERIFY(finish(store.probe({})));
    finish(store.acceptSignInSession(readerKey, account("acct_1")));
    QCOMPARE(store.signInState(), StoryStore::SignInState::signedIn(account("acct_1")));
    // The host stopped answering a while ago: the ready connection's grace is over.
    f.fake->fail("health", StoryClientError::unreachable(QStringLiteral("refused")));
    QVERIFY(!finish(store.probe({})));
    f.clock().advance(15'000);
    // Time passing does not change the state by itself. It takes another failed health check, the
    // one signOut() sends, to turn it to unreachable.
    QCOMPARE(store.connection().state(), State::ready);
    const FilledSession filled(f);
    const auto down = StoryClientError::unreachable(QStringLiteral("refused"));
    f.fake->fail("signOut", down);
    f.fake->fail("health", down);
    finish(store.signOut());
    QVERIFY(store.accessKey().isEmpty());
    QVERIFY(!store.story() && store.library().isEmpty());
    QCOMPARE(store.signInState(), StoryStore::SignInState::idle());
    // The failed health check ends the probe, so no library or theme reads follow.
    QCOMPARE(f.fake->operations(), QStringList({"signOut", "health"}));
    // The request still carries the old key, which it needs to say whose session to end, although
    // the store holds none afterwards.
    QCOMPARE(f.fake->calls().front().accessKey, readerKey);
    QCOMPARE(store.connection().state(), State::unreachable);
    QVERIFY(!store.lastFailure());
}

// The same sign-out with a host that answers, looking at the requests as they arrive: the first
// carries the key, the library read that follows does not, and the connection stays ready.
void TestSession::signOutOverHttp()
{
    testsupport::StoreHarness harness;
    StoryStore& store = harness.store();
    finish(store.signOut());
    QCOMPARE(harness.host().count("POST", "/v1/auth/signout"), 1);
    QCOMPARE(harness.host().requests("POST", "/v1/auth/signout").front().header("Authorization"),
             "Bearer " + readerKey.toStdString());
    QVERIFY(store.accessKey().isEmpty());
    QCOMPARE(store.connection().state(), State::ready);
    // Signed out, the library is not asked for with a key.
    QCOMPARE(harness.host().count("GET", "/v1/stories"), 1);
    QVERIFY(!harness.host().requests("GET", "/v1/stories").front().hasHeader("Authorization"));
    QVERIFY(store.requiresSignIn());
}

// Four reads, each with both ways a session can change, make eight rows, such as "library, new
// key" and "library, ended session".
void TestSession::oldSessionAnswersLandNowhere_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("newKey");
    for (const char* read : {"library", "themes", "capabilities", "account"}) {
        QTest::addRow("%s, new key", read) << read << true;
        QTest::addRow("%s, ended session", read) << read << false;
    }
}

// Each row sends one read in the old session, holds it at the host, changes the session and then
// lets the answer go. The answer must not alter the new state, move the draft identity or report a
// failure.
void TestSession::oldSessionAnswersLandNowhere()
{
    QFETCH(QString, read);
    QFETCH(bool, newKey);
    testsupport::StoreHarness harness;
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    addKey(host, otherKey, "other@quillmere.test");
    // One story for each key: an old library answer that landed would show "mine" where "theirs"
    // or nothing belongs.
    seedFor(host, "mine", readerKey);
    seedFor(host, "theirs", otherKey);

    const std::map<QString, std::pair<std::string, std::string>> routes{
        {"library", {"GET", "/v1/stories"}},
        {"themes", {"GET", "/v1/world-themes"}},
        {"capabilities", {"GET", "/v1/image-capabilities"}},
        {"account", {"GET", "/v1/auth/me"}}};
    const auto [method, path] = routes.at(read);
    auto held = host.hold(method, path);
    // The account is reached through probe(), whose bool result is dropped by a small coroutine so
    // that one type of pending call fits all four reads.
    std::optional<PendingCall> old;
    if (read == "library")
        old.emplace(store.refreshLibrary());
    else if (read == "themes")
        old.emplace(store.loadWorldThemes());
    else if (read == "capabilities")
        old.emplace(store.loadImageCapabilities());
    else
        old.emplace([&]() -> QCoro::Task<> { co_await store.probe({}); }());
    // Waits until the request is at the host, so that it surely went out in the old session.
    // Changing the key sooner could leave nothing old to answer late.
    QTRY_COMPARE(held->arrived(), 1);

    // The new session's own reads answer differently, so a landing old answer shows.
    host.script("GET", "/v1/world-themes", storyhost::Response::json(200, storyhost::Json{{"themes", storyhost::Json::array()}}));
    // Empty lists make the new answer equal to ImageCapabilitiesResponse::empty(), so anything
    // else found at the end came from the old session.
    host.script("GET", "/v1/image-capabilities",
                storyhost::Response::json(200, storyhost::Json{{"providers", storyhost::Json::array()},
                                                                {"workflows", storyhost::Json::array()}}));
    QString identityAfter;
    if (newKey) {
        // This finishes while the old request is still held; the library it shows is the new key's
        // own.
        finish(store.use(otherKey));
        QCOMPARE(libraryIDs(store), QStringList({"theirs"}));
        identityAfter = store.draftIdentity();
        QVERIFY(identityAfter.startsWith(QStringLiteral("acct_")));
    } else {
        testsupport::refuseTheKey(store);
        identityAfter = store.draftIdentity();
    }
    const QStringList libraryAfter = libraryIDs(store);
    // Created after the session change, so that it counts only what the late answer causes.
    QSignalSpy identities(&store, &StoryStore::draftIdentityChanged);

    held->release();
    QVERIFY(old->waitUntilDone());
    // A check that nothing landed means little if made too early, so remaining work gets its turn
    // first.
    testsupport::settle();
    if (read == "library")
        QCOMPARE(libraryIDs(store), libraryAfter);
    else if (read == "themes")
        QVERIFY(store.worldThemes().isEmpty());
    else if (read == "capabilities")
        QCOMPARE(store.imageCapabilities(), HostAPI::ImageCapabilitiesResponse::empty());
    // These checks apply to every row, and the account row rests on them alone: a late account
    // would show as a changed identity.
    QCOMPARE(store.draftIdentity(), identityAfter);
    QCOMPARE(identities.count(), 0);
    QVERIFY(!store.lastFailure());
}

// The session ends between the request for the story's turns and their arrival. The opening must
// then finish quietly, with no story shown and no failure told.
void TestSession::openHeldAcrossAnEndedSessionOpensNothing()
{
    testsupport::StoreHarness harness;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "mine", 3);
    }
    StoryStore& store = harness.store();
    auto held = harness.host().hold("GET", "/v1/stories/:id/turns");
    PendingCall opening(store.open(QStringLiteral("mine")));
    QTRY_COMPARE(held->arrived(), 1);
    testsupport::refuseTheKey(store);
    held->release();
    QVERIFY(opening.waitUntilDone());
    QVERIFY(!store.story());
    QVERIFY(!store.openingStoryID());
    // Dropping the answer must still free the busy mark, or the store would go on looking occupied
    // with a story that never opens.
    QVERIFY(!store.isBusy(StoryStore::Busy::story));
    QVERIFY(!store.lastFailure());
}

// The key in use and the key saved part ways while the keyring is held. use() finishes without
// waiting for the save, and a sign-out made meanwhile must win over it, or the next start would
// sign the reader in again.
void TestSession::aSignOutWhileTheKeyIsBeingSavedKeepsNoKey()
{
    FakeStore f;
    StoryStore& store = f.store();
    MemorySecretStore& keyring = f.harness.secrets();
    const QString account = Keychain::accessKeyAccount();
    keyring.holdAnswers(true);
    // The new key is in use, its session probed, while the keyring has not answered the save.
    finish(store.use(otherKey));
    QCOMPARE(store.accessKey(), otherKey);
    QCOMPARE(store.connection().state(), State::ready);
    QCOMPARE(keyring.heldAnswers(), 1);
    // Holding an answer holds its effect too: the old key is still the stored one.
    QCOMPARE(keyring.string(account), std::optional<QString>(readerKey));

    finish(store.signOut());
    QVERIFY(store.accessKey().isEmpty());
    // The keyring answers newest first, as it pleases: the removal still ends it.
    int answered = 0;
    // Goes on until nothing is held, which also takes in requests queued while an earlier answer
    // was being handled.
    while (keyring.answerNewest())
        ++answered;
    // One answer for the save made by use() and one for the removal made by signOut().
    QCOMPARE(answered, 2);
    QVERIFY(!keyring.string(account));
    QCOMPARE(keyring.itemCount(), 0);
    QVERIFY(!store.sessionNotice());
    // After a restart nobody is signed in.
    keyring.holdAnswers(false);
    QVERIFY(f.harness.restart().accessKey().isEmpty());
}

// Two keys in quick succession, with the keyring answering only afterwards: the later key must be
// both the one in use and the one saved, whatever becomes of the first save.
void TestSession::aSaveAnsweredAfterANewerOneDoesNotWin()
{
    FakeStore f;
    StoryStore& store = f.store();
    MemorySecretStore& keyring = f.harness.secrets();
    const QString account = Keychain::accessKeyAccount();
    const QString thirdKey = QStringLiteral("qm-third-key-abcdefghijklmnopqrstuvwxyz012345");
    keyring.holdAnswers(true);
    finish(store.use(otherKey));
    finish(store.use(thirdKey));
    QCOMPARE(store.accessKey(), thirdKey);
    // The first save is refused when it lands: it speaks neither for the
    // second nor over it.
    keyring.setAvailable(false);
    // Just one answer is given while the keyring is unavailable, so only that save is refused and
    // the rest can succeed.
    QVERIFY(keyring.answerNewest());
    keyring.setAvailable(true);
    // No notice, since the refused key is no longer the one in use; a refusal for the current key
    // does give one, as the next test shows.
    QVERIFY(!store.sessionNotice());
    while (keyring.answerNewest()) {
    }
    QCOMPARE(keyring.string(account), std::optional<QString>(thirdKey));
    QCOMPARE(store.accessKey(), thirdKey);
    QVERIFY(!store.sessionNotice());
    keyring.holdAnswers(false);
    // The restart reads the keyring afresh, which shows that the third key was really stored and
    // not merely held in memory.
    QCOMPARE(f.harness.restart().accessKey(), thirdKey);
}

// A refused save can be told only once the keyring has answered. Until then the store works with
// the new key and says nothing; afterwards it keeps the key for this run and gives notice that it
// was not kept.
void TestSession::aRefusedSaveIsToldWhenTheKeyringAnswers()
{
    FakeStore f;
    StoryStore& store = f.store();
    MemorySecretStore& keyring = f.harness.secrets();
    keyring.holdAnswers(true);
    // Stays off until the answer is given, because the refusal is decided when the save lands and
    // not when it is asked for.
    keyring.setAvailable(false);
    finish(store.use(otherKey));
    QCOMPARE(store.accessKey(), otherKey);
    QVERIFY(!store.sessionNotice());
    QSignalSpy notices(&store, &StoryStore::sessionNoticeChanged);
    QVERIFY(keyring.answerOldest());
    QCOMPARE(notices.count(), 1);
    QVERIFY(store.sessionNotice());
    QCOMPARE(*store.sessionNotice(), StoryStore::Trouble::keyNotKept());
    QCOMPARE(store.accessKey(), otherKey);
    // Nothing is left waiting: the refused save is not queued again.
    QCOMPARE(keyring.heldAnswers(), 0);
}

// Runs the tests under a QCoreApplication, giving the event loop the pending calls need without
// any GUI. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
