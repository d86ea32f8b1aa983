/*
 * Drives the story store through opening, re-reading and paging back, against a fake host whose
 * answers are queued before the calls that use them up. `finish` runs an operation to its end,
 * while a held answer with a `Pending` task leaves it open so that another operation can come in
 * between. Opening and re-reading both ask for `storyPage`, so the order of the calls decides
 * which one gets a queued answer, and the default serves the rest. The recurring question is
 * whether a late answer still belongs to the story that is open; if not, it must change neither
 * the story nor the reported failure.
 */
#include "storytesting.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using Busy = StoryStore::Busy;

namespace {
// The store has to read and remove the move under this same key, or the moves written here would
// stay in the settings untouched.
const QString pendingActionKey = QStringLiteral("story.pendingAction");

// Puts a move into the settings directly, without the store writing it. It names story "a", the
// one these tests open first.
void storeMove(QSettings& settings)
{
    settings.setValue(pendingActionKey, QByteArray(R"({"storyID":"a","mode":"act","text":"Go.","turnCount":1})"));
    settings.sync();
}
} // namespace

class TestOpenStory : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheNewestPage();
    void openingTheOpenOrOpeningStorySendsNothing();
    void twoQuickOpens_data();
    void twoQuickOpens();
    void failedOpenLeavesNothingOpen();
    void storedMoveSurvivesTheFirstOpenOnly();
    void rereadAnswered404ClosesQuietly();
    void rereadDropsLateAndReportsOther();
    void loadEarlierTurns();
    void loadEarlierTurnsFailureKeepsTheCursor();
};

void TestOpenStory::opensOnTheNewestPage()
{
    FakeStore f;
    StoryStore& store = f.store();
    // Revision 30 with turns 7 to 30, and 7 as the cursor for the page before them.
    f.fake->setDefault("storyPage", page(story("a", 30, 7, 30), 7));
    // A failure is reported beforehand so that the empty `lastFailure` below shows that opening
    // clears it.
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    QSignalSpy busy(&store, &StoryStore::busyChanged);
    finish(store.open(QStringLiteral("a")));
    QCOMPARE(store.story()->id, QString("a"));
    QCOMPARE(sequences(store.story()->turns), range(7, 30));
    QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(7));
    QVERIFY(!store.openingStoryID());
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.isBusy(Busy::story));
    // Two changes: `story` enters the busy set and leaves it again.
    QCOMPARE(busy.count(), 2);
    // The id is the sole argument. No cursor is sent, which is how the newest page is asked for.
    QCOMPARE(f.fake->callsOf("storyPage").front().arguments, QStringList({"a"}));
}

void TestOpenStory::openingTheOpenOrOpeningStorySendsNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 3, 1, 2)));
    finish(store.open(QStringLiteral("a")));
    // A re-read under way stays the story's own when the story is opened again.
    auto reread = f.fake->hold("storyPage", page(story("a", 4, 1, 3)));
    testsupport::Pending<void> rereading(store.refreshStory());
    QSignalSpy storyChanges(&store, &StoryStore::storyChanged);
    finish(store.open(QStringLiteral("a")));
    // One request from the first open and one from the re-read. Opening "a" again added none, and
    // it didn't supersede the re-read either, whose revision 4 still lands below.
    QCOMPARE(f.fake->count("storyPage"), 2);
    QCOMPARE(storyChanges.count(), 0);
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    QCOMPARE(store.story()->revision, 4);

    auto held = f.fake->hold("storyPage", page(story("b", 3, 1, 2)));
    testsupport::Pending<void> opening(store.open(QStringLiteral("b")));
    QSignalSpy anything(&store, &StoryStore::openingStoryIDChanged);
    // This second open finishes while the first is still held, so it doesn't wait for the answer
    // under way.
    finish(store.open(QStringLiteral("b")));
    QCOMPARE(f.fake->count("storyPage"), 3);
    QCOMPARE(anything.count(), 0);
    held->release();
    QVERIFY(opening.waitUntilDone());
    QCOMPARE(store.story()->id, QString("b"));
}

void TestOpenStory::twoQuickOpens_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("first answers late") << false;
    QTest::newRow("first fails late") << true;
}

