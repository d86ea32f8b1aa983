/*
 * Drives a StoryStore against a fake host and checks what happens when a move is sent or a rewrite
 * is asked for, from the guards that refuse it to the frames of its stream. A test usually opens a
 * story at a known revision and turn count, prepares the host's answers and streams, and only then
 * makes the call that uses them. It compares the request the host received, the move kept in
 * settings, and the store's generation and failure. Held answers stop a step midway so that its
 * state can be inspected. The last test floods a single stream and counts event loop turns.
 */
#include "passagetesting.h"
#include "exceptionvalue.h"

#include <QSignalSpy>
#include <QTest>

using namespace passagetesting;
// Qt Test passes column values through the meta-type system, so addColumn<Mode> and QFETCH need
// this declaration. The macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Mode)

namespace {

// What a failed opening of the stream must lead to. Both rejoin outcomes ask for the live passage,
// but rejoin keeps the reader's own action as the origin while rejoinRefused adopts a passage as a
// bare continue. A failure keeps the story open and shows a trouble; sessionEnds clears key and
// story and shows none.
enum class Outcome { rejoin, rejoinRefused, failure, sessionEnds };

using HeldLive = std::shared_ptr<FakeStoryClients::Held>;

// Prepares an empty optional, meaning nothing is live, as the answer to a rejoin. The tests here
// never release it, so isWaiting() on the returned handle shows whether the store asked, and the
// store stays at that point while they look.
HeldLive holdNothingLive(FakeStore& f)
{
    return f.fake->hold("liveStream", std::optional<FakeStoryClients::Live>());
}

} // namespace
Q_DECLARE_METATYPE(Outcome)

class TestStreamTask : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these private slots in order and treats a name ending in _data as the table for
    // the slot of the same name, which then runs once for each row.
    void sendGuards_data();
    void sendGuards();
    void sendStoresTheMoveBeforeItsRequest();
    void retryLatestRemovesTheMoveAndRewrites();
    void aWaitingEraseGoesFirst();
    void openingFailures_data();
    void openingFailures();
    void streamEndingUnsettledRejoins();
    void errorFrameThenEndSettlesWithoutRejoining();
    void errorFrameSurvivesALaterStreamFailure();
    void supersededStreamsChangeNothing();
    void noStoryAfterTheFlushFreesTheComposer();
    void cancelledDuringTheFlushSendsNothing();
    void aLongReadIsTakenATurnsShareAtATime_data();
    void aLongReadIsTakenATurnsShareAtATime();
};

// A refused row covers one guard: no story, a passage in progress, or text that is blank after
// trimming. Blank text is refused for act and speak, yet continue_ is sent with an empty string.
void TestStreamTask::sendGuards_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::newRow("no story open") << false << false << Mode::act << "Go." << false;
    QTest::newRow("a passage is being written") << true << true << Mode::act << "Go." << false;
    QTest::newRow("blank act") << true << false << Mode::act << " \n\t " << false;
    QTest::newRow("blank speech") << true << false << Mode::speak << "" << false;
    QTest::newRow("continue with nothing") << true << false << Mode::continue_ << "" << true;
    QTest::newRow("narration") << true << false << Mode::narrate << "Rain falls." << true;
}

void TestStreamTask::sendGuards()
{
    QFETCH(bool, open);
    QFETCH(bool, writing);
    QFETCH(Mode, mode);
    QFETCH(QString, text);
    QFETCH(bool, sent);

    FakeStore f;
    StoryStore& store = f.store();
    // No turns yet, unless a rewrite of the last is being written.
    if (open)
        f.open(story("s1", 3, 1, writing ? 1 : 0));
    // The passage in progress is a rewrite, which needs a turn to rewrite; that is why the story
    // above opens with one turn in this case and none in the others.
    if (writing) {
        f.fake->stream("streamRetry");
        store.retryLatest();
        QCOMPARE(store.generation()->origin, Origin::retry());
    }
    // Taken after any rewrite has begun, so a refused send must leave that very generation, or the
    // absence of one, unchanged.
    const auto before = store.generation();
    f.fake->stream("streamTurn");
    store.send(mode, text);
    if (sent)
        QVERIFY(f.asked("streamTurn"));
    QCOMPARE(f.fake->count("streamTurn"), sent ? 1 : 0);
    QCOMPARE(storedMove(f.harness.settings()).has_value(), sent);
    if (!sent) {
        QCOMPARE(store.generation(), before);
        return;
    }
    QCOMPARE(storedMove(f.harness.settings())->value("turnCount").toInteger(), 0);
    QCOMPARE(store.generation()->origin, Origin::action(mode, text.trimmed()));
}

