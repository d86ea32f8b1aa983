// Where the keyboard goes over the whole application, driven with real Tab
// and Space presses: Tab follows the screen (the library column, then the
// detail; the reading screen's toolbar, column and composer, rows made
// later included; the paths sheet, its preview made as a path loads; the
// new-story studio, its ideas offered once the worlds load), and a
// sent move keeps the reader's place in the composer's field, so a key
// pressed while the passage is written stops nothing (counted in what the
// stand-in host received).

#include "apptesting.h"
#include "demo.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "stampedkeys.h"

#include "library/libraryview.h"
#include "paths/pathpreviewpage.h"
#include "paths/pathtreeview.h"
#include "paths/storypathspage.h"
#include "reading/composerview.h"
#include "reading/readerview.h"
#include "reading/readingcolumn.h"
#include "studio/draftstudioview.h"
#include "studio/sparkrail.h"
#include "studio/sparkrow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

using storyhost::Json;
using testsupport::stampedKey;

namespace {

const std::string turnsRoute = "/v1/stories/:id/turns";
const std::string storyRoute = "/v1/stories/:id";

// A control by the nearest name it stands under (a search field's entry by the field's).
QString nameOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    return QString();
}

// The controls Tab (or Shift+Tab) reaches from the focused one, once round
// the window: the first is the focused control itself.
QList<QWidget*> tabRound(bool forward = true)
{
    QList<QWidget*> round;
    for (int i = 0; i < 200; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || (!round.isEmpty() && now == round.first()))
            break;
        round << now;
        QTest::keyClick(now, forward ? Qt::Key_Tab : Qt::Key_Backtab);
    }
    return round;
}

QStringList namesOf(const QList<QWidget*>& controls)
{
    QStringList names;
    for (QWidget* w : controls)
        names << nameOf(w);
    return names;
}

// Which part of the screen a control stands in, numbered down the screen.
int partOf(QWidget* control, const QList<QWidget*>& parts)
{
    for (int i = 0; i < parts.size(); ++i)
        if (parts[i] && (parts[i] == control || parts[i]->isAncestorOf(control)))
            return i;
    return -1;
}

// `expected` come in this order in `names`, with anything between.
void verifyInOrder(const QStringList& names, const QStringList& expected)
{
    qsizetype at = -1;
    for (const QString& name : expected) {
        const qsizetype found = names.indexOf(name, at + 1);
        QVERIFY2(found > at, qPrintable(name + QStringLiteral(" after the ") + QString::number(at) +
                                        QStringLiteral("th in ") + names.join(QLatin1Char(' '))));
        at = found;
    }
}

// Tab goes through `parts` in the order given, each part once, none left out.
void verifyPartsInOrder(const QList<QWidget*>& round, const QList<QWidget*>& parts)
{
    int last = -1;
    QList<int> seen;
    for (QWidget* control : round) {
        const int part = partOf(control, parts);
        if (part < 0)
            continue;
        QVERIFY2(part >= last, qPrintable(nameOf(control) + QStringLiteral(" after part ") + QString::number(last) +
                                          QStringLiteral(" in ") + namesOf(round).join(QLatin1Char(' '))));
        last = part;
        if (!seen.contains(part))
            seen << part;
    }
    QCOMPARE(seen.size(), parts.size());
}

using FocusApp = apptesting::KeyboardApp;

} // namespace

class TestFocus : public QObject
{
    Q_OBJECT

private slots:
    // The library column from its header down, then the detail beside it.
    void tabFollowsTheLibrary()
    {
        FocusApp a;
        auto* sidebar = a.root()->findChild<LibraryView*>();
        QTRY_VERIFY(sidebar->list()->isVisible());
        a.focus(a.find(QStringLiteral("library.newStory")));
        const QList<QWidget*> round = tabRound();
        verifyInOrder(namesOf(round), {"library.newStory", "library.importTransfer", "library.search", "library.list",
                                       "library.newStoryBar", "library.paths", "library.account"});
        verifyPartsInOrder(round, {sidebar, a.root()->detail()});
        // Shift+Tab goes back the same way.
        QList<QWidget*> back = tabRound(false);
        std::reverse(back.begin() + 1, back.end());
        QCOMPARE(back, round);
    }

