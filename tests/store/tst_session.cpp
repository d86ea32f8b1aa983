#include "storytesting.h"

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
const QString readerKey = QString::fromLatin1(storyhost::kTestAccessKey);
const QString otherKey = QStringLiteral("qm-other-key-abcdefghijklmnopqrstuvwxyz012345");
const QString storedMoveKey = QStringLiteral("story.pendingAction");

struct Recovered {
    QString text;
    static constexpr auto wireFields() { return std::tuple{wire::required("text", &Recovered::text)}; }
};

// Gives the store something in every field a new session resets.
void fillSession(StoryStore& store)
{
    auto& f = StoreInternals::fields(store);
    StoreInternals::setStory(store, story("s1", 3, 1, 2));
    f.openStory.openingStoryID = QStringLiteral("s2");
    f.openStory.nextTurnPageBefore = 1;
    f.library.stories = {summary("s1")};
    HostAPI::WorldTheme theme;
    theme.id = QStringLiteral("coastal");
    f.drafting.worldThemes = {theme};
    f.media.imageCapabilities.workflows.append(HostAPI::ImageWorkflowInfo{});
    f.media.imageJobs.append(Domain::ImageJob{});
    f.media.visualBibles.insert(QStringLiteral("c1"), Domain::VisualBible{});
    f.openStory.readerGameDrafts.insert(QStringLiteral("s1"), Domain::GameState{});
    f.openStory.readerCarryDrafts.insert(QStringLiteral("s1"), QStringLiteral("half a thought"));
    f.library.showsPaths = true;
    f.library.pathsFocusID = QStringLiteral("s1");
    f.passage.hostNotice = StoryStore::Trouble{"The host says hello.", std::nullopt, false, false};
    f.media.lastDirectorResult = HostAPI::VisualDirectorResponse{};
}

// An account for a key of the stand-in host.
void addKey(storyhost::StoryHost& host, const QString& key, const std::string& email)
{
    auto guard = host.lock();
    host.state().accessKeys.insert(key.toStdString());
    host.state().keyOwners[key.toStdString()] = email;
}

void seedFor(storyhost::StoryHost& host, const std::string& id, const QString& key)
{
    auto guard = host.lock();
    storyhost::seedStory(host.state(), id, 2);
    host.state().storyKeys[id] = key.toStdString();
}

QStringList libraryIDs(const StoryStore& store)
{
    QStringList ids;
    for (const auto& s : store.library())
        ids.append(s.id);
    return ids;
}
} // namespace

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
};

void TestSession::theKeyInUseSendsNothing()
{
    FakeStore f;
    QSignalSpy keys(&f.store(), &StoryStore::accessKeyChanged);
    const quint64 epoch = f.fields().openStory.epoch;
    finish(f.store().use(readerKey));
    QCOMPARE(f.fake->calls().size(), 0);
    QCOMPARE(keys.count(), 0);
    QCOMPARE(f.fields().openStory.epoch, epoch);
}

void TestSession::newKeyResetsInOneBatchThenProbes()
{
    FakeStore f;
    StoryStore& store = f.store();
    fillSession(store);
    f.harness.settings().setValue(storedMoveKey, QByteArray("{}"));
    const auto stream = f.startWriting();
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    StoreInternals::setLastFailedOrigin(store, TurnGeneration::Origin::retry());
    f.fields().session.signInState = StoryStore::SignInState::failed(StoryStore::Trouble{"No.", std::nullopt, false, false});
    const auto failure = store.lastFailure();
    const auto signIn = store.signInState();
    const quint64 storyEpoch = f.fields().openStory.epoch;
    const quint64 helperEpoch = store.helper().epoch();
    const QString newIdentity = DraftStore(f.harness.settings(), f.harness.draftFolder()).identity(otherKey);

    // Every slot, on whichever signal, sees the whole reset and no probe yet.
    int seen = 0;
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
        QCOMPARE(f.fake->calls().size(), 0);
    };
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
    QCOMPARE(f.fields().openStory.epoch, storyEpoch + 1);
    QCOMPARE(store.helper().epoch(), helperEpoch + 1);
    QCOMPARE(f.harness.secrets().string(Keychain::accessKeyAccount()), std::optional<QString>(otherKey));
    // Untouched by a new key.
    QCOMPARE(store.lastFailure(), failure);
    QCOMPARE(store.signInState(), signIn);
    // The probe, announced and catching up, with the new key.
    QCOMPARE(f.fake->operations(), QStringList({"health", "currentAccount", "stories", "worldThemes",
                                                "imageCapabilities"}));
    for (const auto& call : f.fake->calls())
        QCOMPARE(call.accessKey, otherKey);
}

