/*
 * Drives a story store against a fake host through the life of an erased passage: begun in the
 * store alone, then undone inside its window, sent when the window closes, or sent early because
 * another operation flushes it first. A case scripts the host's answers before the step that needs
 * them, moves the virtual clock, and then reads the recorded calls together with the store's
 * state. Held answers open up the time between a request and its reply, where another story may be
 * opened or a newer erase begun. Three cases exercise the window's timer alone; the last two cover
 * rewriting and choosing a version while an erase waits.
 */
#include "passagetesting.h"
#include "exceptionvalue.h"

#include "changenotreread.h"
#include "laterrequest.h"
#include "story/undowindowtimer.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

using namespace passagetesting;
using Busy = StoryStore::Busy;
using PendingErase = StoryStore::PendingErase;
using Store::UndoWindowTimer;
using Operation = std::function<void(StoryStore&)>;
// Lets a data table hold a callable as a column, which theFlushPrecedes_data uses to give each row
// its own store operation.
Q_DECLARE_METATYPE(Operation)

namespace {

// Given to use() in the "another key" row, so that an erase sent under the new key would differ
// from the test key the flush is expected to carry.
const QString otherKey = QStringLiteral("qm-other-key-abcdefghijklmnopqrstuvwxyz012345");

// Story s1 open at revision 7 with turns 1 to 5, and its last passage erased.
struct Erasing {
    FakeStore f;
    explicit Erasing(testsupport::StoreHarness::Options options = {}) : f(std::move(options))
    {
        f.open(story("s1", 7, 1, 5));
        // The answer an erase gets unless a test scripts its own with hold or fail: one revision
        // on from 7, with turn 5 gone.
        f.fake->setDefault("erase", story("s1", 8, 1, 4));
        // Begins the window without sending anything. Tests that count calls from zero rely on
        // this and on the opening above leaving no call in the record.
        f.store().beginErase();
    }
    StoryStore& store() { return f.store(); }
};

} // namespace

// QtTest runs a slot once for each row that its _data namesake adds. Each case makes its own store
// or timer, so no pending erase carries over and a case can run alone.
class TestPassageEdits : public QObject {
    Q_OBJECT
private slots:
    void beginEraseGuards_data();
    void beginEraseGuards();
    void undoInsideTheWindowSendsNothing();
    void theWindowClosesAfterEightSeconds();
    void theFlushPrecedes_data();
    void theFlushPrecedes();
    void aFailedEraseShowsThePassageAgain();
    void flushResult_data();
    void flushResult();
    void theEraseGoesToItsOwnStory();
    void theTimerLeavesANewerHandle_data();
    void theTimerLeavesANewerHandle();
    void anOpenSupersededDuringTheFlushStopsThere();
    void restartStopsTheTimerBefore();
    void stopCancelsTheTimer();
    void aTimerThatRanOutLetsItselfGo_data();
    void aTimerThatRanOutLetsItselfGo();
    void rewrite_data();
    void rewrite();
    void select();
};

// Each row breaks one condition that beginErase needs and leaves the others met, so a failing row
// points at the guard concerned. The 5 turns of the first row go unused, since no story is opened
// there.
void TestPassageEdits::beginEraseGuards_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("waiting");
    QTest::newRow("no story open") << 5 << false << false << false;
    QTest::newRow("no turns") << 0 << true << false << false;
    QTest::newRow("a passage is being written") << 5 << true << true << false;
    QTest::newRow("an erase already waits") << 5 << true << false << true;
}

