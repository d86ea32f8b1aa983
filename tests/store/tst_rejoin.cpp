/*
 * Runs a story store against scripted clients on a virtual clock and checks how it gets back to a
 * passage still being written: after its stream breaks, after a sent move is refused, or when a
 * story is opened. The store asks liveStream; a live answer is followed to its done frame, while
 * none live leads to the saved story, whose revision and turns decide whether the move was
 * written. The move kept in the settings links these steps: it marks a joined passage as the
 * reader's own and goes once that move is written. Answers are scripted before the call that uses
 * them, since the first rejoin follows a break without any wait.
 */
#include "passagetesting.h"
#include "exceptionvalue.h"

#include <QTest>

using namespace passagetesting;

namespace {

// A story whose move "Go." was sent and whose stream then broke off.
struct Broken {
    FakeStore f;
    std::shared_ptr<FrameFeed> stream;

    explicit Broken(testsupport::StoreHarness::Options options = {}) : f(std::move(options))
    {
        // Revision 7 with five turns is the state before the move; the tests tell from a saved
        // revision of 8 that the story moved on.
        f.open(story("s1", 7, 1, 5));
        // The feed has to be in place before send, which asks for it.
        stream = f.fake->stream("streamTurn");
        f.store().send(Mode::act, "Go.");
        // QVERIFY would only return from the constructor and let the test go on with a half-built
        // fixture, so qFatal ends the run instead.
        if (!f.asked("streamTurn"))
            qFatal("The move was not sent.");
        // Text already shown when the stream breaks, so that a test can check it outlives the
        // outage.
        stream->push(frames::delta("The gate opens slowly."));
    }
    StoryStore& store() { return f.store(); }
    // Counts every live request, the immediate one after the break as well as those made after a
    // wait.
    int attempts() const { return f.fake->count("liveStream"); }
    // The first rejoin is made within this call: tests read attempts() as 1 right after it,
    // without moving the clock.
    void breakOff() { stream->fail(StoryClientError::interrupted()); }
};

} // namespace

// Each test builds its own store and fake, so none depends on the order they run in. Qt Test runs
// a slot once for each row of the _data slot of the same name.
class TestRejoin : public QObject {
    Q_OBJECT
private slots:
    void waitsDoubleUpToTheCapOnVirtualTime();
    void aNudgeEndsTheWaitAtTheNextSlice();
    void stoppingEndsTheWait_data();
    void stoppingEndsTheWait();
    void liveRequestFailures_data();
    void liveRequestFailures();
    void nothingLiveLetsTheSavedStoryDecide_data();
    void nothingLiveLetsTheSavedStoryDecide();
    void aReplayKeepsTheShownText();
    void aRefusedMoveFollowsTheRewriteThenRecovers();
    void joiningOnOpen_data();
    void joiningOnOpen();
    void joiningOnOpenDropsLateOrFailedAnswers();
    void aJoinedMoveIsSettledByItsCommit();
};

void TestRejoin::waitsDoubleUpToTheCapOnVirtualTime()
{
    Broken b;
    // Seven failures cover the immediate attempt and the six waits below, so no attempt in this
    // test gets through.
    b.f.fake->fail("liveStream", StoryClientError::unreachable("down"), 7);
    b.breakOff();
    QCOMPARE(b.attempts(), 1);  // at once
    QVERIFY(!b.store().generation()->waitingForConnection);
    QList<bool> waiting;
    // Doubling from 1 s gives 1, 2, 4 and 8 s; the next would be 16 s and is cut to the 15 s cap,
    // where it stays.
    for (const qint64 wait : {1000, 2000, 4000, 8000, 15000, 15000}) {
        const int before = b.attempts();
        // Stopping 1 ms short and then adding that 1 ms pins each wait from both sides: neither
        // early nor late.
        b.f.clock().advance(wait - 1);
        QCOMPARE(b.attempts(), before);
        b.f.clock().advance(1);
        QCOMPARE(b.attempts(), before + 1);
        waiting.append(b.store().generation()->waitingForConnection);
    }
    // False after the first failed attempt, true from the second on.
    QCOMPARE(waiting, QList<bool>({true, true, true, true, true, true}));
    // An outage that is still being waited out is no failure to the reader, and the text shown
    // before it stays.
    QVERIFY(!b.store().lastFailure());
    QCOMPARE(b.store().generation()->prose.revealed, QString("The gate opens slowly."));
}