// One send seen from three sides. The text is trimmed, "  Open the gate.\n" becoming "Open the
// gate.", while the roll ID " roll_1 " keeps its spaces everywhere. The stored move also records
// turn count 41 and revision 7, the state of the story the move was made on.
void TestStreamTask::sendStoresTheMoveBeforeItsRequest()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 18, 41));
    store.report(hostError(500));
    f.failWriting();
    f.fake->stream("streamTurn");
    // A move of its own, past the double-press window of the last.
    f.harness.clock().advance(1'000);
    store.send(Mode::act, "  Open the gate.\n", Director::stay, QStringLiteral(" roll_1 "));
    QVERIFY(f.asked("streamTurn"));

    // Whole objects are compared, so an extra or missing key fails too. The stored move and the
    // request body spell their keys differently: rollID and revision here, rollId and
    // expectedRevision in the body.
    const QJsonObject expected{{"storyID", "s1"}, {"mode", "act"}, {"text", "Open the gate."}, {"turnCount", 41},
                               {"director", "stay"}, {"rollID", " roll_1 "}, {"revision", 7}};
    QCOMPARE(storedMove(f.harness.settings()), std::optional<QJsonObject>(expected));
    const auto call = f.fake->callsOf("streamTurn").value(0);
    QCOMPARE(call.arguments.value(0), QString("s1"));
    QCOMPARE(bodyOf(call), QJsonObject({{"mode", "act"}, {"text", "Open the gate."}, {"director", "stay"},
                                        {"expectedRevision", 7}, {"rollId", " roll_1 "}}));
    // A fresh generation is the reader's own, not adopted, with its prose still open and no phase
    // yet. Sending has also cleared the failure and failed origin, so an old trouble does not
    // linger over the new passage.
    const TurnGeneration& generation = *store.generation();
    QCOMPARE(generation.origin, Origin::action(Mode::act, "Open the gate.", Director::stay, " roll_1 "));
    QCOMPARE(generation.baseRevision, 7);
    QVERIFY(!generation.adopted && generation.prose.isOpen && generation.phase.raw.isEmpty());
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.lastFailedOrigin());

    // A second move while this one is written is not queued.
    store.send(Mode::act, "Run.");
    QCOMPARE(f.fake->count("streamTurn"), 1);
    QCOMPARE(storedMove(f.harness.settings())->value("text").toString(), QString("Open the gate."));
}

// A rewrite is refused on a story with no turns and while another is being written. Its text goes
// out untrimmed, "  softer " keeping its spaces, unlike the text of a move.
void TestStreamTask::retryLatestRemovesTheMoveAndRewrites()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 3, 1, 0));
    store.retryLatest();
    QCOMPARE(f.fake->count("streamRetry"), 0);  // nothing to rewrite yet

    // The stored move was made at turn count 3 and revision 8, one behind the open story's 4 and
    // 9. Asking for a rewrite must remove it from settings.
    f.open(story("s2", 9, 1, 4));
    storeMove(f.harness.settings(), {.storyID = "s2", .text = "Go.", .turnCount = 3, .revision = 8});
    auto feed = f.fake->stream("streamRetry");
    store.retryLatest(Director::retone, QStringLiteral("  softer "));
    QVERIFY(!storedMove(f.harness.settings()));
    QCOMPARE(bodyOf(f.fake->callsOf("streamRetry").value(0)),
             QJsonObject({{"director", "retone"}, {"text", "  softer "}, {"expectedRevision", 9}}));
    QCOMPARE(store.generation()->origin, Origin::retry(Director::retone, "  softer "));
    store.retryLatest();
    QCOMPARE(f.fake->count("streamRetry"), 1);
}