// Takes the pending erase and the number of timers before the call and shows that a refused
// beginErase alters neither and emits no signal.
void TestPassageEdits::beginEraseGuards()
{
    QFETCH(int, turns);
    QFETCH(bool, open);
    QFETCH(bool, writing);
    QFETCH(bool, waiting);
    FakeStore f;
    StoryStore& store = f.store();
    if (open)
        f.open(story("s1", 7, 1, turns));
    std::shared_ptr<FrameFeed> feed;
    if (writing)
        feed = f.startWriting();
    if (waiting) {
        store.beginErase();
        // A newer copy of the story comes meanwhile, with a version choice's answer.
        f.fake->answer("selectVariant", story("s1", 8, 1, 4));
        finish(store.select(QStringLiteral("variant_4")));
        QCOMPARE(store.story()->revision, 8);
    }
    // In the waiting row this is turn_5 at revision 7, while the story shown by now is at revision
    // 8 and ends with turn 4. A second beginErase that got through would therefore record a
    // different passage, and the comparison below would notice.
    const auto before = store.pendingErase();
    // The pending value alone would not reveal a second window started for the erase already
    // waiting; the count of timers does.
    const int timers = f.clock().pending();
    QSignalSpy changes(&store, &StoryStore::pendingEraseChanged);
    store.beginErase();
    QCOMPARE(store.pendingErase(), before);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.clock().pending(), timers);
}