void TestRejoin::aNudgeEndsTheWaitAtTheNextSlice()
{
    Broken b;
    b.f.fake->fail("liveStream", StoryClientError::unreachable("down"), 5);
    b.breakOff();
    // Attempts fall at 0, 1000, 3000 and 7000 ms, which makes four; the clock now stands at 7100
    // ms.
    b.f.clock().advance(1000 + 2000 + 4000 + 100);  // 100 ms into the 8 s wait
    QCOMPARE(b.attempts(), 4);
    // The nudge itself sends nothing. The running wait notices it at its next slice, here 100 ms
    // later at 7200 ms instead of 15000 ms, which is attempt five.
    finish(b.store().reconnect());
    QCOMPARE(b.attempts(), 4);
    b.f.clock().advance(99);
    QCOMPARE(b.attempts(), 4);
    b.f.clock().advance(1);
    QCOMPARE(b.attempts(), 5);
    // The next wait is a whole 15 s again.
    b.f.clock().advance(14999);
    QCOMPARE(b.attempts(), 5);
    b.f.clock().advance(1);
    QCOMPARE(b.attempts(), 6);
}

void TestRejoin::stoppingEndsTheWait_data()
{
    QTest::addColumn<bool>("byOpening");
    QTest::newRow("the stop button") << false;
    QTest::newRow("another story opened") << true;
}

void TestRejoin::stoppingEndsTheWait()
{
    QFETCH(bool, byOpening);
    Broken b;
    b.f.fake->fail("liveStream", StoryClientError::unreachable("down"), 3);
    b.breakOff();
    // Halfway through the first wait of 1000 ms, so there is a wait to end.
    b.f.clock().advance(500);
    if (byOpening) {
        // The break used one of the three failures and the open's join uses the second, so s2
        // opens without a generation and without a wait of its own.
        b.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
        finish(b.store().open("s2"));
        QCOMPARE(b.attempts(), 2);  // the open's own join
    } else {
        b.store().cancelGeneration(true);
        QCOMPARE(b.attempts(), 1);
    }
    QVERIFY(!b.store().generation());
    const int attempts = b.attempts();
    // Eight times the 15 s cap: a wait that survived would have made another attempt by now.
    b.f.clock().advance(120'000);
    QCOMPARE(b.attempts(), attempts);
    // The attempt count alone would miss a timer that fires and does nothing; none may be left at
    // all.
    QCOMPARE(b.f.clock().pending(), 0);
}

// Failures that may pass with time keep the generation and are tried again; a bad request or an
// unreadable answer ends it at once with a message. The message column is compared only where
// waits is false.
void TestRejoin::liveRequestFailures_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("message");
    QTest::newRow("unavailable") << hostError(503) << true << QString();
    QTest::newRow("timed out") << hostError(408) << true << QString();
    QTest::newRow("too many") << hostError(429, "slow_down") << true << QString();
    // A 409 with this code says the passage is still being written, so it waits although it is a
    // 4xx like the bad request below.
    QTest::newRow("still writing") << hostError(409, "generation_in_progress") << true << QString();
    QTest::newRow("interrupted") << std::make_exception_ptr(StoryClientError::interrupted()) << true << QString();
    QTest::newRow("bad request") << hostError(400, "bad_request", "Nope.") << false << "Nope.";
    QTest::newRow("unreadable") << std::make_exception_ptr(StoryClientError::unreadable("x")) << false
                                << "Quillmere sent something this version can't read.";
}