void TestOpenStory::twoQuickOpens()
{
    QFETCH(bool, firstFails);
    FakeStore f;
    StoryStore& store = f.store();
    auto first = firstFails ? f.fake->holdFailure("storyPage", StoryClientError::host(500, QString(), QString()))
                            : f.fake->hold("storyPage", page(story("a", 3, 1, 2)));
    // Held answers go to the calls in order, so `first` belongs to story "a" and `second` to "b".
    auto second = f.fake->hold("storyPage", page(story("b", 4, 1, 3)));
    testsupport::Pending<void> openA(store.open(QStringLiteral("a")));
    testsupport::Pending<void> openB(store.open(QStringLiteral("b")));
    QCOMPARE(store.openingStoryID(), std::optional<QString>("b"));

    // Story "a" was superseded when "b" was asked for, so its answer is dropped in both rows: no
    // story appears, and a failure is not reported.
    first->release();
    QVERIFY(openA.waitUntilDone());
    QVERIFY(!store.story());
    QVERIFY(!store.lastFailure());
    // Busy is a set: the first open's end takes `story` out, though the second still loads.
    QVERIFY(!store.isBusy(Busy::story));
    QCOMPARE(store.openingStoryID(), std::optional<QString>("b"));

    second->release();
    QVERIFY(openB.waitUntilDone());
    QCOMPARE(store.story()->id, QString("b"));
    QVERIFY(!store.openingStoryID());
    QVERIFY(!store.isBusy(Busy::story));
}

void TestOpenStory::failedOpenLeavesNothingOpen()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 3, 1, 2)));
    finish(store.open(QStringLiteral("a")));

    HostAPI::TurnPageResponse bare = page(story("b", 3, 1, 2));
    // An answer that arrives in good order but carries no story counts as a failed open. Story "a"
    // is closed all the same, so the reader isn't left with the previous story.
    bare.story.reset();
    f.fake->answer("storyPage", bare);
    finish(store.open(QStringLiteral("b")));
    QVERIFY(!store.story());
    QVERIFY(!store.openingStoryID());
    QVERIFY(!store.isBusy(Busy::story));
    QCOMPARE(store.lastFailure()->suggestion, std::optional<QString>("The host omitted the story from its first page."));

    // When a story is being opened, a 404 is reported with the host's message, unlike the 404 of a
    // re-read, which closes the story quietly.
    f.fake->fail("storyPage", StoryClientError::host(404, QString(), QStringLiteral("That story is not here.")));
    finish(store.open(QStringLiteral("c")));
    QVERIFY(!store.story());
    QCOMPARE(store.lastFailure()->message, QString("That story is not here."));
}

void TestOpenStory::storedMoveSurvivesTheFirstOpenOnly()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 3, 1, 2)));
    storeMove(f.harness.settings());
    finish(store.open(QStringLiteral("a")));
    QVERIFY(f.harness.settings().contains(pendingActionKey));

    // Opening another story forgets it, and stops the passage of the first.
    const auto stream = f.startWriting();
    // Held before the answer for "b" is queued, so that the re-read takes this one and the open
    // takes the other. Revision 9 would give it away if it landed.
    auto reread = f.fake->hold("storyPage", page(story("a", 9, 1, 8)));
    testsupport::Pending<void> rereading(store.refreshStory());
    f.fake->answer("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open(QStringLiteral("b")));
    QVERIFY(!f.harness.settings().contains(pendingActionKey));
    QVERIFY(stream->wasStopped());
    QVERIFY(!store.generation());
    // A re-read begun during the old passage lands nowhere.
    reread->release();
    QVERIFY(rereading.waitUntilDone());
    QCOMPARE(store.story()->id, QString("b"));
    QCOMPARE(store.story()->revision, 2);
}

void TestOpenStory::rereadAnswered404ClosesQuietly()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 3, 1, 2)));
    finish(store.open(QStringLiteral("a")));
    store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
    // A failed move whose "Try again" is still checking the saved story, and
    // an erase waiting in its undo window.
    f.failWriting();
    storeMove(f.harness.settings());
    // Queued first, so the check made by `retryFailed` takes it, and the 404 queued later goes to
    // the re-read.
    auto check = f.fake->holdFailure("storyPage", StoryClientError::host(500, QString(), QString()));
    store.retryFailed(*store.lastFailedOrigin());
    // Counted before the erase begins, so the one extra timer is that of the undo window. Closing
    // the story must bring the count back to this number.
    const int timers = f.clock().pending();
    store.beginErase();
    QVERIFY(store.pendingErase());
    QCOMPARE(f.clock().pending(), timers + 1);

    f.fake->fail("storyPage", StoryClientError::host(404, QString(), QStringLiteral("Gone.")));
    finish(store.refreshStory());
    QVERIFY(!store.story());
    QVERIFY(!store.lastFailure());
    QVERIFY(!store.pendingErase());
    QCOMPARE(f.clock().pending(), timers);
    QVERIFY(!f.harness.settings().contains(pendingActionKey));
    // The check of the closed story fails late and says nothing.
    check->release();
    QVERIFY(!store.lastFailure());
}