void TestSession::identityFollowsTheAccountOnceProbed()
{
    FakeStore f;
    StoryStore& store = f.store();
    const QString remembered = DraftStore(f.harness.settings(), f.harness.draftFolder()).identity(otherKey);
    auto account = f.fake->hold("currentAccount", std::optional<SignIn::Account>(storytesting::account("acct_9")));
    PendingCall using_(store.use(otherKey));
    QCOMPARE(store.draftIdentity(), remembered);
    account->release();
    QVERIFY(using_.waitUntilDone());
    QCOMPARE(store.draftIdentity(), QString("acct_9"));
    QCOMPARE(store.connection().state(), State::ready);
}

void TestSession::refusedKeychainWriteKeepsTheKeyForTheRun()
{
    FakeStore f;
    f.harness.secrets().setAvailable(false);
    finish(f.store().use(otherKey));
    QCOMPARE(f.store().accessKey(), otherKey);
    QCOMPARE(f.store().connection().state(), State::ready);
    f.harness.secrets().setAvailable(true);
    QCOMPARE(f.harness.restart().accessKey(), readerKey);
}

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
    QCOMPARE(f.harness.secrets().itemCount(), 0);
    QVERIFY(store.lastFailure());
    QCOMPARE(store.signInState(), StoryStore::SignInState::signedIn(account("acct_1")));
    QCOMPARE(f.fake->operations(), QStringList({"health", "stories", "worldThemes", "imageCapabilities"}));
}

void TestSession::expireSessionLeavesStreamDraftAndHelper()
{
    FakeStore f;
    StoryStore& store = f.store();
    fillSession(store);
    f.harness.settings().setValue(storedMoveKey, QByteArray("{}"));
    const auto stream = f.startWriting();
    BundledLibrary voices;
    StoryDraft draft(voices);
    store.setCreationDraft(&draft);
    const quint64 helperEpoch = store.helper().epoch();
    const quint64 storyEpoch = f.fields().openStory.epoch;

    store.expireSession();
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
    // A late page of the closed story cannot bring it back.
    QCOMPARE(f.fields().openStory.epoch, storyEpoch + 1);
    QCOMPARE(f.fake->calls().size(), 0);
}

void TestSession::expireSessionRemovesTheSignedOutIdentitysCopies()
{
    FakeStore f;
    StoryStore& store = f.store();
    DraftStore& drafts = store.draftStore();
    const QString signedIn = store.draftIdentity();
    const QString signedOut = drafts.identity(QString());
    QVERIFY(drafts.save(signedIn, QStringLiteral("s1"), DraftEditor::composer, Recovered{"mine"}));
    QVERIFY(drafts.save(signedOut, QStringLiteral("s1"), DraftEditor::composer, Recovered{"anyone's"}));

    store.expireSession();
    QCOMPARE(store.draftIdentity(), signedOut);
    QVERIFY(!drafts.read<Recovered>(signedOut, QStringLiteral("s1"), DraftEditor::composer));
    QCOMPARE(drafts.read<Recovered>(signedIn, QStringLiteral("s1"), DraftEditor::composer)->text, QString("mine"));
}