void TestRejoin::liveRequestFailures()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(bool, waits);
    QFETCH(QString, message);
    Broken b;
    b.f.fake->fail("liveStream", error);
    // The second attempt is left unanswered. An immediate "nothing live" would settle the move and
    // end the generation, and the has_value check below could not tell waiting from giving up.
    b.f.fake->hold("liveStream", std::optional<FakeStoryClients::Live>());
    b.breakOff();
    QCOMPARE(b.attempts(), 1);
    b.f.clock().advance(1000);
    QCOMPARE(b.attempts(), waits ? 2 : 1);
    QCOMPARE(b.store().generation().has_value(), waits);
    if (!waits)
        QCOMPARE(b.store().lastFailure()->message, message);
}

void TestRejoin::nothingLiveLetsTheSavedStoryDecide_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<Domain::Story>("saved");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("kept");

    // Revision 8 with the move itself as turn six: proof that it was written although the stream
    // never said so.
    Domain::Story written = story("s1", 8, 1, 5);
    written.turns.append(moveTurn(6, Mode::act, "Go."));
    // Also revision 8 with a sixth turn, but not the reader's move, so a higher turn count alone
    // must not pass for written.
    Domain::Story other = story("s1", 8, 1, 6);
    QTest::newRow("unchanged: the passage didn't finish") << false << story("s1", 7, 1, 5)
                                                          << "This passage didn't finish." << true << true;
    QTest::newRow("moved on and written") << false << written << QString() << false << false;
    QTest::newRow("moved on, not written")
        << false << other << "The story moved on before your last move was written." << true << true;
    QTest::newRow("refused and unchanged: nothing offered") << true << story("s1", 7, 1, 5)
                                                            << "This passage didn't finish." << false << true;
}

// The sent move fails at once, one live request finds nothing, and the saved story is read. Same
// revision: the passage didn't finish. Newer with the move in it: settled without a message. Newer
// without it: the story moved on.
void TestRejoin::nothingLiveLetsTheSavedStoryDecide()
{
    QFETCH(bool, refused);
    QFETCH(Domain::Story, saved);
    QFETCH(QString, message);
    QFETCH(bool, offered);
    QFETCH(bool, kept);

    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    if (refused)
        f.fake->fail("streamTurn", StoryClientError::host(409, "generation_in_progress", "Busy."));
    else
        f.fake->fail("streamTurn", StoryClientError::interrupted());
    // With nothing live there is no stream to follow, so the page scripted next decides the
    // outcome.
    f.fake->nothingLive();
    f.fake->answer("storyPage", page(saved));
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));

    QVERIFY(!store.generation());
    QCOMPARE(f.fake->count("liveStream"), 1);
    QCOMPARE(store.story()->revision, saved.revision);
    QCOMPARE(store.lastFailure() ? store.lastFailure()->message : QString(), message);
    if (message == "This passage didn't finish.") {
        QCOMPARE(store.lastFailure()->suggestion, std::optional<QString>("Your story is as you left it."));
        QVERIFY(store.lastFailure()->calm);
        QCOMPARE(store.failedRevision(), std::optional<qint64>(7));
    }
    // Offering the move again and keeping it in the settings are separate: a refused move on an
    // unchanged story is kept but not offered.
    QCOMPARE(store.lastFailedOrigin().has_value(), offered);
    if (offered)
        QCOMPARE(*store.lastFailedOrigin(), Origin::action(Mode::act, "Go."));
    QCOMPARE(storedMove(f.harness.settings()).has_value(), kept);
    // Settling never sends the move again.
    f.clock().advance(120'000);
    testsupport::settle();
    QCOMPARE(f.fake->count("streamTurn"), 1);
    QCOMPARE(f.fake->count("liveStream"), 1);
}