void TestOpenStory::rereadDropsLateAndReportsOther()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 3, 1, 2)));
    finish(store.open(QStringLiteral("a")));

    // A re-read that returns after a passage started is dropped.
    auto held = f.fake->hold("storyPage", page(story("a", 9, 1, 8)));
    testsupport::Pending<void> reread(store.refreshStory());
    // No passage is running here, yet this call is enough to make the re-read begun before it
    // outdated: revision 9 is dropped and 3 stays.
    store.cancelGeneration(false);
    held->release();
    QVERIFY(reread.waitUntilDone());
    QCOMPARE(store.story()->revision, 3);

    // Any other failure is reported and leaves the story as it was.
    f.fake->fail("storyPage", StoryClientError::host(500, QString(), QString()));
    finish(store.refreshStory());
    QCOMPARE(store.story()->revision, 3);
    QCOMPARE(store.lastFailure()->message, QString("Quillmere is temporarily unavailable."));
}

void TestOpenStory::loadEarlierTurns()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 9, 25, 48), 25));
    finish(store.open(QStringLiteral("a")));

    // An older page that repeats a held turn and carries an older revision.
    HostAPI::TurnPageResponse older = page(story("a", 4, 1, 25), 1);
    older.story.reset();
    // Turn 25 is in both pages. The changed text shows which copy survives the merge: the one
    // already held, "Step 25" at index 24.
    older.turns.last().action.text = QStringLiteral("repeat");
    auto held = f.fake->hold("olderTurns", older);
    testsupport::Pending<void> loading(store.loadEarlierTurns());
    QVERIFY(store.isLoadingEarlierTurns());
    // A second call while the first is loading ends at once and sends nothing, so the count stays
    // at 1.
    finish(store.loadEarlierTurns());
    QCOMPARE(f.fake->count("olderTurns"), 1);
    QCOMPARE(f.fake->callsOf("olderTurns").front().arguments, QStringList({"a", "25"}));

    held->release();
    QVERIFY(loading.waitUntilDone());
    QVERIFY(!store.isLoadingEarlierTurns());
    // 25 older turns and 24 held ones make 48, not 49, because the repeated turn is kept once.
    QCOMPARE(sequences(store.story()->turns), range(1, 48));
    QCOMPARE(store.story()->turns[24].action.text, QString("Step 25"));
    QCOMPARE(store.story()->revision, 9);
    QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(1));

    // With no older page left, nothing is sent.
    older.nextBefore.reset();
    f.fake->answer("olderTurns", older);
    finish(store.loadEarlierTurns());
    QVERIFY(!store.nextTurnPageBefore());
    finish(store.loadEarlierTurns());
    QCOMPARE(f.fake->count("olderTurns"), 2);
}

void TestOpenStory::loadEarlierTurnsFailureKeepsTheCursor()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(story("a", 9, 25, 48), 25));
    finish(store.open(QStringLiteral("a")));
    f.fake->fail("olderTurns", StoryClientError::unreachable(QStringLiteral("down")));
    finish(store.loadEarlierTurns());
    // The cursor stays at 25, so the next attempt asks for the same page again and no turns are
    // skipped.
    QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(25));
    QCOMPARE(sequences(store.story()->turns), range(25, 48));
    QVERIFY(store.lastFailure());
    QVERIFY(!store.isLoadingEarlierTurns());

    // The same page again, answered late after another story opened: dropped.
    auto held = f.fake->hold("olderTurns", page(story("a", 9, 1, 24), 1));
    testsupport::Pending<void> loading(store.loadEarlierTurns());
    // The default is changed after the paging request has gone out, so opening "b" gets its own
    // page while the turns of "a" are still on their way.
    f.fake->setDefault("storyPage", page(story("b", 2, 1, 1)));
    finish(store.open(QStringLiteral("b")));
    held->release();
    QVERIFY(loading.waitUntilDone());
    QCOMPARE(store.story()->id, QString("b"));
    // Story "b" keeps its single turn; merging the late page would have mixed in turns 1 to 24 of
    // "a".
    QCOMPARE(sequences(store.story()->turns), range(1, 1));
}

QTEST_GUILESS_MAIN(TestOpenStory)
#include "tst_openstory.moc"