// An erase still waiting when a move is sent has to reach the host first, since it changes what
// the move builds on. The erase names revision 7 and turn_5; its answer brings revision 8 and 4
// turns. Request, stored move and generation must all carry the new numbers: with revision 7 the
// move would be expecting a story that no longer exists.
void TestStreamTask::aWaitingEraseGoesFirst()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    store.beginErase();
    f.fake->answer("erase", story("s1", 8, 1, 4));
    f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    QCOMPARE(f.fake->operations(), QStringList({"erase", "stories", "streamTurn"}));
    QCOMPARE(f.fake->callsOf("erase").value(0).arguments, QStringList({"s1", "7", "turn_5"}));
    QCOMPARE(bodyOf(f.fake->callsOf("streamTurn").value(0)).value("expectedRevision").toInteger(), 8);
    QCOMPARE(storedMove(f.harness.settings())->value("revision").toInteger(), 8);
    QCOMPARE(storedMove(f.harness.settings())->value("turnCount").toInteger(), 4);
    QCOMPARE(store.generation()->baseRevision, 8);
}

// Sorts errors by what they say about the host. An unreachable or interrupted request may still
// have started a passage, so it rejoins. The status alone does not decide: 409 rejoins with
// generation_in_progress but fails with revision_conflict, and 401 ends the session only when the
// host is production.
void TestStreamTask::openingFailures_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<bool>("production");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("unreachable") << std::make_exception_ptr(StoryClientError::unreachable("down")) << true
                                 << Outcome::rejoin;
    QTest::newRow("interrupted") << std::make_exception_ptr(StoryClientError::interrupted()) << true
                                 << Outcome::rejoin;
    QTest::newRow("already writing") << hostError(409, "generation_in_progress", "Busy.") << true
                                     << Outcome::rejoinRefused;
    QTest::newRow("server error") << hostError(500) << true << Outcome::failure;
    QTest::newRow("unreadable") << std::make_exception_ptr(StoryClientError::unreadable("Bad frame.")) << true
                                << Outcome::failure;
    QTest::newRow("plan refusal") << hostError(402, "plan", "Your plan has no passages left.") << true
                                  << Outcome::failure;
    QTest::newRow("stale revision") << hostError(409, "revision_conflict", "Changed.") << true << Outcome::failure;
    QTest::newRow("401 from production") << hostError(401, "unauthorized") << true << Outcome::sessionEnds;
    QTest::newRow("403 from production") << hostError(403) << true << Outcome::sessionEnds;
    QTest::newRow("401 from another host") << hostError(401, "unauthorized") << false << Outcome::failure;
}

