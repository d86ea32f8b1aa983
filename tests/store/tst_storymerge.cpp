/*
 * Tests the merging of a story held locally with a newer copy from the host, first through direct
 * calls to StoryMerge and then through a store fed by a scripted fake host. Turns are labelled
 * with their source, so a merged list shows which side each turn came from. The store tests follow
 * one path: open a story, queue an answer, run the operation to its end, then compare turns,
 * revision, page cursor, signals and host calls. Each store test builds its own FakeStore, so no
 * state passes from one to another.
 */
#include "story/storymerge.h"
#include "storytesting.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;

namespace {

// Turns of a copy, told apart by where they came from.
Domain::Story marked(Domain::Story s, const QString& source)
{
    // Overwrites the text of a by-value copy, so the caller's story keeps its own text. Sequences
    // and ids stay as they were, which leaves the merge result unaffected by the label.
    for (Domain::Turn& t : s.turns)
        t.action.text = source;
    return s;
}

// "sequence:source" of each turn, in order.
QStringList described(const Domain::Story& s)
{
    QStringList out;
    for (const Domain::Turn& t : s.turns)
        out.append(QStringLiteral("%1:%2").arg(t.sequence).arg(t.action.text));
    return out;
}

// Builds the expected list in the same format as described(), both ends included: run(1, 3,
// "snap") gives "1:snap", "2:snap", "3:snap". A last below first gives an empty list.
QStringList run(qint64 first, qint64 last, const QString& source)
{
    QStringList out;
    for (qint64 q = first; q <= last; ++q)
        out.append(QStringLiteral("%1:%2").arg(q).arg(source));
    return out;
}

// Swaps in a hand-made turn list, for orders and repeated sequences that a plain first-to-last
// range cannot express. Callers pass a story with the empty range 1 to 0, since its turns are
// replaced anyway.
Domain::Story withTurns(Domain::Story s, QList<Domain::Turn> turns)
{
    s.turns = std::move(turns);
    return s;
}

// Takes the id apart from the sequence, because the merge recognises a repeated turn by its id:
// two turns may share a sequence and still be different turns.
Domain::Turn named(qint64 sequence, const QString& id, const QString& source)
{
    Domain::Turn t = turn(sequence, id);
    t.action.text = source;
    return t;
}

// Story "s" of `turns` passages, the latest written in `versions` versions,
// of which the one numbered `shown` is shown.
Domain::Story versioned(qint64 revision, qint64 turns, int versions, int shown = 1)
{
    Domain::Story s = story("s", revision, 1, turns);
    // With zero turns there is no latest passage to give versions to, and last() must not be
    // called on an empty list.
    if (s.turns.isEmpty())
        return s;
    Domain::Turn& latest = s.turns.last();
    for (int v = 1; v <= versions; ++v) {
        Domain::QuillmereVariant variant;
        // Version ids derive from the turn's id, so two stories built with the same turn and
        // version counts have matching ids in their latest passage, whatever their revisions. The
        // rows that expect no change rely on this.
        variant.id = QStringLiteral("%1_v%2").arg(latest.id).arg(v);
        variant.quillmere = QStringLiteral("Version %1.").arg(v);
        latest.variants.append(variant);
    }
    // Nothing checks shown against the loop above, so callers keep it between 1 and versions;
    // otherwise the selection would name a version that is not in the list.
    latest.selectedVariantID = QStringLiteral("%1_v%2").arg(latest.id).arg(shown);
    return s;
}

} // namespace

// Makes the optional story known to Qt's meta-type system, through which QTest stores and fetches
// data columns. It has to stand at global scope, ahead of the tests that use such a column.
Q_DECLARE_METATYPE(std::optional<Domain::Story>)

class TestStoryMerge : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs functions by name: the one ending in _data fills the table, then its partner
    // runs once for each row. The slots without such a partner run once.
    void mergeRule_data();
    void mergeRule();
    void snapshotFieldsWinAndRevisionIsTheSnapshots();
    void aHandedOverStoryLeavesItsSharersAlone();
    void adoptTailStoryCursor_data();
    void adoptTailStoryCursor();
    void mergeRefreshedPageCursor();
    void olderCopiesChangeNothing();
    void stagingLeavesTheShownStoryAlone();
    void latestPassageRule_data();
    void latestPassageRule();
    void aReadBringingAnotherLatestPassageReadsTheLibrary_data();
    void aReadBringingAnotherLatestPassageReadsTheLibrary();
};

