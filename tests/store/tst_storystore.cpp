/*
 * Pins down what a StoryStore takes over when it is made, what a reported failure does to it, and
 * what is left running once it goes. Fakes stand in for the clients, so a reply has to be queued
 * or held before the call that will ask for it. Results are read from the store's getters and
 * signals, and from the harness's secrets where the saved key matters. A harness restart puts a
 * new store over the same settings and draft folder, so a reference to the old store is dead from
 * then on.
 */
#include "storytesting.h"
#include "refusedkey.h"
#include "exceptionvalue.h"
#include "laterrequest.h"

#include "drafting/draftstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Trouble = StoryStore::Trouble;
using State = StoryStore::Connection::State;
// The State columns of report_data() pass through the meta-type system between addColumn and
// QFETCH.
Q_DECLARE_METATYPE(State)

namespace {
const QString testKey = QString::fromLatin1(storyhost::kTestAccessKey);

// Code and message are the same for each status, so rows built from this differ by the status
// number alone.
std::exception_ptr statusError(int status)
{
    return std::make_exception_ptr(StoryClientError::host(status, QStringLiteral("any"), QStringLiteral("No.")));
}
} // namespace

class TestStoryStore : public QObject {
    Q_OBJECT
private slots:
    void creationWithoutSavedKeyRequiresSignIn();
    void creationWithSavedKeyTakesItsIdentityAndRecovery();
    void unreadableRecoveryCopyGivesNone();
    void report_data();
    void report();
    void reportEndsTheSessionOnlyOnTheProductionHost();
    void cancelledRequestsAreNeverReported();
    void batchedResetReachesSlotsWhole();
    void aStoreThatGoesLeavesItsTasksHarmless();
};

void TestStoryStore::creationWithoutSavedKeyRequiresSignIn()
{
    FakeStore signedOut({.savedKey = std::nullopt});
    QVERIFY(signedOut.store().requiresSignIn());
    QVERIFY(signedOut.store().accessKey().isEmpty());
    // Idle shows that making the store has not started a probe.
    QCOMPARE(signedOut.store().connection().state(), State::idle);

    // The same on another host than production: no sign-in is asked for there.
    FakeStore elsewhere({.savedKey = std::nullopt, .hostIsProduction = false});
    QVERIFY(!elsewhere.store().requiresSignIn());

    FakeStore signedIn;
    QVERIFY(!signedIn.store().requiresSignIn());
    QCOMPARE(signedIn.store().accessKey(), testKey);

    // Making a store sends nothing at all: once the host has answered a
    // later health probe of the test's own, that probe is all it received.
    QVERIFY(testsupport::laterHealthAnswered(signedIn.harness.hostEndpoint()));
    QCOMPARE(signedOut.fake->calls().size(), 0);
    QCOMPARE(signedIn.fake->calls().size(), 0);
    // The total of one, together with the one health request counted next, leaves no room for a
    // request from either store's creation.
    QCOMPARE(int(signedIn.harness.host().requests().size()), 1);
    QCOMPARE(signedIn.harness.host().count("GET", "/v1/health"), 1);
}

void TestStoryStore::creationWithSavedKeyTakesItsIdentityAndRecovery()
{
    testsupport::StoreHarness harness;
    StoryDraftRecovery recovery;
    recovery.title = QStringLiteral("The Salt Road");
    {
        // The copy is written by a DraftStore of the test's own over the harness's settings and
        // folder. The inner scope ends it before restart() makes the store that has to find the
        // copy.
        DraftStore drafts(harness.settings(), harness.draftFolder());
        // Ties the key to the account, which is why the restarted store, knowing only the saved
        // key, comes up with acct_7 as its draft identity.
        const QString identity = drafts.identity(testKey, QStringLiteral("acct_7"));
        QVERIFY(drafts.save(identity, QString(), DraftEditor::creation, recovery));
    }
    StoryStore& store = harness.restart();
    QCOMPARE(store.draftIdentity(), QString("acct_7"));
    // QVERIFY returns from the test when it fails, so the empty optional is not dereferenced on
    // the next line.
    QVERIFY(store.creationRecovery());
    QCOMPARE(store.creationRecovery()->title, QString("The Salt Road"));
    QVERIFY(testsupport::laterHealthAnswered(harness.hostEndpoint()));
    QCOMPARE(int(harness.host().requests().size()), 1);
    QCOMPARE(harness.host().count("GET", "/v1/health"), 1);
}