void TestRejoin::aReplayKeepsTheShownText()
{
    Broken b;
    // Scripted before the break, because the rejoin asks for it straight away.
    auto live = b.f.fake->live();
    b.breakOff();
    const TurnGeneration& generation = *b.store().generation();
    // An empty string, not an empty optional: a replay has begun but brought no text yet.
    QCOMPARE(generation.prose.replayed, std::optional<QString>(QString()));
    QVERIFY(generation.prose.isOpen);
    // The replay starts from the beginning of the passage. While it is shorter than the text on
    // screen, the longer text stays, so the reader sees nothing vanish.
    live->push(frames::delta("The gate "));
    QCOMPARE(b.store().generation()->prose.revealed, QString("The gate opens slowly."));
    // The replay now reads "The gate opens slowly. Beyond it", longer than what was shown, and
    // takes over without repeating the opening.
    live->push(frames::delta("opens slowly. Beyond it"));
    QCOMPARE(b.store().generation()->prose.revealed, QString("The gate opens slowly. Beyond it"));
    live->push(frames::done(8));
    QVERIFY(!b.store().generation());
    QVERIFY(!storedMove(b.f.harness.settings()));  // the reader's move, written
    QVERIFY(!b.store().lastFailure());
}

void TestRejoin::aRefusedMoveFollowsTheRewriteThenRecovers()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    f.fake->fail("streamTurn", StoryClientError::host(409, "generation_in_progress", "Busy."));
    // The live passage is a rewrite, not the refused move, so the generation takes the origin
    // retry and counts as adopted.
    auto live = f.fake->live(true);
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    QCOMPARE(store.generation()->origin, Origin::retry());
    QVERIFY(store.generation()->adopted);

    // The rewrite settles; the re-read shows the story moved on without the move.
    f.fake->setDefault("storyPage", page(story("s1", 8, 1, 5)));
    // The end of the rewrite says nothing about the refused move. Only the re-read that follows,
    // awaited by QTRY_COMPARE, shows five turns at revision 8 and brings the message.
    live->push(frames::done(8));
    QVERIFY(!store.generation());
    QTRY_COMPARE(store.story()->revision, 8);
    QCOMPARE(store.lastFailure()->message, QString("The story moved on before your last move was written."));
    QCOMPARE(store.lastFailedOrigin(), std::optional<Origin>(Origin::action(Mode::act, "Go.")));
    // The move was never written, so it stays stored and offered, yet is not sent a second time.
    QVERIFY(storedMove(f.harness.settings()));
    QCOMPARE(f.fake->count("streamTurn"), 1);
}

void TestRejoin::joiningOnOpen_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("rewrite");
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("the reader's stored move") << true << false << Origin::action(Mode::speak, "Hello.", Director::stay)
                                              << false;
    QTest::newRow("a rewrite wins over the stored move") << true << true << Origin::retry() << true;
    QTest::newRow("a continue the host started") << false << false << Origin::action(Mode::continue_, "") << true;
}

void TestRejoin::joiningOnOpen()
{
    QFETCH(bool, stored);
    QFETCH(bool, rewrite);
    QFETCH(Origin, origin);
    QFETCH(bool, adopted);
    FakeStore f;
    StoryStore& store = f.store();
    // Turn count and revision match the page opened below, so the stored move can be the one being
    // written.
    if (stored)
        storeMove(f.harness.settings(), {.storyID = "s1", .mode = Mode::speak, .text = "Hello.", .turnCount = 5,
                                         .director = Director::stay, .revision = 7});
    // Leaves a failure standing, so that the check for none after the open shows that opening
    // cleared it.
    store.report(hostError(500));
    f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
    auto live = f.fake->live(rewrite);
    finish(store.open("s1"));
    // The live request names the story and the revision just read from its page.
    QCOMPARE(f.fake->callsOf("liveStream").value(0).arguments, QStringList({"s1", "7"}));
    QCOMPARE(store.generation()->origin, origin);
    QCOMPARE(store.generation()->adopted, adopted);
    QCOMPARE(store.generation()->baseRevision, 7);
    QVERIFY(!store.lastFailure());
    // Joining alone settles nothing: the stored move stays, even where a rewrite took precedence
    // over it.
    QCOMPARE(storedMove(f.harness.settings()).has_value(), stored);
    live->push(frames::delta("Words"));
    QCOMPARE(store.generation()->prose.revealed, QString("Words"));
}