// The rows fix the rule. A copy of lower revision than the held story is dropped whole. Otherwise
// a held turn survives only if it belongs to the same story, lies below the sequence of the copy's
// first listed turn, and has an id the copy does not carry.
void TestStoryMerge::mergeRule_data()
{
    QTest::addColumn<std::optional<Domain::Story>>("held");
    QTest::addColumn<Domain::Story>("snapshot");
    QTest::addColumn<QStringList>("expected");

    const auto held = [](qint64 rev, qint64 first, qint64 last) {
        return std::optional<Domain::Story>(marked(story("s", rev, first, last), "held"));
    };
    const auto snap = [](qint64 rev, qint64 first, qint64 last) {
        return marked(story("s", rev, first, last), "snap");
    };

    QTest::newRow("nothing held") << std::optional<Domain::Story>() << snap(5, 1, 3) << run(1, 3, "snap");
    // Revisions are compared only within one story: the held revision 9 does not beat 5 here, and
    // none of the held turns 1 to 17 are kept although they lie below 18.
    QTest::newRow("another story") << std::optional<Domain::Story>(marked(story("other", 9, 1, 40), "held"))
                                   << snap(5, 18, 20) << run(18, 20, "snap");
    QTest::newRow("older copy loses") << held(8, 1, 40) << snap(7, 18, 41) << run(1, 40, "held");
    // An empty copy has no first turn to set a boundary, so it empties the story instead of
    // leaving the held turns in place.
    QTest::newRow("copy without turns") << held(8, 1, 40) << snap(8, 1, 0) << QStringList();
    // Equal revisions are not older, so the copy is merged. Its first turn, 18, is the boundary:
    // held 1 to 17 stay, 18 to 40 are replaced and 41 is new.
    QTest::newRow("paged-back turns survive") << held(8, 1, 40) << snap(8, 18, 41)
                                              << run(1, 17, "held") + run(18, 41, "snap");
    QTest::newRow("newer revision merges too") << held(8, 1, 40) << snap(9, 18, 41)
                                               << run(1, 17, "held") + run(18, 41, "snap");
    // From its first turn upwards the copy decides alone. The boundary is 16 and the held turns
    // begin at 17, so none survive, and turn 40, which the copy lacks, disappears.
    QTest::newRow("erased on the host") << held(8, 17, 40) << snap(9, 16, 39) << run(16, 39, "snap");

    // A held turn below the boundary that the copy also carries: the copy's
    // one only. The copy's list is out of order, so the result is sorted.
    const Domain::Story moved = withTurns(story("s", 9, 1, 0), {named(11, "turn_11", "snap"), named(12, "turn_12", "snap"),
                                                               named(5, "turn_5", "snap")});
    // The boundary is the first listed turn, 11, not the smallest, 5. Held 1 to 10 lie below it,
    // and only 5 gives way to the copy's turn with the same id. A boundary of 5 would lose held 6
    // to 10.
    QTest::newRow("repeat below the boundary") << held(8, 1, 10) << moved
                                               << run(1, 4, "held") + QStringList{"5:snap"} + run(6, 10, "held") +
                                                      run(11, 12, "snap");

    // Equal sequences keep their order: kept turns first, then the copy's in its own order.
    const Domain::Story ties = withTurns(story("s", 9, 1, 0), {named(10, "x", "snap-x"), named(3, "y", "snap-y"),
                                                              named(10, "w", "snap-w")});
    const std::optional<Domain::Story> heldTie =
        withTurns(story("s", 8, 1, 0), {named(3, "z", "held-z"), named(4, "v", "held-v")});
    // The boundary is 10, so z and v are both kept. The copy's y has sequence 3 like z but another
    // id, so both remain. Only a stable sort gives this order; an unstable one could swap z with
    // y, or x with w.
    QTest::newRow("equal sequences") << heldTie << ties
                                     << QStringList{"3:held-z", "3:snap-y", "4:held-v", "10:snap-x", "10:snap-w"};
}

void TestStoryMerge::mergeRule()
{
    QFETCH(std::optional<Domain::Story>, held);
    QFETCH(Domain::Story, snapshot);
    QFETCH(QStringList, expected);
    QCOMPARE(described(StoryMerge::mergeTailSnapshot(snapshot, held)), expected);
}