// The story page and the live answer are both held, so the store is examined right after it has
// chosen its path and before either answer can move it on.
void TestStreamTask::openingFailures()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(bool, production);
    QFETCH(Outcome, outcome);

    FakeStore f({.hostIsProduction = production});
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    f.fake->fail("streamTurn", error);
    const auto live = holdNothingLive(f);
    f.fake->hold("storyPage", page(story("s1", 7, 1, 5)));
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));

    switch (outcome) {
    case Outcome::rejoin:
    case Outcome::rejoinRefused: {
        // Not a failure: the passage the host may be writing is joined.
        QVERIFY(live->isWaiting());
        QCOMPARE(f.fake->callsOf("liveStream").value(0).arguments, QStringList({"s1", ""}));
        QVERIFY(!store.lastFailure());
        const TurnGeneration& generation = *store.generation();
        // When the request was cut off, the live passage may be the reader's own, so their action
        // stays the origin. When the host refused because it was already writing, the passage it
        // has is another one, so the generation is marked adopted and its origin no longer claims
        // "Go.".
        if (outcome == Outcome::rejoin) {
            QCOMPARE(generation.origin, Origin::action(Mode::act, "Go."));
            QVERIFY(!generation.adopted);
        } else {
            QCOMPARE(generation.origin, Origin::action(Mode::continue_, ""));
            QVERIFY(generation.adopted);
        }
        QCOMPARE(generation.baseRevision, 7);
        break;
    }
    case Outcome::failure: {
        QVERIFY(!live->isWaiting());
        QVERIFY(!store.generation());
        // The message and both flags come from the error, but the suggestion is replaced while the
        // saved story is being checked. The stored move must survive this stage.
        const Trouble expected = Trouble::fromError(error);
        QCOMPARE(store.lastFailure(), std::optional<Trouble>(Trouble{expected.message, "Checking your saved story…",
                                                                     expected.needsPlan, expected.calm}));
        QCOMPARE(store.failedRevision(), std::optional<qint64>(7));
        QVERIFY(storedMove(f.harness.settings()));
        break;
    }
    case Outcome::sessionEnds:
        // The session ends; no passage failure and nothing to settle is shown.
        QVERIFY(store.accessKey().isEmpty());
        QVERIFY(!store.story());
        QVERIFY(!store.generation());
        QVERIFY(!store.lastFailure());
        QVERIFY(!live->isWaiting());
        // The check below is for something that must not happen, so work still queued gets its
        // chance to run before the count is read.
        testsupport::settle();
        QCOMPARE(f.fake->count("storyPage"), 0);
        // The move stays for the next key change to forget.
        QVERIFY(storedMove(f.harness.settings()));
        break;
    }
    // Whatever the outcome, the move was sent exactly once: a failed opening is not answered by
    // sending it again, which could write the passage twice.
    QCOMPARE(f.fake->count("streamTurn"), 1);
}

// A stream that ends with neither a done nor an error frame leaves the passage's fate unknown. The
// store asks for the live passage, keeps "The gate " on show and reports no failure. Checking
// isWaiting() before the end proves that the end, not the delta, triggers the question.
void TestStreamTask::streamEndingUnsettledRejoins()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    const auto live = holdNothingLive(f);
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    feed->push(frames::delta("The gate "));
    QVERIFY(!live->isWaiting());
    feed->end();
    QVERIFY(live->isWaiting());
    QCOMPARE(store.generation()->prose.revealed, QString("The gate "));
    QVERIFY(!store.lastFailure());
}

// An error frame settles the fate of the passage, so there is nothing to rejoin. The failure is
// not acted on until the stream ends; the generation is still there in between.
void TestStreamTask::errorFrameThenEndSettlesWithoutRejoining()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    feed->push(frames::error("The writer fell silent."));
    QVERIFY(store.generation());  // followed to the stream's end
    feed->end();
    QVERIFY(!store.generation());
    QCOMPARE(store.lastFailure(), std::optional<Trouble>(Trouble{"The writer fell silent.",
                                                                 "Checking your saved story…", false, false}));
    QCOMPARE(f.fake->count("liveStream"), 0);
}

// The first explanation wins. The host's own words must not be replaced by the transport error
// that follows, and that error must not start a rejoin either.
void TestStreamTask::errorFrameSurvivesALaterStreamFailure()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    feed->push(frames::error("The writer fell silent."));
    feed->fail(StoryClientError::unreadable("Not a frame."));
    QCOMPARE(store.lastFailure()->message, QString("The writer fell silent."));
    QCOMPARE(f.fake->count("liveStream"), 0);
}

// Frames pushed into a stream after it was stopped must not touch the store, whether no passage or
// a newer one is current. The late done frame carries 99, a number that would show up as the
// story's revision if it leaked through.
void TestStreamTask::supersededStreamsChangeNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto first = f.fake->stream("streamTurn");
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    first->push(frames::delta("Old "));

    // Stopped: the old stream's reader ends, its later frames land nowhere.
    QSignalSpy changes(&store, &StoryStore::generationChanged);
    store.cancelGeneration(false);
    QCOMPARE(changes.count(), 1);
    QVERIFY(first->wasStopped());
    first->push(frames::delta("late"));
    first->push(frames::done(99));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!store.generation());

    // A new move after it: still nothing of the old stream arrives.
    auto second = f.fake->stream("streamTurn");
    // A move of its own, past the double-press window of the last.
    f.harness.clock().advance(1'000);
    store.send(Mode::act, "Run.");
    QVERIFY(f.asked("streamTurn", 2));
    first->push(frames::delta("later still"));
    second->push(frames::delta("New"));
    QCOMPARE(store.generation()->prose.revealed, QString("New"));
    QCOMPARE(store.generation()->origin, Origin::action(Mode::act, "Run."));
    QCOMPARE(f.fake->count("liveStream"), 0);
    // Nor did the old stream's late revision stay behind: the new passage
    // settles onto the story as it was.
    second->push(frames::done());
    QVERIFY(!store.generation());
    QCOMPARE(store.story()->revision, 7);
}