void TestRejoin::joiningOnOpenDropsLateOrFailedAnswers()
{
    // The reader switched stories while the live request ran: nothing joined.
    {
        FakeStore f;
        StoryStore& store = f.store();
        f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
        // Holds back a live passage for s1, so its answer comes only after s2 is open.
        auto held = f.fake->hold("liveStream", std::optional<FakeStoryClients::Live>(
                                                   FakeStoryClients::Live{false, std::make_shared<FrameFeed>()}));
        testsupport::Pending<void> opening(store.open("s1"));
        f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
        finish(store.open("s2"));
        held->release();
        QVERIFY(opening.waitUntilDone());
        QVERIFY(!store.generation());
        QCOMPARE(store.story()->id, QString("s2"));
    }
    // A failed live request opens without joining; the stored move is settled.
    {
        FakeStore f;
        StoryStore& store = f.store();
        storeMove(f.harness.settings(), {.storyID = "s1", .text = "Go.", .turnCount = 5, .revision = 7});
        f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
        // Unlike a broken stream, a failed live request on opening is not waited out; the page,
        // still at revision 7 with five turns, shows the move wasn't written.
        f.fake->fail("liveStream", StoryClientError::host(500, {}, {}));
        finish(store.open("s1"));
        QVERIFY(!store.generation());
        QCOMPARE(store.lastFailure()->message, QString("Your last move wasn't written."));
    }
    // A refused key on the live request ends the session; nothing is settled or shown.
    {
        FakeStore f;
        StoryStore& store = f.store();
        storeMove(f.harness.settings(), {.storyID = "s1", .text = "Go.", .turnCount = 5, .revision = 7});
        f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
        f.fake->fail("liveStream", StoryClientError::host(401, "unauthorized", {}));
        finish(store.open("s1"));
        QVERIFY(store.accessKey().isEmpty());
        QVERIFY(!store.story());
        QVERIFY(!store.lastFailure());
        // The stored move outlives the ended session, as nothing was learned about whether it was
        // written.
        QVERIFY(storedMove(f.harness.settings()));
    }
}

void TestRejoin::aJoinedMoveIsSettledByItsCommit()
{
    FakeStore f;
    StoryStore& store = f.store();
    // No mode is given; the default is act, as the origin checked below shows.
    storeMove(f.harness.settings(), {.storyID = "s1", .text = "Go.", .turnCount = 5, .revision = 7});
    f.fake->answer("storyPage", page(story("s1", 7, 1, 5)));
    auto live = f.fake->live();
    finish(store.open("s1"));
    // "Still writing" while joined waits like a broken stream, never as a refusal.
    auto again = f.fake->live();
    // The next live request follows at once, without the clock moving, and the joined move keeps
    // its origin instead of turning into an adopted passage.
    live->fail(StoryClientError::host(409, "generation_in_progress", "Busy."));
    QCOMPARE(f.fake->count("liveStream"), 2);
    QCOMPARE(store.generation()->origin, Origin::action(Mode::act, "Go."));
    QVERIFY(!store.generation()->adopted);
    // The done frame of the second stream settles the move: the generation ends and the stored
    // copy is removed.
    again->push(frames::done(8));
    QVERIFY(!store.generation());
    QVERIFY(!storedMove(f.harness.settings()));
}

QTEST_GUILESS_MAIN(TestRejoin)
#include "tst_rejoin.moc"