void TestStoryStore::unreadableRecoveryCopyGivesNone()
{
    testsupport::StoreHarness harness;
    // Copied out before the restart, because the store it comes from is replaced there.
    const QString identity = harness.store().draftIdentity();
    const QString path = harness.store().draftStore().copyPath(identity, QString(), DraftEditor::creation);
    // No copy has been saved here yet, so the folder may not exist and opening the file would
    // fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with a title but nothing else: the copy fails as a recovery record, not as
    // JSON.
    file.write(R"({"title": "No other keys"})");
    file.close();
    StoryStore& store = harness.restart();
    QCOMPARE(store.draftIdentity(), identity);
    QVERIFY(!store.creationRecovery());
}

// Each row gives a failure, the connection state it arrives in, whether it ends the session, and
// the state expected afterwards. 401 and 403 end the session but leave the connection as it was,
// since a host that refuses a key has still answered.
void TestStoryStore::report_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<State>("before");
    QTest::addColumn<bool>("endsSession");
    QTest::addColumn<State>("after");

    QTest::newRow("401") << statusError(401) << State::ready << true << State::ready;
    QTest::newRow("403") << statusError(403) << State::idle << true << State::idle;
    QTest::newRow("404") << statusError(404) << State::ready << false << State::ready;
    QTest::newRow("402") << statusError(402) << State::probing << false << State::probing;
    const auto down = std::make_exception_ptr(StoryClientError::unreachable(QStringLiteral("refused")));
    QTest::newRow("unreachable, idle") << down << State::idle << false << State::unreachable;
    QTest::newRow("unreachable, probing") << down << State::probing << false << State::unreachable;
    QTest::newRow("unreachable, unreachable") << down << State::unreachable << false << State::unreachable;
    // Only the connection watch gives up a ready connection.
    QTest::newRow("unreachable, ready") << down << State::ready << false << State::ready;
    // An interrupted request is still kept as the last failure, but it says nothing about the
    // host, so idle stays idle.
    QTest::newRow("interrupted, idle") << std::make_exception_ptr(StoryClientError::interrupted()) << State::idle
                                       << false << State::idle;
}

void TestStoryStore::report()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(State, before);
    QFETCH(bool, endsSession);
    QFETCH(State, after);

    FakeStore f;
    StoryStore& store = f.store();
    // The connection as the probes leave it: none yet, one under way, one
    // answered, or one the host did not answer.
    std::shared_ptr<FakeStoryClients::Held> health;
    std::optional<testsupport::Pending<bool>> probing;
    switch (before) {
    case State::idle:
        break;
    case State::probing:
        // Held before the probe starts, so the probe cannot finish and the state stays at probing
        // while the failure is reported.
        health = f.fake->hold("health", FakeStoryClients::healthy());
        probing.emplace(store.probe({.announced = true}));
        break;
    case State::ready:
        QVERIFY(finish(store.probe({})));
        // Signed in as a reader is, which takes a ready connection.
        finish(store.acceptSignInSession(testKey, account("acct_1")));
        QCOMPARE(store.signInState(), StoryStore::SignInState::signedIn(account("acct_1")));
        break;
    case State::unreachable:
        f.fake->fail("health", StoryClientError::unreachable(QStringLiteral("down")));
        QVERIFY(!finish(store.probe({})));
        break;
    }
    // Confirms that the setup reached the row's starting state; otherwise a matching end state
    // would prove nothing.
    QCOMPARE(store.connection().state(), before);
    // A story open and the library listed, by the store's own operations.
    f.open(story("s1", 3, 1, 2));
    f.fake->answer("stories", QList<HostAPI::StorySummary>{summary("s1")});
    finish(store.refreshLibrary());
    QCOMPARE(store.library().size(), 1);
    f.failWriting();
    // Opening, listing and the failed writing must not have moved the connection before the report
    // under test.
    QCOMPARE(store.connection().state(), before);

    store.report(failure);

    QCOMPARE(store.connection().state(), after);
    QVERIFY(!store.lastFailedOrigin());
    if (endsSession) {
        QVERIFY(!store.lastFailure());
        QVERIFY(store.accessKey().isEmpty());
        // The key must leave the saved secrets too, or the next start would sign in again with a
        // refused key.
        QVERIFY(!f.harness.secrets().string(Keychain::accessKeyAccount()));
        QVERIFY(store.requiresSignIn());
        QVERIFY(!store.story());
        QVERIFY(store.library().isEmpty());
        // The 401 row was signed in as acct_1 beforehand, so there this shows a real reset.
        QCOMPARE(store.signInState(), StoryStore::SignInState::idle());
    } else {
        QCOMPARE(store.lastFailure(), std::optional<Trouble>(Trouble::fromError(failure)));
        QCOMPARE(store.accessKey(), testKey);
        QVERIFY(store.story());
        QCOMPARE(store.library().size(), 1);
        // Compared only where the report itself made the connection unreachable. The row that
        // starts unreachable already holds the trouble of its failed probe ("down"), which differs
        // from the reported "refused".
        if (after == State::unreachable && before != State::unreachable)
            QCOMPARE(*store.connection().trouble(), Trouble::fromError(failure));
    }
}