// The session ends while a send is still waiting for its erase. The generation already counts as
// in progress before any streamTurn request, so this early exit must clear it too, or
// isGenerating() would stay true and block later moves.
void TestStreamTask::noStoryAfterTheFlushFreesTheComposer()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    store.beginErase();
    auto erase = f.fake->holdFailure("erase", StoryClientError::host(401, "unauthorized", "No."));
    store.send(Mode::act, "Go.");
    QVERIFY(store.isGenerating());
    erase->release();
    QTRY_VERIFY(!store.story());
    // The refused key ended the session; the passage never started and does not block.
    QVERIFY(!store.isGenerating());
    QCOMPARE(f.fake->count("streamTurn"), 0);
}

// Cancelling while the erase is in flight stops the move but not the erase. Waiting for the
// stories request shows that the flush has run on past the held answer; only then does a zero
// count of streamTurn mean anything.
void TestStreamTask::cancelledDuringTheFlushSendsNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    store.beginErase();
    auto erase = f.fake->hold("erase", story("s1", 8, 1, 4));
    store.send(Mode::act, "Go.");
    store.cancelGeneration(true);
    erase->release();
    QTRY_COMPARE(f.fake->count("stories"), 1);
    QCOMPARE(f.fake->count("streamTurn"), 0);
    QVERIFY(!storedMove(f.harness.settings()));
    QVERIFY(!store.generation());
}

// Supplies a main with an event loop but no GUI. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStreamTask)
#include "tst_streamtask.moc"

// A read holding more than a turn's share (a hostile host's flood) is taken
// over several turns of the event loop: each turn changes the store once,
// with at most its share of frames or of prose (and the frame that reached
// it), and what waits in the event loop (input, painting) runs between them.
void TestStreamTask::aLongReadIsTakenATurnsShareAtATime_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    // What each delta repeats to its length.
    QTest::addColumn<QString>("unit");
    const QString w = QStringLiteral("w");
    // Many tiny deltas reach the frame limit, while long ones reach the prose limit: two of half a
    // share plus one already exceed it, so seven need at least three turns.
    QTest::newRow("one-character deltas") << 3 * StoryStore::streamFramesPerTurn + 10 << 1 << w;
    QTest::newRow("long deltas") << 7 << int(StoryStore::streamProsePerTurn / 2 + 1) << w;
    // A delta longer than a turn's share is itself taken over several turns,
    // never cut between the halves of a surrogate pair.
    QTest::newRow("deltas longer than a share") << 2 << int(3 * StoryStore::streamProsePerTurn + 5) << w;
    // The unit is three UTF-16 units, a surrogate pair and an "a", so a length of three shares
    // plus three ends on a whole unit. The literal is split before the "a" because a hex escape
    // would otherwise swallow it as another digit.
    QTest::newRow("emoji deltas longer than a share")
        << 2 << int(3 * StoryStore::streamProsePerTurn + 3) << QString::fromUtf8("\xF0\x9F\x91\x8D" "a");
    // The first delta leaves a turn room for one unit, and the next begins
    // with a pair.
    QTest::newRow("emoji delta at a turn's last unit")
        << 2 << int(2 * StoryStore::streamProsePerTurn - 2) << QString::fromUtf8("\xF0\x9F\x91\x8D" "a");
    QTest::newRow("notices") << 3 * StoryStore::streamFramesPerTurn << 0 << w;
}

