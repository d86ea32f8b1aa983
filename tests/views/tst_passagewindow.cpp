// The passage window, the page observer and the passage tops, without widgets:
// ranges, paging, scroll requests, the foot, the measured reading area.

#include "reading/pageobserver.h"
#include "reading/passagetops.h"
#include "reading/passagewindow.h"

#include <QTest>

namespace {

// Builds consecutive ids, so ids(3) gives t0, t1, t2. With from left at 0 the number in an id is
// also its index, which lets the expected ranges be read straight off the ids; ids(5, 24) breaks
// that match, since t24 then sits at index 0.
QStringList ids(int n, int from = 0)
{
    QStringList list;
    for (int i = from; i < from + n; ++i)
        list.append(QStringLiteral("t%1").arg(i));
    return list;
}

// Only the ids are set and no scroll is asked for, so the window starts in its default state: at
// most the last three turns, with an open end.
PassageWindow windowOver(int n)
{
    PassageWindow window;
    window.setVisibleIDs(ids(n));
    return window;
}

using Range = PassageWindow::Range;
using Anchor = ScrollRequest::Anchor;

} // namespace

// Test data columns carry their values through Qt's meta type system, so both structs are declared
// to it. The macro has to stand at global scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(PassageWindow::Range)
Q_DECLARE_METATYPE(PageObserver::Reading)