// A held story handed over whose turn list another copy shares (as the
// screens share the store's) merges the same as one of its own, and the other
// copy keeps every turn it had.
void TestStoryMerge::aHandedOverStoryLeavesItsSharersAlone()
{
    const Domain::Story held = marked(story("s", 8, 1, 40), "held");
    const Domain::Story snapshot = marked(story("s", 8, 18, 41), "snap");
    const QStringList expected = run(1, 17, "held") + run(18, 41, "snap");

    // Copying a story shares its turn list through Qt's implicit sharing, so this optional and
    // held refer to the same storage when the merge is handed it as an rvalue.
    std::optional<Domain::Story> shared = held;
    QCOMPARE(described(StoryMerge::mergeTailSnapshot(snapshot, std::move(shared))), expected);
    QCOMPARE(described(held), run(1, 40, "held"));

    std::optional<Domain::Story> own = held;
    // Building the list from iterators gives it storage of its own, so the merge may reuse that
    // list in place. The result has to equal the shared case.
    own->turns = QList<Domain::Turn>(held.turns.cbegin(), held.turns.cend());
    QCOMPARE(described(StoryMerge::mergeTailSnapshot(snapshot, std::move(own))), expected);
    QCOMPARE(described(held), run(1, 40, "held"));
}

// Both sides have revision 8, so this also shows that on a tie the copy's title and settings
// replace the held ones, while held turns 1 to 9 still join the copy's 10 to 31.
void TestStoryMerge::snapshotFieldsWinAndRevisionIsTheSnapshots()
{
    Domain::Story held = story("s", 8, 1, 30, "Old title");
    held.settings.writer = QStringLiteral("old");
    Domain::Story snapshot = story("s", 8, 10, 31, "New title");
    snapshot.settings.writer = QStringLiteral("new");
    const Domain::Story merged = StoryMerge::mergeTailSnapshot(snapshot, held);
    QCOMPARE(merged.title, QString("New title"));
    QCOMPARE(merged.settings.writer, QString("new"));
    QCOMPARE(merged.revision, 8);
    QCOMPARE(sequences(merged.turns), range(1, 31));
}

// The answer has no cursor, so the expected one follows from the first turn after merging: none
// when that is turn 1, otherwise its sequence. Held from 30 with 25 incoming gives 25; held from 3
// with 25 incoming stays at 3.
void TestStoryMerge::adoptTailStoryCursor_data()
{
    QTest::addColumn<qint64>("heldFirst");
    QTest::addColumn<qint64>("incomingFirst");
    QTest::addColumn<std::optional<qint64>>("cursor");
    QTest::newRow("first page") << qint64(1) << qint64(1) << std::optional<qint64>();
    QTest::newRow("older turns remain") << qint64(30) << qint64(25) << std::optional<qint64>(25);
    QTest::newRow("reader paged back") << qint64(3) << qint64(25) << std::optional<qint64>(3);
}

void TestStoryMerge::adoptTailStoryCursor()
{
    QFETCH(qint64, heldFirst);
    QFETCH(qint64, incomingFirst);
    QFETCH(std::optional<qint64>, cursor);
    FakeStore f;
    // The story opens with a cursor that fits its first turn: none when it starts at 1, as no
    // older turns are left to page in.
    f.open(story("s", 5, heldFirst, 48), heldFirst > 1 ? std::optional<qint64>(heldFirst) : std::nullopt);
    // A version choice answers with the story itself, without a page cursor.
    f.fake->answer("selectVariant", story("s", 6, incomingFirst, incomingFirst + 23));
    testsupport::finish(f.store().select(QStringLiteral("variant_48")));
    QCOMPARE(f.store().nextTurnPageBefore(), cursor);
    QCOMPARE(f.store().story()->revision, 6);
    QCOMPARE(f.store().story()->turns.front().sequence, std::min(heldFirst, incomingFirst));
}