    // The reading screen: the toolbar, the column (the passage written after
    // the screen was made in its place at the end) and the composer.
    void tabFollowsTheReadingScreen()
    {
        FocusApp a;
        ReaderView* reader = a.openStory();
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(a.store().story()->turns.size() == 3 && !a.store().isGenerating());
        QTRY_VERIFY(reader->findChild<QWidget*>(QStringLiteral("reader.passage.turn_3")));

        a.focus(a.find(QStringLiteral("library.newStory")));
        const QList<QWidget*> round = tabRound();
        const QStringList names = namesOf(round);
        verifyInOrder(names, {"library.search", "library.list", "library.account", "reader.inspector",
                              "reader.search", "reader.helper", "reader.authorship", "reader.settings",
                              "reader.transfer", "reader.head", "composer.mode.act", "composer.field"});
        verifyPartsInOrder(round, {a.root()->sidebar(), reader->findChild<QWidget*>(QStringLiteral("reader.toolbar")),
                                   reader->column(), reader->composer()});
        // The passages' controls in reading order, the newest last.
        verifyPartsInOrder(round, {reader->findChild<QWidget*>(QStringLiteral("reader.passage.turn_1")),
                                   reader->findChild<QWidget*>(QStringLiteral("reader.passage.turn_2")),
                                   reader->findChild<QWidget*>(QStringLiteral("reader.passage.turn_3"))});
        // Shift+Tab goes back the same way ("Latest passage" shows once the
        // column has scrolled away from its foot).
        QList<QWidget*> back = tabRound(false);
        std::reverse(back.begin() + 1, back.end());
        QWidget* latest = reader->toolbarButton(QStringLiteral("reader.latest"));
        QList<QWidget*> forth = round;
        forth.removeAll(latest);
        back.removeAll(latest);
        QCOMPARE(back, forth);
    }