void TestSession::signOutWithTheHostDown()
{
    FakeStore f;
    StoryStore& store = f.store();
    fillSession(store);
    f.fields().session.signInState = StoryStore::SignInState::signedIn(account("acct_1"));
    const auto down = StoryClientError::unreachable(QStringLiteral("refused"));
    f.fake->fail("signOut", down);
    f.fake->fail("health", down);
    finish(store.signOut());
    QVERIFY(store.accessKey().isEmpty());
    QVERIFY(!store.story() && store.library().isEmpty());
    QCOMPARE(store.signInState(), StoryStore::SignInState::idle());
    QCOMPARE(f.fake->operations(), QStringList({"signOut", "health"}));
    QCOMPARE(f.fake->calls().front().accessKey, readerKey);
    QCOMPARE(store.connection().state(), State::unreachable);
    QVERIFY(!store.lastFailure());
}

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

void TestSession::oldSessionAnswersLandNowhere_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("newKey");
    for (const char* read : {"library", "themes", "capabilities", "account"}) {
        QTest::addRow("%s, new key", read) << read << true;
        QTest::addRow("%s, ended session", read) << read << false;
    }
}

void TestSession::oldSessionAnswersLandNowhere()
{
    QFETCH(QString, read);
    QFETCH(bool, newKey);
    testsupport::StoreHarness harness;
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    addKey(host, otherKey, "other@quillmere.test");
    seedFor(host, "mine", readerKey);
    seedFor(host, "theirs", otherKey);

    const std::map<QString, std::pair<std::string, std::string>> routes{
        {"library", {"GET", "/v1/stories"}},
        {"themes", {"GET", "/v1/world-themes"}},
        {"capabilities", {"GET", "/v1/image-capabilities"}},
        {"account", {"GET", "/v1/auth/me"}}};
    const auto [method, path] = routes.at(read);
    auto held = host.hold(method, path);
    std::optional<PendingCall> old;
    if (read == "library")
        old.emplace(store.refreshLibrary());
    else if (read == "themes")
        old.emplace(store.loadWorldThemes());
    else if (read == "capabilities")
        old.emplace(store.loadImageCapabilities());
    else
        old.emplace([&]() -> QCoro::Task<> { co_await store.probe({}); }());
    QTRY_COMPARE(held->arrived(), 1);

    // The new session's own reads answer differently, so a landing old answer shows.
    host.script("GET", "/v1/world-themes", storyhost::Response::json(200, storyhost::Json{{"themes", storyhost::Json::array()}}));
    host.script("GET", "/v1/image-capabilities",
                storyhost::Response::json(200, storyhost::Json{{"providers", storyhost::Json::array()},
                                                                {"workflows", storyhost::Json::array()}}));
    QString identityAfter;
    if (newKey) {
        finish(store.use(otherKey));
        QCOMPARE(libraryIDs(store), QStringList({"theirs"}));
        identityAfter = store.draftIdentity();
        QVERIFY(identityAfter.startsWith(QStringLiteral("acct_")));
    } else {
        store.expireSession();
        identityAfter = store.draftIdentity();
    }
    const QStringList libraryAfter = libraryIDs(store);
    QSignalSpy identities(&store, &StoryStore::draftIdentityChanged);

    held->release();
    QVERIFY(old->waitUntilDone());
    testsupport::settle();
    if (read == "library")
        QCOMPARE(libraryIDs(store), libraryAfter);
    else if (read == "themes")
        QVERIFY(store.worldThemes().isEmpty());
    else if (read == "capabilities")
        QCOMPARE(store.imageCapabilities(), HostAPI::ImageCapabilitiesResponse::empty());
    QCOMPARE(store.draftIdentity(), identityAfter);
    QCOMPARE(identities.count(), 0);
    QVERIFY(!store.lastFailure());
}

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
    store.expireSession();
    held->release();
    QVERIFY(opening.waitUntilDone());
    QVERIFY(!store.story());
    QVERIFY(!store.openingStoryID());
    QVERIFY(!store.isBusy(StoryStore::Busy::story));
    QVERIFY(!store.lastFailure());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