void TestStoryStore::reportEndsTheSessionOnlyOnTheProductionHost()
{
    FakeStore elsewhere({.hostIsProduction = false});
    StoryStore& store = elsewhere.store();
    // The same 401 that ends the session in report() leaves only a failure here, and both the key
    // in use and the saved one stay.
    store.report(statusError(401));
    QCOMPARE(store.accessKey(), testKey);
    QCOMPARE(elsewhere.harness.secrets().string(Keychain::accessKeyAccount()), std::optional<QString>(testKey));
    QVERIFY(store.lastFailure());
    // The text is the one for an expired sign-in, not the "No." that the error carried.
    QCOMPARE(store.lastFailure()->message, QString("Your sign-in has expired."));
}

void TestStoryStore::cancelledRequestsAreNeverReported()
{
    FakeStore f;
    QSignalSpy failures(&f.store(), &StoryStore::lastFailureChanged);
    f.store().report(std::make_exception_ptr(RequestCancelled()));
    f.store().report(nullptr);
    // The signal count also rules out a failure that was set and cleared again, which the getter
    // alone would miss.
    QCOMPARE(failures.count(), 0);
    QVERIFY(!f.store().lastFailure());
}

void TestStoryStore::batchedResetReachesSlotsWhole()
{
    // A slot on any one signal of an ended session already sees all of it.
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 3, 1, 2));
    f.fake->answer("stories", QList<HostAPI::StorySummary>{summary("s1")});
    finish(store.refreshLibrary());
    QCOMPARE(store.library().size(), 1);
    // A 404 keeps the session but leaves a failure behind, so the reset has one to clear and
    // lastFailureChanged has a reason to fire.
    store.report(statusError(404));

    int seen = 0;
    // A failed QVERIFY leaves only this lambda, though the test is still marked failed. The count
    // goes up first, so it holds for failed looks too.
    const auto look = [&] {
        ++seen;
        QVERIFY(store.accessKey().isEmpty());
        QVERIFY(!store.story());
        QVERIFY(store.library().isEmpty());
        QVERIFY(!store.lastFailure());
        QVERIFY(store.requiresSignIn());
    };
    for (auto changed : {&StoryStore::accessKeyChanged, &StoryStore::storyChanged, &StoryStore::libraryChanged,
                         &StoryStore::lastFailureChanged, &StoryStore::requiresSignInChanged,
                         &StoryStore::draftIdentityChanged})
        connect(&store, changed, this, look);
    QSignalSpy keyChanges(&store, &StoryStore::accessKeyChanged);
    testsupport::refuseTheKey(store);
    // Six signals share the slot, so six calls fit one emission each; the spy confirms this for
    // the key.
    QCOMPARE(seen, 6);
    QCOMPARE(keyChanges.count(), 1);
}

void TestStoryStore::aStoreThatGoesLeavesItsTasksHarmless()
{
    FakeStore f;
    StoryStore& store = f.store();
    store.setWatchesLink(true);
    QVERIFY(finish(store.probe({.announced = true, .catchUp = true})));
    // The successful probe leaves one timer waiting on the fake clock, which the restart has to
    // stop.
    QCOMPARE(f.clock().pending(), 1);
    // A passage being written while the story is read again and the library listed.
    f.open(story("s1", 2, 1, 1));
    const auto stream = f.startWriting();
    // Both replies are held so that the two reads are still under way when the store goes.
    auto page = f.fake->hold("storyPage", storytesting::page(story("s1", 2, 1, 1)));
    auto library = f.fake->hold("stories", QList<HostAPI::StorySummary>{summary("s1")});
    testsupport::Pending<void> reading(store.refreshStory());
    testsupport::Pending<void> refreshing(store.refreshLibrary());

    // Its requests are cancelled, its timers stopped, its tasks end untouched.
    f.harness.restart();
    // From here on only the pending tasks, held replies, stream and clock are used, since `store`
    // refers to the store that has gone.
    QVERIFY(reading.waitUntilDone());
    QVERIFY(refreshing.waitUntilDone());
    QVERIFY(page->wasCancelled());
    QVERIFY(library->wasCancelled());
    QVERIFY(stream->wasStopped());
    QCOMPARE(f.clock().pending(), 0);
    // Moves a minute on, so that a timer left behind would fire into the destroyed store now.
    f.clock().advance(60'000);
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestStoryStore)
#include "tst_storystore.moc"