    // The paths sheet: its bar, the map's controls, then the chosen path's
    // preview, its parts (made as the path loads) before "Open" at its foot.
    void tabFollowsThePathsSheet()
    {
        FocusApp a([](Json&, storyhost::HostState& state) { storyhost::seedDemoPaths(state); });
        a.focus(a.find(QStringLiteral("library.paths")));
        stampedKey(Qt::Key_Space, 5'000'000);
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = a.find<QDialog>(QStringLiteral("sheet.paths"))) && sheet->isVisible());
        auto* page = sheet->findChild<StoryPathsPage*>();
        QTRY_VERIFY(page->state().catalog.has_value());
        PathTreeView* tree = page->tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->cardRect("demo-lantern-tower").center());
        QTRY_VERIFY(page->previewPane() && page->previewPane()->node().id == QStringLiteral("demo-lantern-tower"));
        QWidget* versions = nullptr;
        QTRY_VERIFY((versions = sheet->findChild<QWidget*>(QStringLiteral("paths.preview.versions"))) &&
                    versions->isVisible());

        a.focus(sheet->findChild<QWidget*>(QStringLiteral("paths.done")));
        const QList<QWidget*> round = tabRound();
        verifyInOrder(namesOf(round), {"paths.done", "paths.refresh", "paths.family", "paths.search",
                                       "paths.expandAll", "paths.tree", "paths.preview.ancestor", "paths.preview",
                                       "paths.preview.places", "paths.preview.versions", "paths.open"});
        QCOMPARE(nameOf(round.last()), QStringLiteral("paths.open"));
        QList<QWidget*> back = tabRound(false);
        std::reverse(back.begin() + 1, back.end());
        QCOMPARE(back, round);
    }

    // The new-story studio: its bar's Cancel first, then the page down to
    // the footer's line, the ideas (offered once the worlds load, so made
    // after the rest) where they stand, between the idea and "Write it for
    // me", both ways.
    void tabFollowsTheStudio()
    {
        FocusApp a;
        a.store().setCreatingStory(true);
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = a.find<QDialog>(QStringLiteral("sheet.studio"))) && sheet->isVisible());
        DraftStudioView* studio = nullptr;
        QTRY_VERIFY((studio = sheet->findChild<DraftStudioView*>()) && !studio->isPreparing());
        QTRY_VERIFY(!studio->sparkRail()->rows().isEmpty());

        a.focus(sheet->findChild<QWidget*>(QStringLiteral("create.cancel")));
        // The ideas shown once the studio has settled: a rail offered again
        // as it opens makes its cards anew, and the rows it let go wait for
        // the event loop to delete them, so only the rows it shows count.
        QList<SparkCard*> ideas;
        for (SparkRow* row : studio->sparkRail()->rows())
            ideas << row->card();
        QVERIFY(!ideas.isEmpty());
        const QList<QWidget*> round = tabRound();
        const QStringList names = namesOf(round);
        verifyInOrder(names, {"create.cancel", "create.premise.lock", "create.premise.write", "create.premise",
                              "studio.writeDraft", "create.remaining"});
        for (SparkCard* idea : std::as_const(ideas))
            verifyInOrder(names, {"create.premise", idea->objectName(), "studio.writeDraft"});
        QCOMPARE(nameOf(round.last()), QStringLiteral("create.remaining"));
        QList<QWidget*> back = tabRound(false);
        std::reverse(back.begin() + 1, back.end());
        QCOMPARE(back, round);
    }

    // Space on "Do it" sends the move; the focus is back in the field for
    // the next one, not on the toolbar's "Memory" nor on "Stop waiting".
    void aMoveSentWithTheButtonKeepsTheField()
    {
        FocusApp a;
        ReaderView* reader = a.openStory();
        ComposerView* composer = reader->composer();
        GrowingTextEdit* field = composer->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(composer->commitButton()));

        a.host->clearRequests();
        auto held = a.host->hold("POST", turnsRoute);
        stampedKey(Qt::Key_Space, 6'000'000);
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(a.store().isGenerating());
        // While the host writes, the composer keeps the place: no button has the focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(composer));
        held->release();
        QTRY_VERIFY(!a.store().isGenerating());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));

        // The next move is typed where it belongs.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Climb"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Climb"));
        QCOMPARE(a.host->count("POST", turnsRoute), 1);
        QCOMPARE(a.store().story()->turns.size(), 3);
    }

    // While the passage is written, "Stop waiting" never takes the focus by
    // itself: a Space pressed then stops nothing. Tab reaches it, and once
    // the passage is in, the field has the focus again.
    void aKeyWhileThePassageIsWrittenStopsNothing()
    {
        FocusApp a;
        ReaderView* reader = a.openStory();
        ComposerView* composer = reader->composer();
        GrowingTextEdit* field = composer->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));

        a.host->clearRequests();
        auto held = a.host->hold("POST", turnsRoute);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(held->arrived(), 1);
        QWidget* stop = composer->stopButton();
        QTRY_VERIFY(stop->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(composer));

        // The reader, still typing, presses Space: the passage goes on.
        stampedKey(Qt::Key_Space, 7'000'000);
        QVERIFY(a.store().isGenerating());
        QVERIFY(QApplication::focusWidget() != stop);

        // "Stop waiting" is a Tab away, and Shift+Tab leaves it again.
        QList<QWidget*> reached;
        for (int i = 0; i < 4 && QApplication::focusWidget() != stop; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QVERIFY2(QApplication::focusWidget() == stop, qPrintable(namesOf(reached).join(QLatin1Char(' '))));
        QTest::keyClick(stop, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != stop);
        QVERIFY(a.store().isGenerating());

        held->release();
        QTRY_VERIFY(!a.store().isGenerating());
        QTRY_COMPARE(a.store().story()->turns.size(), 3);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        // One move went out, and nothing stopped it: no re-read followed a stop.
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", turnsRoute), 1);
        QCOMPARE(a.host->count("GET", storyRoute), 0);
    }

    // A passage that ends while another window is in front: back in the
    // app, the reader types into the field.
    void aPassageEndingInTheBackgroundLeavesTheField()
    {
        FocusApp a;
        ReaderView* reader = a.openStory();
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        auto held = a.host->hold("POST", turnsRoute);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(held->arrived(), 1);

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        held->release();
        QTRY_VERIFY(!a.store().isGenerating());
        QTRY_COMPARE(a.store().story()->turns.size(), 3);
        other.close();
        a.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.window()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Climb"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Climb"));
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