class TestPassageWindow : public QObject {
    Q_OBJECT

private slots:
    // A Range is the first index and a count. The default takes the last three turns and stops at
    // index 0: five turns give 5 - 3 = 2, so {2, 3}, while two turns give {0, 2}.
    void defaultWindow_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<Range>("drawn");
        QTest::addColumn<bool>("drawsLatest");
        QTest::newRow("empty story") << 0 << Range{} << true;
        QTest::newRow("two turns") << 2 << Range{0, 2} << true;
        QTest::newRow("five turns") << 5 << Range{2, 3} << true;
        QTest::newRow("thirty turns") << 30 << Range{27, 3} << true;
    }
    void defaultWindow()
    {
        QFETCH(int, turns);
        const PassageWindow window = windowOver(turns);
        QTEST(window.drawn(), "drawn");
        QFETCH(bool, drawsLatest);
        QCOMPARE(window.drawsLatest(), drawsLatest);
        // While text is being generated no turn holds the foot, whatever the story's length. Once
        // settled the foot needs a turn, so an empty story has none either.
        QVERIFY(!window.footPosition({.generating = true}));
        QCOMPARE(window.footPosition({}).has_value(), turns > 0);
    }
    // Two presses of "Earlier passages" over 30 turns, then "Later passages" is due.
    void pagingEarlierTwice()
    {
        PassageWindow window = windowOver(30);
        QVERIFY(!window.earlierNeedsFetch());
        // The start moves back three, from 27 to 24, and the end stays, which makes six passages.
        // The request targets t27, the passage that was first before the press, so the reader's
        // place is held while t24 to t26 appear above it.
        window.showEarlier(*window.firstDrawnID());
        QCOMPARE(window.drawn(), (Range{24, 6}));
        QCOMPARE(window.scrollRequest()->target, QStringLiteral("t27"));
        QCOMPARE(window.scrollRequest()->anchor, Anchor::top);
        QVERIFY(!window.scrollRequest()->animated);
        // Six passages is the cap. The start goes to 21, and the end is cut back to index 26, so
        // the latest turn drops out of the window and the foot goes with it.
        window.showEarlier(*window.firstDrawnID());
        QCOMPARE(window.drawn(), (Range{21, 6}));
        QVERIFY(!window.drawsLatest());
        QVERIFY(!window.footPosition({}));
        QCOMPARE(window.scrollRequest()->serial, 2);
    }
    void earlierEdges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<Range>("after");
        // Three back from index 1 stops at 0. Indexes 0 to 3 are four passages, under the cap of
        // six, so the end stays at t3.
        QTest::newRow("window 1 to 3 keeps its end") << "t1" << "t3" << Range{0, 4};
        // Indexes 0 to 8 would be nine passages, so the cap counts six from the new start and the
        // end moves to t5.
        QTest::newRow("window 1 to 8 draws 0 to 5") << "t1" << "t8" << Range{0, 6};
    }
    void earlierEdges()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        PassageWindow window = windowOver(10);
        window.place(start, end);
        window.showEarlier(*window.firstDrawnID());
        QTEST(window.drawn(), "after");
    }
    // A window at the first loaded turn asks for older turns first; with no older page nothing changes.
    void earlierAtTheFirstTurnWithoutOlderPage()
    {
        PassageWindow window = windowOver(10);
        window.showPassage(QStringLiteral("t0"), false);
        // Showing the passage has already issued a request. Keeping its serial lets the last check
        // prove that the fruitless press issues no further one.
        const int serial = window.scrollRequest()->serial;
        QCOMPARE(window.drawn(), (Range{0, 3}));
        QVERIFY(window.earlierNeedsFetch());
        window.showEarlier(QStringLiteral("t0")); // the store fetched nothing
        QCOMPARE(window.drawn(), (Range{0, 3}));
        QCOMPARE(window.scrollRequest()->serial, serial);
    }
    // Older turns paged in ahead keep the same passages and the remembered one at the top.
    void earlierAcrossAFetchThatPrepends()
    {
        PassageWindow window;
        window.setVisibleIDs(ids(5, 24));
        window.showPassage(QStringLiteral("t24"), false);
        // The id has to be taken before the fetch. Afterwards it still names the same passage,
        // although its index has moved from 0 to 24.
        const QString first = *window.firstDrawnID();
        QVERIFY(window.earlierNeedsFetch());
        window.setVisibleIDs(ids(29)); // t0…t28: 24 older turns arrived
        QCOMPARE(window.drawn(), (Range{24, 3}));
        window.showEarlier(first);
        QCOMPARE(window.drawn(), (Range{21, 6}));
        QCOMPARE(window.scrollRequest()->target, QStringLiteral("t24"));
    }
    void showLaterTwice()
    {
        PassageWindow window = windowOver(10);
        window.showPassage(QStringLiteral("t3"), false);
        QCOMPARE(window.drawn(), (Range{3, 3}));
        // The end moves on by three, from index 5 to 8, and the start stays because six passages
        // fit. The target is t6, the first passage that was not drawn before.
        window.showLater();
        QCOMPARE(window.drawn(), (Range{3, 6}));
        QCOMPARE(window.scrollRequest()->target, QStringLiteral("t6"));
        // Only t9 is left to add. Keeping to six passages pushes the start from 3 to 4, and
        // reaching the last turn leaves the end open, so windowEnd() is empty.
        window.showLater();
        QCOMPARE(window.drawn(), (Range{4, 6}));
        QVERIFY(!window.windowEnd());
        QCOMPARE(window.scrollRequest()->target, QStringLiteral("t9"));
        const int serial = window.scrollRequest()->serial;
        window.showLater(); // already at the latest
        QCOMPARE(window.scrollRequest()->serial, serial);
    }
    void showPassageNearTheEnd()
    {
        PassageWindow window = windowOver(10);
        // Only t8 and t9 remain from here, so the window is two long and is not filled up from
        // before the asked passage. An unknown id further down leaves the range as it was.
        window.showPassage(QStringLiteral("t8"), true);
        QCOMPARE(window.drawn(), (Range{8, 2}));
        QVERIFY(!window.windowEnd());
        QVERIFY(window.scrollRequest()->animated);
        window.showPassage(QStringLiteral("missing"), false);
        QCOMPARE(window.drawn(), (Range{8, 2}));
    }
    // A pending erase takes the latest out of the visible ids: an open end still draws the latest.
    void pendingEraseDropsTheLatest()
    {
        PassageWindow window = windowOver(6);
        // This fixes the start at t3. After t5 goes, the range is therefore {3, 2}; a window
        // falling back to the last three of five turns would be {2, 3}.
        window.openAtLatest();
        QCOMPARE(window.drawn(), (Range{3, 3}));
        window.setVisibleIDs(ids(5));
        QCOMPARE(window.drawn(), (Range{3, 2}));
        QVERIFY(window.drawsLatest());
        QCOMPARE(window.footPosition({}), 4);
    }
    void staleIDsFallBack()
    {
        PassageWindow window = windowOver(10);
        window.showPassage(QStringLiteral("t2"), false); // t2…t4
        // With neither id found, the default applies to the new list: eight turns give index 5,
        // which is now t10.
        window.setVisibleIDs(ids(8, 5)); // t5…t12: start and end are gone
        QCOMPARE(window.drawn(), (Range{5, 3}));
        // An end before the start runs to the latest.
        PassageWindow reloaded = windowOver(10);
        reloaded.place(QStringLiteral("t5"), QStringLiteral("t2"));
        QCOMPARE(reloaded.drawn(), (Range{5, 5}));
    }
    void identicalRequestsAreTwoScrolls()
    {
        PassageWindow window = windowOver(3);
        window.issue(QStringLiteral("t1"), Anchor::top, false);
        // Taken as a copy, since the next issue replaces the stored request. Target, anchor and
        // animation are the same in both, so the serial alone makes them unequal.
        const ScrollRequest first = *window.scrollRequest();
        window.issue(QStringLiteral("t1"), Anchor::top, false);
        QCOMPARE(window.scrollRequest()->serial, first.serial + 1);
        QVERIFY(!(first == *window.scrollRequest()));
    }
    void drawTheEndOnlyWhenAsked()
    {
        PassageWindow window = windowOver(10);
        window.showPassage(QStringLiteral("t1"), false);
        window.drawTheEnd(false);
        QCOMPARE(window.drawn(), (Range{7, 3}));
        // Grows the window from {7, 3} to {4, 6} with the latest still drawn. That is the case
        // where drawTheEnd(false) leaves the range alone and drawTheEnd(true) cuts it back to the
        // last three.
        window.showEarlier(*window.firstDrawnID());
        QVERIFY(window.drawsLatest());
        window.drawTheEnd(false); // draws the latest already: stays
        QCOMPARE(window.drawn(), (Range{4, 6}));
        window.drawTheEnd(true);
        QCOMPARE(window.drawn(), (Range{7, 3}));
    }
    // Ten turns draw indexes 7 to 9. The rows lose t9 when the foot shows it, either settled or
    // being retried, which leaves {7, 2}. A new move keeps all three, and a window over 2 to 4 has
    // no t9 to leave out.
    void passagesAboveTheFoot_data()
    {
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("windowAtEnd");
        QTest::addColumn<Range>("rows");
        QTest::newRow("settled: latest in the foot") << false << false << true << Range{7, 2};
        QTest::newRow("new move: all rows") << true << false << true << Range{7, 3};
        QTest::newRow("retry of the drawn latest") << true << true << true << Range{7, 2};
        QTest::newRow("retry, window ends earlier") << true << true << false << Range{2, 3};
    }
    void passagesAboveTheFoot()
    {
        QFETCH(bool, generating);
        QFETCH(bool, retry);
        QFETCH(bool, windowAtEnd);
        PassageWindow window = windowOver(10);
        if (!windowAtEnd)
            window.showPassage(QStringLiteral("t2"), false);
        const PassageWindow::Writing writing{.generating = generating, .retry = retry,
                                             .lastStoryTurnID = QStringLiteral("t9")};
        QTEST(window.passagesAboveTheFoot(writing), "rows");
    }
    // The room is the area less 27, never below 0: 500 gives 473 and 20 gives 0. An area of 0, or
    // false as the first argument, gives no value at all, which is distinct from a room of 0.
    void footRoom()
    {
        QCOMPARE(PassageWindow::footRoom(true, 20), std::optional<qreal>(0));
        QCOMPARE(PassageWindow::footRoom(true, 0), std::nullopt);
        QCOMPARE(PassageWindow::footRoom(true, 500), std::optional<qreal>(473));
        QCOMPARE(PassageWindow::footRoom(false, 500), std::nullopt);
    }
    void thousandsOfTurnsAreLookUps()
    {
        PassageWindow window = windowOver(20000);
        QCOMPARE(window.position(QStringLiteral("t19999")), 19999);
        QCOMPARE(window.drawn(), (Range{19997, 3}));
    }

    // ---- The page observer ----
    void footBoundary_data()
    {
        // The limit of 54 is inclusive. What is left is content minus offset minus viewport, for
        // example 1454 - 1000 - 400 = 54.
        QTest::addColumn<qreal>("left");
        QTest::addColumn<bool>("atFoot");
        QTest::newRow("54 left") << 54.0 << true;
        QTest::newRow("54.5 left") << 54.5 << false;
        QTest::newRow("at the end") << 0.0 << true;
    }
    void footBoundary()
    {
        QFETCH(qreal, left);
        // Viewport 400 at offset 1000 over content 1400 + left.
        QTEST(PageObserver::reading(400, 1000, 1400 + left).atFoot, "atFoot");
    }
    void observations_data()
    {
        using R = PageObserver::Reading;
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<R>("previous");
        QTest::addColumn<R>("next");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<bool>("atFoot");
        QTest::addColumn<qreal>("area");      // -1: not written
        QTest::addColumn<int>("newAtFoot");   // -1: not written
        QTest::addColumn<bool>("keepFoot");
        QTest::newRow("first reading at the foot: no keepFoot") << false << R{} << R{500, true, 0, 600} << false << true
                                                                << 500.0 << -1 << false;
        QTest::newRow("first reading away from the foot") << false << R{} << R{500, false, 0, 2000} << false << true
                                                          << 500.0 << 0 << false;
        // The new reading says it is away from the foot, but the shrinking area caused that, not
        // the reader. The stored state is therefore not rewritten, and keepFoot asks for the foot
        // to be held.
        QTest::newRow("area shrinks at the foot: keepFoot") << true << R{500, true, 100, 600} << R{460, false, 100, 600}
                                                            << true << true << 460.0 << -1 << true;
        QTest::newRow("area changes away from the foot: re-judged")
            << true << R{500, false, 0, 2000} << R{460, true, 0, 2000} << true << false << 460.0 << 1 << false;
        // The area is written as 0 rather than -20. Although the page was at the foot, an area of
        // 0 does not ask to keep it.
        QTest::newRow("negative area becomes 0, no keepFoot")
            << true << R{500, true, 0, 600} << R{-20, true, 0, 600} << true << true << 0.0 << -1 << false;
        QTest::newRow("scrolling re-judges") << true << R{500, true, 100, 600} << R{500, false, 0, 600} << true << true
                                             << -1.0 << 0 << false;
        // The stored state is true and the reading says false, yet nothing is written: an
        // unchanged reading is not judged again.
        QTest::newRow("same reading does nothing") << true << R{500, false, 0, 600} << R{500, false, 0, 600} << true
                                                   << true << -1.0 << -1 << false;
    }
    void observations()
    {
        QFETCH(bool, hasPrevious);
        QFETCH(PageObserver::Reading, previous);
        QFETCH(PageObserver::Reading, next);
        QFETCH(bool, measured);
        QFETCH(bool, atFoot);
        const auto outcome = PageObserver::observe(hasPrevious ? std::optional(previous) : std::nullopt, next,
                                                   measured, atFoot);
        QFETCH(qreal, area);
        QFETCH(int, newAtFoot);
        // The columns hold plain numbers, so -1 stands for an empty optional. It cannot clash with
        // a real result here, as negative areas come out as 0.
        QCOMPARE(outcome.readingArea, area < 0 ? std::nullopt : std::optional<qreal>(area));
        QCOMPARE(outcome.atFoot, newAtFoot < 0 ? std::nullopt : std::optional<bool>(newAtFoot == 1));
        QTEST(outcome.keepFoot, "keepFoot");
    }
    void passageTopsTop()
    {
        PassageTops tops;
        const QStringList abc{"a", "b", "c"};
        tops.set("b", true);
        tops.set("c", true);
        // The order of the list passed in decides, not the order of the set calls. The id a has no
        // entry and is passed over, so b wins over c.
        QCOMPARE(tops.top(abc), std::optional<QString>("b"));
        tops.set("b", false);
        tops.set("c", false);
        QCOMPARE(tops.top(abc), std::nullopt);
        QCOMPARE(tops.top({}), std::nullopt);
        // Setting false keeps an entry, while remove drops it, after which entry() has no value.
        tops.remove("b");
        QCOMPARE(tops.entry("b"), std::nullopt);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPassageWindow)
#include "tst_passagewindow.moc"