void TestStoryMerge::mergeRefreshedPageCursor()
{
    {
        FakeStore f;
        StoryStore& store = f.store();
        // Held no further back than the page (the last passage was erased): the page's cursor is taken.
        f.open(story("s", 5, 25, 48), 25);
        f.fake->answer("storyPage", page(story("s", 6, 24, 47), 24));
        testsupport::finish(store.refreshStory());
        QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(24));
        QCOMPARE(sequences(store.story()->turns), range(24, 47));
    }

    FakeStore f;
    StoryStore& store = f.store();
    // Paged back to 3: the reader's place in the older pages stays.
    f.open(story("s", 6, 3, 49), 3);
    // The page starts at 27, so held 3 to 26 stay below it. Taking the page's cursor of 27 would
    // make the next older page repeat turns already held.
    f.fake->answer("storyPage", page(story("s", 7, 27, 50), 27));
    testsupport::finish(store.refreshStory());
    QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(3));
    QCOMPARE(sequences(store.story()->turns), range(3, 50));

    // A page without its story is unreadable and changes nothing.
    HostAPI::TurnPageResponse bare = page(story("s", 9, 28, 51), 28);
    bare.story.reset();
    f.fake->answer("storyPage", bare);
    testsupport::finish(store.refreshStory());
    // Checked first because a failed QVERIFY leaves the test function, so the lines below never
    // read through an empty failure.
    QVERIFY(store.lastFailure());
    QCOMPARE(store.lastFailure()->message, QString("Quillmere sent something this version can't read."));
    QCOMPARE(store.lastFailure()->suggestion, std::optional<QString>("The host omitted the story from its first page."));
    QCOMPARE(store.story()->revision, 7);
}

void TestStoryMerge::olderCopiesChangeNothing()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s", 9, 25, 48), 25);
    // The spies are created after the story is opened, so the signals of opening are not counted.
    QSignalSpy stories(&store, &StoryStore::storyChanged);
    QSignalSpy cursors(&store, &StoryStore::nextTurnPageBeforeChanged);
    // An older copy as a story answer and as a re-read page.
    f.fake->answer("selectVariant", story("s", 8, 1, 24));
    testsupport::finish(store.select(QStringLiteral("variant_48")));
    f.fake->answer("storyPage", page(story("s", 8, 1, 24)));
    testsupport::finish(store.refreshStory());
    // Shows that both requests reached the host; without this, the unchanged story could simply
    // mean that nothing was asked.
    QCOMPARE(f.fake->count("selectVariant"), 1);
    QCOMPARE(f.fake->count("storyPage"), 1);
    QCOMPARE(stories.count(), 0);
    QCOMPARE(cursors.count(), 0);
    QCOMPARE(store.story()->revision, 9);
    QCOMPARE(store.nextTurnPageBefore(), std::optional<qint64>(25));
}

void TestStoryMerge::stagingLeavesTheShownStoryAlone()
{
    FakeStore f;
    StoryStore& store = f.store();
    f.open(story("s", 5, 1, 30));
    auto feed = f.startWriting();
    QSignalSpy stories(&store, &StoryStore::storyChanged);
    // Copies of the story the stream brings while the passage is written.
    for (const Domain::Story& copy : {story("s", 6, 8, 31), story("s", 7, 9, 32)}) {
        HostAPI::StreamEvent frame = frames::of("turn");
        frame.story = copy;
        feed->push(frame);
    }
    // Frames arrive through the event loop, so the test waits until both are delivered. Checking
    // earlier would find the story unchanged for the wrong reason.
    QTRY_COMPARE(feed->delivered(), 2);
    QCOMPARE(stories.count(), 0);
    QCOMPARE(store.story()->revision, 5);
    // What was staged is what the ended passage shows.
    feed->push(frames::done());
    QTRY_VERIFY(!store.isGenerating());
    // Held 1 to 30 joined by copies of 8 to 31 and 9 to 32 gives 1 to 32: the early turns missing
    // from both copies are still there.
    QCOMPARE(sequences(store.story()->turns), range(1, 32));
    QCOMPARE(store.story()->revision, 7);
}

