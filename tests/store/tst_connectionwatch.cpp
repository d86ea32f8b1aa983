#include "storytesting.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using State = StoryStore::Connection::State;

namespace {
const auto down = StoryClientError::unreachable(QStringLiteral("refused"));

// A store whose watch runs, on the fake client, with time standing still.
struct Watched : FakeStore {
    Watched()
    {
        store().setWatchesLink(true);
        fake->setDefault("currentAccount", std::optional<SignIn::Account>(account("acct_1")));
    }
    int probes() const { return fake->count("health"); }
    // Moves time to `ms` before the next beat, checks none came, then to it.
    bool beatAfter(qint64 ms)
    {
        const int before = probes();
        clock().advance(ms - 1);
        if (probes() != before)
            return false;
        clock().advance(1);
        return probes() == before + 1;
    }
};
} // namespace

class TestConnectionWatch : public QObject {
    Q_OBJECT
private slots:
    void backOffTableThenResetBySuccess();
    void readyGraceOnBothSidesOf15Seconds();
    void olderFailingProbeChangesNothing();
    void beatWhileBusyOnlyReArms_data();
    void beatWhileBusyOnlyReArms();
    void oneTimerPendingAtATime();
    void catchUpOrderAndWhen();
    void readyConnectionNeverShowsProbing();
    void reconnect();
    void libraryRefreshKeepsAResendableTrouble();
};

void TestConnectionWatch::backOffTableThenResetBySuccess()
{
    Watched w;
    w.fake->fail("health", down, 7);
    QSignalSpy changes(&w.store(), &StoryStore::connectionChanged);
    QVERIFY(!finish(w.store().probe({.announced = true, .catchUp = true})));
    // Announced: probing first, then unreachable at once.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(w.store().connection().state(), State::unreachable);

    // One missed beat waits 400 ms; each further one doubles it, up to 8 s
    // from the fifth missed beat on (the seventh still waits 8 s).
    for (qint64 delay : {400, 800, 1600, 3200, 8000, 8000})
        QVERIFY2(w.beatAfter(delay), qPrintable(QString::number(delay)));

    // The host is back: the next beat (8 s) finds it, and the watch returns to 20 s.
    QVERIFY(w.beatAfter(8000));
    QCOMPARE(w.store().connection().state(), State::ready);
    QVERIFY(w.beatAfter(20000));
    // A new failure starts the table again (no beat is counted missed from
    // before), and the ready connection's grace starts with it.
    w.fake->fail("health", down);
    QVERIFY(w.beatAfter(20000));
    QCOMPARE(w.store().connection().state(), State::ready);
    QVERIFY(w.beatAfter(400));
    QCOMPARE(w.store().connection().state(), State::ready);
}