void TestStreamTask::aLongReadIsTakenATurnsShareAtATime()
{
    QFETCH(int, count);
    QFETCH(int, length);
    QFETCH(QString, unit);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    auto feed = f.fake->stream("streamTurn");
    // Written before the store reads: one read holds them all.
    const QString piece = unit.repeated(length / unit.size() + 1).left(length);
    // A length of zero marks the notices row, which pushes numbered notices instead of prose so
    // that the last one can be recognised.
    for (int i = 0; i < count; ++i)
        feed->push(length > 0 ? frames::delta(piece) : frames::notice(QStringLiteral("Notice %1").arg(i)));
    // One observed change: how much prose was visible, and how many event loop turns had been
    // counted by then.
    struct Change {
        qsizetype shown;
        int turns;
    };
    QList<Change> changes;
    int turns = 0;
    // Collected here and checked at the end, because a QVERIFY inside the lambda would return from
    // the lambda only and let the test run on.
    bool halves = false;
    QString lastNotice;
    // Each slice of the read: the prose grown, or the notice changed.
    const auto note = [&] {
        // With no generation the size counts as 0, and the prose rows then return early, so the
        // dereference further down is never reached on null. Signals that leave the prose length
        // unchanged are skipped as well, since they are not slices.
        const qsizetype shown = store.generation() ? store.generation()->prose.revealed.size() : 0;
        if (length > 0 && (shown == 0 || (!changes.isEmpty() && changes.last().shown == shown)))
            return;
        // Never half a character, whatever the cut.
        if (length > 0 && store.generation()->prose.revealed.back().isHighSurrogate())
            halves = true;
        // The queued call raises the counter only once control is back in the event loop. Two
        // changes within one turn would therefore record the same number, say 0 and 0, where
        // properly spaced ones record 0 and 1.
        changes.append({shown, turns});
        // Counts the turns of the event loop that ran since.
        QMetaObject::invokeMethod(this, [&turns] { ++turns; }, Qt::QueuedConnection);
    };
    if (length > 0)
        connect(&store, &StoryStore::generationChanged, this, note);
    else
        connect(&store, &StoryStore::hostNoticeChanged, this, note);
    store.send(Mode::act, "Go.");
    QVERIFY(f.asked("streamTurn"));
    const qsizetype whole = qsizetype(count) * length;
    // The notices row is done when its last notice shows. The prose rows have no notice and are
    // done when the full length has been revealed.
    QTRY_VERIFY(store.hostNotice() ? store.hostNotice()->message == QStringLiteral("Notice %1").arg(count - 1)
                                   : !changes.isEmpty() && changes.last().shown == whole);
    // A turn ends at its share of frames or of prose, a delta past it cut there.
    const qsizetype share =
        std::min<qsizetype>(StoryStore::streamFramesPerTurn * qsizetype(length), StoryStore::streamProsePerTurn);
    // For notices the share works out as 0 and no prose is shown, so the length checks hold
    // trivially and the turn comparison is what tests that row.
    QVERIFY(changes.first().shown <= share);
    for (qsizetype i = 1; i < changes.size(); ++i) {
        QVERIFY2(changes[i].shown - changes[i - 1].shown <= share, qPrintable(QString::number(i)));
        QVERIFY2(changes[i].turns > changes[i - 1].turns, qPrintable(QString::number(i)));
    }
    // Gives the fewest slices possible. Three times the frame limit in notices gives 3, and two
    // deltas of three shares plus five give 6. Notices are counted by frames because their share
    // of 0 cannot be a divisor.
    const qsizetype slices = length == 0 ? count / StoryStore::streamFramesPerTurn : whole / share;
    QVERIFY2(changes.size() >= slices, qPrintable(QString::number(changes.size())));
    // No done frame or end was pushed, so the passage must still be open after the flood.
    QVERIFY(store.generation());
    QVERIFY(!halves);
    // Every character reaches the passage, in order.
    if (length > 0)
        QVERIFY(store.generation()->prose.revealed == piece.repeated(count));
}