// Undoes the erase at 7999 ms, the last millisecond of its window, then runs the clock far past
// the deadline to show that nothing is sent afterwards.
void TestPassageEdits::undoInsideTheWindowSendsNothing()
{
    Erasing e;
    // The fields are the passage's id, its place in the story, the story's revision when the erase
    // began, and the story's id.
    QCOMPARE(e.store().pendingErase(), std::optional<PendingErase>(PendingErase{"turn_5", 5, 7, "s1"}));
    e.f.clock().advance(7999);
    const int timers = e.f.clock().pending();
    e.store().undoErase();
    QVERIFY(!e.store().pendingErase());
    // The undo window's timer is stopped, not left to run out.
    QCOMPARE(e.f.clock().pending(), timers - 1);
    e.f.clock().advance(60'000);
    testsupport::settle();
    QCOMPARE(e.f.fake->calls().size(), 0);
    // All five turns are there although no request was made, so undoing does not depend on reading
    // the story again.
    QCOMPARE(e.store().story()->turns.size(), 5);
}

void TestPassageEdits::theWindowClosesAfterEightSeconds()
{
    Erasing e;
    // A newer copy of the story meanwhile: the erase still expects the revision it began with.
    e.f.fake->answer("selectVariant", story("s1", 9, 1, 5));
    finish(e.store().select(QStringLiteral("variant_5")));
    QCOMPARE(e.store().story()->revision, 9);
    // Drops the version choice from the record, so that the list of operations below holds just
    // what the erase brings about.
    e.f.fake->clearCalls();
    auto held = e.f.fake->hold("erase", story("s1", 10, 1, 4));
    // The deadline is exact: nothing has gone after 7999 ms, and the single millisecond that
    // follows completes the 8000 and sends the erase.
    e.f.clock().advance(7999);
    QCOMPARE(e.f.fake->count("erase"), 0);
    e.f.clock().advance(1);
    // The arguments are the story, the expected revision and the passage. The revision is the 7
    // remembered by the pending erase, not the 9 the store shows by now.
    QCOMPARE(e.f.fake->callsOf("erase").value(0).arguments, QStringList({"s1", "7", "turn_5"}));
    // Sending: no longer hidden as pending, and marked busy.
    QVERIFY(!e.store().pendingErase());
    QVERIFY(e.store().isBusy(Busy::erasing));
    // Too late to undo: the erase on its way still lands.
    e.store().undoErase();
    held->release();
    // An erase the host accepts is followed by a read of the library, and the undo asked for in
    // between adds no call of its own.
    QCOMPARE(e.f.fake->operations(), QStringList({"erase", "stories"}));
    QCOMPARE(sequences(e.store().story()->turns), range(1, 4));
    QCOMPARE(e.store().story()->revision, 10);
    QVERIFY(!e.store().isBusy(Busy::erasing));
    // Another minute on the clock shows that the window fires once and does not send the erase a
    // second time.
    e.f.clock().advance(60'000);
    QCOMPARE(e.f.fake->count("erase"), 1);
}

void TestPassageEdits::theFlushPrecedes_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("next");  // the operation's own first request
    QTest::addColumn<bool>("flushes");
    QTest::newRow("a move") << Operation([](StoryStore& s) { s.send(Mode::act, "Go."); }) << "streamTurn" << true;
    QTest::newRow("a rewrite of the latest passage")
        << Operation([](StoryStore& s) { s.retryLatest(); }) << "streamRetry" << true;
    QTest::newRow("opening another story")
        << Operation([](StoryStore& s) { s.open("s2"); }) << "storyPage" << true;
    QTest::newRow("a version's new text")
        << Operation([](StoryStore& s) { s.rewrite("variant_3", "New words."); }) << "editVariant" << true;
    QTest::newRow("another key") << Operation([](StoryStore& s) { s.use(otherKey); }) << "health" << true;
    QTest::newRow("signing out") << Operation([](StoryStore& s) { s.signOut(); }) << "signOut" << true;
    // The exception among the rows: choosing a version sends its own request at once and leaves
    // the erase waiting in its window.
    QTest::newRow("choosing a version, never")
        << Operation([](StoryStore& s) { s.select("variant_3"); }) << "selectVariant" << false;
}

// Reads the order from the fake's record. In a flushing row the erase and its library read take
// places 0 and 1, so the operation's own request must stand at 2, as in erase, stories,
// streamTurn.
void TestPassageEdits::theFlushPrecedes()
{
    QFETCH(Operation, operation);
    QFETCH(QString, next);
    QFETCH(bool, flushes);
    Erasing e;
    // Needed by the row that opens s2; it is scripted for all rows because the operation is opaque
    // here.
    e.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
    operation(e.store());
    // The lambdas drop whatever their calls return, so there is no task to wait for, and the
    // record is polled until the operation's request shows up.
    QTRY_VERIFY(e.f.fake->count(next) == 1);
    const QStringList calls = e.f.fake->operations();
    if (flushes) {
        QCOMPARE(calls.mid(0, 2), QStringList({"erase", "stories"}));
        QCOMPARE(calls.indexOf(next), 2);
        // Holds for the rows that change the key or sign out as well: the erase must leave before
        // the old key is given up, or the host would get it under another key or none.
        QCOMPARE(e.f.fake->callsOf("erase").value(0).accessKey, QString::fromLatin1(storyhost::kTestAccessKey));
        QVERIFY(!e.store().pendingErase());
    } else {
        QCOMPARE(calls, QStringList({next}));
        QVERIFY(e.store().pendingErase());
    }
}

// The host refuses the erase when its window closes. The passage comes back because the story
// still has its five turns and no pending erase marks the last one any longer.
void TestPassageEdits::aFailedEraseShowsThePassageAgain()
{
    Erasing e;
    e.f.fake->fail("erase", StoryClientError::host(409, "revision_conflict", "The story has changed."));
    e.f.clock().advance(8000);
    QCOMPARE(e.store().lastFailure()->message, QString("The story has changed."));
    QCOMPARE(e.store().story()->turns.size(), 5);
    QVERIFY(!e.store().pendingErase());
    QVERIFY(!e.store().isBusy(Busy::erasing));
    e.f.clock().advance(60'000);
    QCOMPARE(e.f.fake->count("erase"), 1);  // never retried
    // The library read that follows an accepted erase is left out after a refused one.
    QCOMPARE(e.f.fake->count("stories"), 0);
}

void TestPassageEdits::flushResult_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<std::exception_ptr>("failure");  // none: accepted
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("sessionEnds");
    QTest::newRow("nothing waits") << false << std::exception_ptr() << true << false;
    QTest::newRow("accepted") << true << std::exception_ptr() << true << false;
    // The host made the change, giving revision 8, and just the read after it failed. The flush
    // counts this as accepted, because the passage is gone there.
    QTest::newRow("accepted, not read back")
        << true
        << std::make_exception_ptr(ChangeNotReread(StoryClientError::unreachable("down"),
                                                   HostAPI::StoryMutationResponse{"s1", 8}))
        << true << false;
    QTest::newRow("refused") << true << hostError(409, "revision_conflict", "Changed.") << false << false;
    QTest::newRow("unreachable") << true << std::make_exception_ptr(StoryClientError::unreachable("down")) << false
                                 << false;
    // A refused key does more than fail the flush: it ends the session, which the test recognises
    // by the store's empty access key.
    QTest::newRow("the key refused") << true << hostError(401, "unauthorized") << false << true;
}

// The flush answers whether the erase is out of the way: true when nothing waited or the host took
// it, false when it was refused or could not be delivered.
void TestPassageEdits::flushResult()
{
    QFETCH(bool, waiting);
    QFETCH(std::exception_ptr, failure);
    QFETCH(bool, accepted);
    QFETCH(bool, sessionEnds);
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s1", 7, 1, 5));
    if (waiting)
        store.beginErase();
    if (failure) {
        f.fake->fail("erase", failure);
    } else {
        f.fake->answer("erase", story("s1", 8, 1, 4));
    }
    QCOMPARE(finish(store.flushPendingErase()), accepted);
    // With nothing waiting, the flush answers true without a request, so the answer scripted above
    // stays unused in that row.
    QCOMPARE(f.fake->count("erase"), waiting ? 1 : 0);
    QCOMPARE(store.accessKey().isEmpty(), sessionEnds);
    QVERIFY(!store.isBusy(Busy::erasing));

    // An erase begun, then its story closed under it, is dropped unsent.
    if (!sessionEnds) {
        // Opening has to start the record of calls afresh: rows with a waiting erase counted one
        // above, yet the last check of this block expects none.
        f.open(story("s3", 7, 1, 5));
        store.beginErase();
        // The host refuses the key on a library read: the session ends and the story closes.
        f.fake->fail("stories", StoryClientError::host(401, "unauthorized", "No."));
        finish(store.refreshLibrary());
        QVERIFY(!store.story());
        // The pending erase outlives its story, so the flush itself has to notice that no story is
        // open. It answers false here, unlike the true given when nothing waits.
        QVERIFY(store.pendingErase());
        QVERIFY(!finish(store.flushPendingErase()));
        QCOMPARE(f.fake->count("erase"), 0);
    }
}

// Holds the erase's answer, opens another story meanwhile, and checks that both the request and
// its late answer concern just the story the passage came from.
void TestPassageEdits::theEraseGoesToItsOwnStory()
{
    Erasing e;
    // Another story is shown by the time the erase is answered.
    auto held = e.f.fake->hold("erase", story("s1", 8, 1, 4));
    testsupport::Pending<bool> flushing(e.store().flushPendingErase());
    // The erase must have reached the host before s2 is opened, so that its answer really is
    // outstanding while the other story comes on screen.
    QTRY_VERIFY(held->isWaiting());
    e.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
    finish(e.store().open("s2"));
    QCOMPARE(e.store().story()->id, QString("s2"));
    held->release();
    QVERIFY(flushing.waitUntilDone());
    // Still true: the host accepted the erase, and which story is open by then does not change
    // that.
    QVERIFY(flushing.result());
    QCOMPARE(e.f.fake->callsOf("erase").value(0).arguments, QStringList({"s1", "7", "turn_5"}));
    // Its answer is not adopted into the story that is open.
    QCOMPARE(e.store().story()->id, QString("s2"));
    // Had the answer been adopted, turns 1 to 4 of s1 would stand here in place of the two turns
    // of s2.
    QCOMPARE(sequences(e.store().story()->turns), range(1, 2));
}

void TestPassageEdits::theTimerLeavesANewerHandle_data()
{
    QTest::addColumn<bool>("undone");
    QTest::newRow("the newer erase is sent when its own window closes") << false;
    QTest::newRow("undoing the newer erase stops its timer") << true;
}

// Two windows overlap: the first timer's task still waits for its erase to be answered when a
// newer erase starts its own timer. As the first task ends it must leave the newer handle in
// place, or an undo would find nothing to stop and the undone erase would still be sent.
void TestPassageEdits::theTimerLeavesANewerHandle()
{
    QFETCH(bool, undone);
    Erasing e;
    StoryStore& store = e.store();
    VirtualClock& clock = e.f.clock();
    // The first window runs out; its erase waits at the host.
    auto held = e.f.fake->hold("erase", story("s1", 8, 1, 4));
    clock.advance(8000);
    QTRY_VERIFY(held->isWaiting());
    // Meanwhile the reader opens another story and erases its last passage:
    // a newer window with a timer of its own.
    e.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
    finish(store.open("s2"));
    store.beginErase();
    QCOMPARE(store.pendingErase(), std::optional<PendingErase>(PendingErase{"turn_2", 2, 3, "s2"}));
    // Both states hold at once: the first erase is on its way, hence busy, while the newer one
    // waits in its window.
    QVERIFY(store.isBusy(Busy::erasing));
    // The first erase is answered and its timer's task ends.
    held->release();
    QTRY_VERIFY(!store.isBusy(Busy::erasing));
    // A check that nothing was lost means little while the first task may still be finishing, so a
    // later request is carried through before looking.
    QVERIFY(testsupport::laterRequestAnswered(store));
    QCOMPARE(store.pendingErase(), std::optional<PendingErase>(PendingErase{"turn_2", 2, 3, "s2"}));
    QCOMPARE(e.f.fake->count("erase"), 1);
    const QStringList newerErase{"s2", "3", "turn_2"};
    e.f.fake->setDefault("erase", story("s2", 4, 1, 1));
    if (!undone) {
        // The newer erase goes when its own window closes, once.
        clock.advance(7999);
        QVERIFY(testsupport::laterRequestAnswered(store));
        QCOMPARE(e.f.fake->count("erase"), 1);
        // The newer window began at 8000 ms on the clock, so it closes at 16000: the advance above
        // stopped at 15999 and this step completes it.
        clock.advance(1);
        QTRY_COMPARE(e.f.fake->count("erase"), 2);
        QCOMPARE(e.f.fake->callsOf("erase").value(1).arguments, newerErase);
        clock.advance(60'000);
        QVERIFY(testsupport::laterRequestAnswered(store));
        QCOMPARE(e.f.fake->count("erase"), 2);
        return;
    }
    // Undo stops the newer timer: it is still the one the store holds.
    const int timers = clock.pending();
    store.undoErase();
    QCOMPARE(clock.pending(), timers - 1);
    // A third erase keeps its whole window: the newer timer's deadline passes without it.
    clock.advance(4000);
    // Counted from the start of the newer erase, which was undone at once, this third one begins
    // at 4000 ms. At 8000 the undone timer's deadline passes with no erase sent; at 12000 the
    // third window closes and sends it.
    store.beginErase();
    clock.advance(4000);
    QVERIFY(testsupport::laterRequestAnswered(store));
    QCOMPARE(e.f.fake->count("erase"), 1);
    QVERIFY(store.pendingErase());
    clock.advance(4000);
    QTRY_COMPARE(e.f.fake->count("erase"), 2);
    // The same arguments as the undone erase would have had, since the third takes the same
    // passage of s2 at the unchanged revision 3.
    QCOMPARE(e.f.fake->callsOf("erase").value(1).arguments, newerErase);
}

// The open of s2 first flushes the waiting erase and stalls on its held answer. The open of s3
// finds no erase left to flush, finishes first and takes over, so the older open has to give up
// once it resumes.
void TestPassageEdits::anOpenSupersededDuringTheFlushStopsThere()
{
    Erasing e;
    StoryStore& store = e.store();
    auto erase = e.f.fake->hold("erase", story("s1", 8, 1, 4));
    testsupport::Pending<void> openB(store.open("s2"));
    QVERIFY(erase->isWaiting());
    e.f.fake->answer("storyPage", page(story("s3", 4, 1, 3)));
    finish(store.open("s3"));
    QCOMPARE(store.story()->id, QString("s3"));
    erase->release();
    QVERIFY(openB.waitUntilDone());
    // The first open skipped all the rest: no page of s2, s3 stays open.
    QCOMPARE(e.f.fake->callsOf("storyPage").size(), 1);
    QCOMPARE(e.f.fake->callsOf("storyPage").value(0).arguments, QStringList({"s3"}));
    QCOMPARE(store.story()->id, QString("s3"));
    // The abandoned open must not leave its marks behind either: neither a story shown as opening
    // nor the busy state.
    QVERIFY(!store.openingStoryID());
    QVERIFY(!store.isBusy(Busy::story));
}

// The undo window's timer on its own.

void TestPassageEdits::restartStopsTheTimerBefore()
{
    UndoWindowTimer timers;
    QVERIFY(!timers.isRunning());
    // The returned handle is also the one the timer object keeps. Just one is held at a time, so
    // each restart cancels the handle before it.
    const TaskHandle first = timers.restart();
    QVERIFY(timers.holds(first));
    QVERIFY(!first.isCancelled());
    const TaskHandle second = timers.restart();
    QVERIFY(first.isCancelled());
    QVERIFY(!second.isCancelled());
    QVERIFY(timers.holds(second));
    QVERIFY(!timers.holds(first));
}

void TestPassageEdits::stopCancelsTheTimer()
{
    UndoWindowTimer timers;
    // Stopping with nothing running must do no harm, and a restart must still work afterwards.
    timers.stop();
    QVERIFY(!timers.isRunning());
    const TaskHandle timer = timers.restart();
    timers.stop();
    QVERIFY(timer.isCancelled());
    QVERIFY(!timers.isRunning());
    QVERIFY(!timers.holds(timer));
}

void TestPassageEdits::aTimerThatRanOutLetsItselfGo_data()
{
    QTest::addColumn<bool>("newerBegun");
    QTest::newRow("the timer held is let go, uncancelled") << false;
    QTest::newRow("the timer leaves a newer one in charge") << true;
}

// Letting go differs from stopping: it gives up the handle without cancelling it, and just when
// that handle is the one held. A task that has run its course can thus sign off without disturbing
// a newer timer.
void TestPassageEdits::aTimerThatRanOutLetsItselfGo()
{
    QFETCH(bool, newerBegun);
    UndoWindowTimer timers;
    const TaskHandle ranOut = timers.restart();
    std::optional<TaskHandle> newer;
    if (newerBegun)
        newer = timers.restart();
    timers.release(ranOut);
    QVERIFY(!timers.holds(ranOut));
    // One flag gives both expectations: a second restart has already cancelled the older handle,
    // and its own timer is still running after the release. Without it, the handle is uncancelled
    // and nothing runs.
    QCOMPARE(ranOut.isCancelled(), newerBegun);
    QCOMPARE(timers.isRunning(), newerBegun);
    if (newer) {
        QVERIFY(timers.holds(*newer));
        QVERIFY(!newer->isCancelled());
    }
}

void TestPassageEdits::rewrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("result");
    // The spaces and line break around the words are there to be trimmed: the request checked
    // later must hold "New words." alone.
    QTest::newRow("saved and adopted") << "  New words.\n" << false << false << true;
    QTest::newRow("blank: nothing sent, the erase keeps waiting") << " \n " << false << false << false;
    QTest::newRow("answered after another story opened") << "New words." << true << false << false;
    QTest::newRow("refused") << "New words." << false << true << false;
}

// Follows a version's new text from the call to its outcome. Blank text ends before the flush,
// while other text sends the waiting erase first and then the edit.
void TestPassageEdits::rewrite()
{
    QFETCH(QString, text);
    QFETCH(bool, late);
    QFETCH(bool, fails);
    QFETCH(bool, result);
    Erasing e;
    StoryStore& store = e.store();
    // The flushed erase takes the story from revision 7 to 8 and removes turn 5, so the edited
    // copy is at 9 with turns 1 to 4, and index 3 is turn 4.
    Domain::Story edited = story("s1", 9, 1, 4);
    edited.turns[3] = writtenTurn(4, "New words.");
    std::shared_ptr<FakeStoryClients::Held> held;
    if (fails)
        e.f.fake->fail("editVariant", StoryClientError::host(404, "variant_not_found", "That version is not here."));
    else
        held = e.f.fake->hold("editVariant", edited);

    testsupport::Pending<bool> rewriting(store.rewrite("variant_4", text));
    if (text.trimmed().isEmpty()) {
        // Finished as soon as the call returns, without waiting for any answer, because blank text
        // is turned away before any request.
        QVERIFY(rewriting.isDone());
        QVERIFY(!rewriting.result());
        QCOMPARE(e.f.fake->calls().size(), 0);
        QVERIFY(store.pendingErase());
        return;
    }
    if (held) {
        QVERIFY(store.isBusy(Busy::editing));
        if (late) {
            e.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
            finish(store.open("s2"));
        }
        held->release();
    }
    QVERIFY(rewriting.waitUntilDone());
    QCOMPARE(rewriting.result(), result);
    QVERIFY(!store.isBusy(Busy::editing));
    QCOMPARE(e.f.fake->callsOf("editVariant").value(0).arguments, QStringList({"s1", "variant_4", "New words."}));
    if (result) {
        QCOMPARE(store.story()->turns[3].selectedVariant()->quillmere, QString("New words."));
        QCOMPARE(e.f.fake->operations().last(), QString("stories"));
    } else if (late) {
        QCOMPARE(store.story()->id, QString("s2"));
        // An answer for a story no longer open gives false but reports nothing, so the reader of
        // s2 sees no message about s1.
        QVERIFY(!store.lastFailure());
    } else {
        QCOMPARE(store.lastFailure()->message, QString("That version is not here."));
    }
}

// Chooses a version of the very passage that waits to be erased. Index 4 is turn 5, which stays in
// the story during its window, and the choice leaves the pending erase alone.
void TestPassageEdits::select()
{
    Erasing e;
    StoryStore& store = e.store();
    Domain::Story chosen = story("s1", 8, 1, 5);
    chosen.turns[4].selectedVariantID = QStringLiteral("variant_5_2");
    auto held = e.f.fake->hold("selectVariant", chosen);
    testsupport::Pending<void> selecting(store.select("variant_5_2"));
    QVERIFY(store.isBusy(Busy::branching));
    held->release();
    QVERIFY(selecting.waitUntilDone());
    QCOMPARE(store.story()->turns[4].selectedVariantID, QString("variant_5_2"));
    QVERIFY(!store.isBusy(Busy::branching));
    QCOMPARE(e.f.fake->operations(), QStringList({"selectVariant"}));  // no library refresh
    QVERIFY(store.pendingErase());

    // A failure is reported; one after another open is dropped.
    e.f.fake->fail("selectVariant", StoryClientError::host(404, "variant_not_found", "That version is not here."));
    finish(store.select("variant_x"));
    QCOMPARE(store.lastFailure()->message, QString("That version is not here."));
    QVERIFY(!store.isBusy(Busy::branching));

    auto late = e.f.fake->holdFailure("selectVariant", StoryClientError::host(500, {}, {}));
    testsupport::Pending<void> lateSelect(store.select("variant_y"));
    e.f.fake->answer("storyPage", page(story("s2", 3, 1, 2)));
    // Leaving s1 flushes the erase that is still waiting, which gets the default answer set up by
    // Erasing.
    finish(store.open("s2"));
    late->release();
    QVERIFY(lateSelect.waitUntilDone());
    // This also needs the message left by variant_x to be gone by now, not just the late failure
    // to go unreported.
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(Busy::branching));
}

// The tests need an event loop but no windows, so a core application is enough. The include that
// follows brings in the meta-object code, needed because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestPassageEdits)
#include "tst_passageedits.moc"