void TestConnectionWatch::readyGraceOnBothSidesOf15Seconds()
{
    FakeStore f;  // the watch is off: each probe here is one the test makes
    StoryStore& store = f.store();
    QVERIFY(finish(store.probe({.announced = true, .catchUp = true})));
    QCOMPARE(store.connection().state(), State::ready);

    f.fake->fail("health", down, 3);
    QVERIFY(!finish(store.probe({})));
    QCOMPARE(store.connection().state(), State::ready);
    f.clock().advance(14'999);
    QVERIFY(!finish(store.probe({})));
    QCOMPARE(store.connection().state(), State::ready);
    f.clock().advance(1);
    QVERIFY(!finish(store.probe({})));
    QCOMPARE(store.connection().state(), State::unreachable);
    // Three beats missed: a fourth waits 3.2 s for the watch's next beat.
    store.setWatchesLink(true);
    f.fake->fail("health", down);
    QVERIFY(!finish(store.probe({})));
    const int probes = f.fake->count("health");
    f.clock().advance(3199);
    QCOMPARE(f.fake->count("health"), probes);
    f.clock().advance(1);
    QCOMPARE(f.fake->count("health"), probes + 1);
}

void TestConnectionWatch::olderFailingProbeChangesNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    QVERIFY(finish(store.probe({})));
    auto older = f.fake->holdFailure("health", down);
    testsupport::Pending<bool> first(store.probe({}));
    QVERIFY(older->isWaiting());

    // The newer probe fails too: it alone counts.
    f.fake->fail("health", down);
    QVERIFY(!finish(store.probe({})));

    f.clock().advance(20'000);
    older->release();
    QVERIFY(first.waitUntilDone());
    QVERIFY(!first.result());
    QCOMPARE(store.connection().state(), State::ready);
    // One beat was missed, 20 s ago: the next failure is the second, past
    // the ready connection's grace, and waits 800 ms for the watch's next beat.
    store.setWatchesLink(true);
    f.fake->fail("health", down);
    QVERIFY(!finish(store.probe({})));
    QCOMPARE(store.connection().state(), State::unreachable);
    const int probes = f.fake->count("health");
    f.clock().advance(799);
    QCOMPARE(f.fake->count("health"), probes);
    f.clock().advance(1);
    QCOMPARE(f.fake->count("health"), probes + 1);
}

void TestConnectionWatch::beatWhileBusyOnlyReArms_data()
{
    QTest::addColumn<QString>("activity");
    QTest::newRow("opening") << "opening";
    QTest::newRow("writing") << "writing";
    QTest::newRow("signing in") << "signing in";
}

void TestConnectionWatch::beatWhileBusyOnlyReArms()
{
    QFETCH(QString, activity);
    Watched w;
    StoryStore& store = w.store();
    // A passage is written into a story opened before the watch begins.
    if (activity == "writing") {
        w.fake->setDefault("storyPage", storytesting::page(story("s1", 2, 1, 1)));
        w.open(story("s1", 2, 1, 1));
    }
    QVERIFY(finish(store.probe({.announced = true, .catchUp = true})));
    QCOMPARE(w.probes(), 1);

    std::shared_ptr<FakeStoryClients::Held> page;
    std::shared_ptr<FakeStoryClients::Held> redeem;
    std::optional<testsupport::Pending<void>> opening;
    std::optional<testsupport::Pending<void>> signingIn;
    if (activity == "opening") {
        page = w.fake->hold("storyPage", storytesting::page(story("s1", 2, 1, 1)));
        opening.emplace(store.open(QStringLiteral("s1")));
        QVERIFY(store.isBusy(StoryStore::Busy::story));
    } else if (activity == "writing") {
        w.fake->stream("streamTurn");
        store.send(Domain::ActionMode::act, QStringLiteral("Go on."));
        QVERIFY(store.isGenerating());
    } else {
        // A sign-in link the reader agreed to switch to, its redeem under way.
        redeem = w.fake->holdFailure("redeemSignInLink", SignIn::Failure(SignIn::Failure::Kind::noToken));
        finish(store.receive(QUrl(QStringLiteral("quillmere://sign-in?token=abcdefghijklmnopqrstuvwxyz0123456789ABCD"))));
        QVERIFY(store.signInSwitchPending());
        signingIn.emplace(store.confirmSignInSwitch());
        QVERIFY(store.signInState().isSigningIn());
    }

    w.clock().advance(20'000);
    w.clock().advance(20'000);
    QCOMPARE(w.probes(), 1);
    // The watch is armed again: one beat is waiting.
    QCOMPARE(w.clock().pending(), 1);

    if (page) {
        page->release();
        QVERIFY(opening->waitUntilDone());
    } else if (activity == "writing") {
        store.cancelGeneration(false);
    } else {
        redeem->release();
        QVERIFY(signingIn->waitUntilDone());
        QVERIFY(!store.signInState().isSigningIn());
    }
    QVERIFY(w.beatAfter(20'000));
}

void TestConnectionWatch::oneTimerPendingAtATime()
{
    Watched w;
    // Each probe arms the watch anew (after a failure and after answers),
    // replacing the beat armed before.
    w.fake->fail("health", down);
    for (int i = 0; i < 3; ++i)
        finish(w.store().probe({}));
    QCOMPARE(w.clock().pending(), 1);
    w.fake->clearCalls();
    w.fake->fail("health", down, 3);
    finish(w.store().probe({.announced = true, .catchUp = true}));
    QCOMPARE(w.clock().pending(), 1);
    w.clock().advance(400);
    w.clock().advance(800);
    QCOMPARE(w.probes(), 3);
    QCOMPARE(w.clock().pending(), 1);

    // With the watch off, arming it only cancels the beat armed before.
    w.store().setWatchesLink(false);
    finish(w.store().probe({}));
    QCOMPARE(w.probes(), 4);
    QCOMPARE(w.clock().pending(), 0);
    w.clock().advance(60'000);
    QCOMPARE(w.probes(), 4);
}

void TestConnectionWatch::catchUpOrderAndWhen()
{
    FakeStore f;
    StoryStore& store = f.store();
    QVERIFY(finish(store.probe({.announced = true, .patiently = true, .catchUp = true})));
    QCOMPARE(f.fake->operations(),
             QStringList({"awaitHealth", "currentAccount", "stories", "worldThemes", "imageCapabilities"}));
    QCOMPARE(f.fake->callsOf("awaitHealth").front().arguments, QStringList({"10000"}));

    // Ready before and no catch-up asked: the health and the account only.
    f.fake->clearCalls();
    QVERIFY(finish(store.probe({})));
    QCOMPARE(f.fake->operations(), QStringList({"health", "currentAccount"}));

    // Asked for: the library first, then themes and capabilities, each to its end.
    f.fake->clearCalls();
    auto library = f.fake->hold("stories", QList<HostAPI::StorySummary>{summary("s1")});
    testsupport::Pending<bool> catchingUp(store.probe({.catchUp = true}));
    QCOMPARE(f.fake->operations(), QStringList({"health", "currentAccount", "stories"}));
    library->release();
    QVERIFY(catchingUp.waitUntilDone());
    QCOMPARE(f.fake->operations(),
             QStringList({"health", "currentAccount", "stories", "worldThemes", "imageCapabilities"}));

    // Not ready before: the same probe catches up anyway.
    f.fake->fail("health", down, 2);
    finish(store.probe({}));
    f.clock().advance(20'000);
    finish(store.probe({}));
    QCOMPARE(store.connection().state(), State::unreachable);
    f.fake->clearCalls();
    QVERIFY(finish(store.probe({})));
    QCOMPARE(f.fake->operations(),
             QStringList({"health", "currentAccount", "stories", "worldThemes", "imageCapabilities"}));

    // Without a key no account is asked for.
    FakeStore signedOut({.savedKey = std::nullopt});
    QVERIFY(finish(signedOut.store().probe({})));
    QVERIFY(!signedOut.fake->operations().contains("currentAccount"));
}

void TestConnectionWatch::readyConnectionNeverShowsProbing()
{
    FakeStore f;
    StoryStore& store = f.store();
    QVERIFY(finish(store.probe({.announced = true, .catchUp = true})));
    QSignalSpy changes(&store, &StoryStore::connectionChanged);
    auto held = f.fake->hold("health", FakeStoryClients::healthy());
    testsupport::Pending<bool> announced(store.probe({.announced = true, .catchUp = true}));
    QCOMPARE(store.connection().state(), State::ready);
    held->release();
    QVERIFY(announced.waitUntilDone());
    QCOMPARE(changes.count(), 0);
}

void TestConnectionWatch::reconnect()
{
    FakeStore f;
    StoryStore& store = f.store();
    // While a probe shows itself, reconnect only nudges a waiting rejoin: a
    // passage whose stream broke off tries again at the next slice of its
    // one-second wait.
    f.open(story("s0", 2, 1, 1));
    auto broken = f.startWriting();
    f.fake->fail("liveStream", down, 3);
    broken->fail(StoryClientError::interrupted());
    QCOMPARE(f.fake->count("liveStream"), 1);
    auto held = f.fake->hold("health", FakeStoryClients::healthy());
    testsupport::Pending<bool> first(store.probe({.announced = true}));
    QVERIFY(store.connection().isProbing());
    finish(store.reconnect());
    QCOMPARE(f.fake->count("health"), 1);
    f.clock().advance(200);
    QCOMPARE(f.fake->count("liveStream"), 2);
    // With no passage either, it still sends no probe of its own.
    store.cancelGeneration(false);
    finish(store.reconnect());
    QCOMPARE(f.fake->count("health"), 1);
    held->release();
    QVERIFY(first.waitUntilDone());

    // Otherwise it probes with catch-up and re-reads the open story.
    f.open(story("s1", 2, 1, 1));
    f.fake->setDefault("storyPage", page(story("s1", 3, 1, 2)));
    f.fake->clearCalls();
    finish(store.reconnect());
    QCOMPARE(f.fake->operations(), QStringList({"health", "currentAccount", "stories", "worldThemes",
                                                "imageCapabilities", "storyPage"}));
    QCOMPARE(store.story()->revision, 3);
}

void TestConnectionWatch::libraryRefreshKeepsAResendableTrouble()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("stories", QList<HostAPI::StorySummary>{summary("b"), summary("a")});
    f.open(story("s1", 3, 1, 2));
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    f.failWriting();
    finish(store.refreshLibrary());
    QCOMPARE(store.library().size(), 2);
    QCOMPARE(store.library().front().id, QString("b"));
    QVERIFY(store.lastFailure());
    QVERIFY(!store.isBusy(StoryStore::Busy::library));

    store.clearLastFailedOrigin();
    finish(store.refreshLibrary());
    QVERIFY(!store.lastFailure());

    // A failed refresh is reported and still leaves `busy`.
    f.fake->fail("stories", StoryClientError::host(404, QString(), QString("Not here.")));
    finish(store.refreshLibrary());
    QCOMPARE(store.lastFailure()->message, QString("Not here."));
    QVERIFY(!store.isBusy(StoryStore::Busy::library));
}

QTEST_GUILESS_MAIN(TestConnectionWatch)
#include "tst_connectionwatch.moc"