// The rows count a change when both sides are the same story and its last turn appears,
// disappears, or differs in its id or its versions' ids. Selection, wording, title and older turns
// do not count.
void TestStoryMerge::latestPassageRule_data()
{
    QTest::addColumn<std::optional<Domain::Story>>("held");
    QTest::addColumn<std::optional<Domain::Story>>("next");
    QTest::addColumn<bool>("changes");
    using Held = std::optional<Domain::Story>;
    const Held three = versioned(5, 3, 1);
    QTest::newRow("a passage written") << three << Held(versioned(6, 4, 1)) << true;
    QTest::newRow("the latest taken away") << three << Held(versioned(6, 2, 1)) << true;
    QTest::newRow("the first passage") << Held(versioned(1, 0, 0)) << Held(versioned(2, 1, 1)) << true;
    QTest::newRow("the only passage taken away") << Held(versioned(2, 1, 1)) << Held(versioned(3, 0, 0)) << true;
    QTest::newRow("the latest written again") << three << Held(versioned(6, 3, 2, 2)) << true;
    Domain::Story replaced = versioned(6, 3, 1);
    // The selected version's id is left as it was, so only the list of versions reveals this
    // change.
    replaced.turns.last().variants.first().id = QStringLiteral("another");
    QTest::newRow("the latest's version replaced") << three << Held(replaced) << true;
    Domain::Story otherTurn = versioned(6, 3, 1);
    // The versions keep the ids built from the turn's former id, so here the turn's own id alone
    // tells the passages apart.
    otherTurn.turns.last().id = QStringLiteral("turn_3b");
    QTest::newRow("another passage in the latest's place") << three << Held(otherTurn) << true;
    QTest::newRow("another of its versions chosen") << Held(versioned(5, 3, 2, 2)) << Held(versioned(6, 3, 2, 1))
                                                    << false;
    Domain::Story reworded = versioned(6, 3, 1);
    reworded.turns.last().variants.first().quillmere = QStringLiteral("Reworded.");
    QTest::newRow("its words changed in place") << three << Held(reworded) << false;
    Domain::Story retitled = versioned(6, 3, 1);
    retitled.title = QStringLiteral("Renamed");
    QTest::newRow("a change beside the passages") << three << Held(retitled) << false;
    Domain::Story pagedBack = versioned(5, 3, 1);
    // Adds a turn in front, which makes the list longer but leaves its last turn the same; a rule
    // that compared turn counts would fail this row.
    pagedBack.turns.prepend(turn(0));
    QTest::newRow("older passages paged in") << three << Held(pagedBack) << false;
    Domain::Story other = versioned(6, 4, 1);
    other.id = QStringLiteral("t");
    QTest::newRow("another story") << three << Held(other) << false;
    QTest::newRow("nothing held") << Held() << Held(versioned(6, 4, 1)) << false;
    QTest::newRow("the story closed") << three << Held() << false;
}

void TestStoryMerge::latestPassageRule()
{
    QFETCH(std::optional<Domain::Story>, held);
    QFETCH(std::optional<Domain::Story>, next);
    QFETCH(bool, changes);
    QCOMPARE(StoryMerge::changesLatestPassage(held, next), changes);
}

void TestStoryMerge::aReadBringingAnotherLatestPassageReadsTheLibrary_data()
{
    QTest::addColumn<Domain::Story>("reread");
    QTest::addColumn<int>("libraryReads");
    QTest::newRow("a passage written elsewhere") << versioned(6, 4, 1) << 1;
    QTest::newRow("the latest written again elsewhere") << versioned(6, 3, 2, 2) << 1;
    // The revision rises from 5 to 6 while the latest passage stays the same, so a higher revision
    // alone must not cause a library read.
    QTest::newRow("the passages as held") << versioned(6, 3, 1) << 0;
}

// A re-read of the open story whose latest passage is another than the one
// held reads the library again once, so the story's row shows it; one that
// brings the same passages reads nothing more.
void TestStoryMerge::aReadBringingAnotherLatestPassageReadsTheLibrary()
{
    QFETCH(Domain::Story, reread);
    QFETCH(int, libraryReads);
    FakeStore f;
    StoryStore& store = f.store();
    f.fake->setDefault("storyPage", page(versioned(5, 3, 1)));
    testsupport::finish(store.open("s"));
    // Forgets the calls made while opening, so the counts below cover the re-read alone.
    f.fake->clearCalls();
    f.fake->answer("storyPage", page(reread));
    testsupport::finish(store.refreshStory());
    QCOMPARE(store.story()->revision, 6);
    // Past whatever the re-read left for the event loop.
    bool passed = false;
    // Queued calls for the store run in the order they were posted, so this one runs after
    // whatever the re-read had already queued. The row expecting 0 needs it: its count would match
    // at once and miss a library read still waiting.
    QMetaObject::invokeMethod(&store, [&passed] { passed = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(passed);
    QTRY_COMPARE(f.fake->count("stories"), libraryReads);
    // The exact list also fixes the order, page first and library second, and rules out any other
    // host call.
    QCOMPARE(f.fake->operations(), libraryReads ? QStringList({"storyPage", "stories"}) : QStringList({"storyPage"}));
}

// Runs the tests with a QCoreApplication and no GUI, which supplies the event loop the waiting
// checks need. The moc output is included below because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_GUILESS_MAIN(TestStoryMerge)
#include "tst_storymerge.moc"
