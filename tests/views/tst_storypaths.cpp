/*
 * Drives the story paths page, its sheet and its path previews as real widgets, against a host
 * that runs inside the test and answers the catalogue and preview requests. A test first puts
 * stories or a catalogue on the host, or lines up a failing or held reply, then builds the widget
 * and waits through the event loop for the answer. It then clicks, types or emits the picker's
 * signal, and compares the page's state, the model's rows and the widgets found by object name. A
 * scripted or held reply must be in place before the request it is meant for, and it serves one
 * request, so the next one gets the normal answer.
 */
#include "disclosure.h"
#include "emptystate.h"
#include "windowtesting.h"
#include "faults.h"
#include "glyphbutton.h"
#include "heardwords.h"
#include "hoststate.h"
#include "ink.h"
#include "laterrequest.h"
#include "paths/pathpreviewpage.h"
#include "paths/pathssheet.h"
#include "paths/pathtreemodel.h"
#include "paths/pathtreeview.h"
#include "paths/storypathspage.h"
#include "pendingtask.h"
#include "sheetbar.h"
#include "storeharness.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

#include <utility>

// The story paths sheet as a reader uses it, against the stand-in host.

using storyhost::Json;
using testsupport::Pending;
using testsupport::StoreHarness;

namespace {

// The children argument merely fills childCount; nothing here ties it to the nodes listed. Whoever
// builds a family has to keep depth, parent and children in step: l0 passes 2 because l1 and l4
// both name it as parent.
Json jnode(const std::string& id, std::optional<std::string> parent, int depth,
           const std::string& title, int children = 0, bool available = true)
{
    Json n{{"id", id},
           {"title", title},
           {"available", available},
           {"excerpt", ""},
           {"turnCount", 2},
           {"savedPlaceCount", 0},
           {"alternatePassages", 0},
           {"resting", false},
           {"createdAt", "2026-01-01T00:00:00.000Z"},
           {"depth", depth},
           {"childCount", children},
           {"lastSibling", false}};
    // A root gets no parentId key at all, rather than a null one.
    if (parent)
        n["parentId"] = *parent;
    return n;
}

Json jfamily(const std::string& id, const std::string& title, Json nodes)
{
    // Counted before the list is moved into the result, and taken from the list itself, so
    // storyCount cannot drift from the nodes; an empty array gives 0.
    const int count = int(nodes.size());
    return Json{{"id", id}, {"title", title}, {"storyCount", count}, {"nodes", std::move(nodes)}};
}

// Two families: "lantern" (l0 > l1 > l2 > l3, l0 > l4) and "orchard" (o0 > o1).
Json twoFamilies()
{
    // Nodes are listed depth first, which is also the order of the rows once everything is
    // unfolded: l0, l1, l2, l3, l4. A new node has to go in at its place in that order.
    return Json{
        {"families",
         Json::array({jfamily("lantern", "The Lantern Road",
                              Json::array({jnode("l0", std::nullopt, 0, "The Lantern Road", 2),
                                           jnode("l1", "l0", 1, "The Last Ferry", 1),
                                           jnode("l2", "l1", 2, "Across the Sound", 1),
                                           jnode("l3", "l2", 3, "The Island Light"),
                                           jnode("l4", "l0", 1, "The Lamp Tower")})),
                      jfamily("orchard", "Glass Orchard",
                              Json::array({jnode("o0", std::nullopt, 0, "Glass Orchard", 1),
                                           jnode("o1", "o0", 1, "Winter Fruit")}))})}};
}

// A family of `count` paths under one root, taller than any list.
Json tallFamily(int count)
{
    // The root claims the other paths as its children: tallFamily(60) gives t0 with a childCount
    // of 59, then t1 to t59 below it. Since a root starts unfolded, the rows all show at once and
    // the list has something to scroll.
    Json nodes = Json::array({jnode("t0", std::nullopt, 0, "Root", count - 1)});
    for (int i = 1; i < count; ++i)
        nodes.push_back(jnode("t" + std::to_string(i), "t0", 1, "Path " + std::to_string(i)));
    return Json{{"families", Json::array({jfamily("tall", "Tall", nodes)})}};
}

// Swaps in the whole catalogue under the host's lock, because the same state is read when requests
// are answered. It can be called again to give the next page another catalogue, as
// emptyAndSinglePath does.
void serve(StoreHarness& h, Json catalog)
{
    auto guard = h.host().lock();
    h.host().state().pathCatalog = std::move(catalog);
}

// Gives null when no widget of that type and name is below root, which tests use to prove that
// something is absent. The type is part of the question: paths.preview.ancestor is a QPushButton
// in the side pane and a QLabel on a pushed preview.
template <class W> W* findIn(QWidget* root, const QString& name)
{
    return testsupport::control<W>(root, name);
}

// A page of the harness's store, shown at a width, its first load done.
struct Page {
    // Pass false for waitForLoad when the first answer is to fail or be held, since the wait for a
    // catalogue would then run into its timeout. The page's two callbacks write through this, so a
    // Page has to stay where it was built.
    Page(StoreHarness& h, int width, std::optional<QString> focus = std::nullopt,
         bool waitForLoad = true)
        : page(
              h.store(), std::move(focus), [this](QString id) { opened << id; },
              [this] { ++closed; })
    {
        // Attached before the page is shown, so the model's first filling is checked too. From
        // then on a row change that breaks the item model's rules fails the running test, even if
        // that test looks at something else.
        tester = std::make_unique<QAbstractItemModelTester>(
            page.tree()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The width decides the layout: from 850 the page is wide and has a preview pane beside
        // the map, below that it is narrow.
        page.resize(width, 700);
        page.show();
        if (waitForLoad)
            QTRY_VERIFY(page.state().catalog.has_value());
    }

    PathTreeView* tree() const { return page.tree(); }
    PathTreeModel* model() const { return page.tree()->treeModel(); }
    // The ids of the rows now in the model, top to bottom. Paths inside a folded branch are not
    // among them, so comparing this list checks folding, search and family at once.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < model()->rowCount(); ++i)
            out << model()->row(i).node.id;
        return out;
    }

    // Declared first and therefore destroyed last: the tester below goes away before the model it
    // watches, which belongs to this page's tree.
    StoryPathsPage page;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList opened;
    int closed = 0;
};

// Seeds a story on the host and opens it in the store, so that the store has a current story. With
// an id from the catalogue, such as "l3", that story is also a path on the map.
void openStory(StoreHarness& h, const std::string& id)
{
    {
        // The inner block gives the lock back before the open is sent; held any longer, it would
        // stand in the way of the host's answer that the wait below needs.
        auto guard = h.host().lock();
        storyhost::seedStory(h.host().state(), id, 2, "Open story");
    }
    Pending<void> open(h.store().open(QString::fromStdString(id)));
    QVERIFY(open.waitUntilDone());
    QVERIFY(h.store().story().has_value());
}

// Story "s1" on the host, titled "Real title", and the path of it a preview
// is asked for, as the catalog last named it ("Old title").
std::pair<Domain::PathFamily, Domain::StoryPath> previewedPath(StoreHarness& h)
{
    {
        auto guard = h.host().lock();
        storyhost::seedStory(h.host().state(), "s1", 3, "Real title");
    }
    // The family carries just its id and lists no nodes; the preview is told its node separately.
    Domain::PathFamily family;
    family.id = "f";
    Domain::StoryPath node;
    node.id = "s1";
    node.title = "Old title";
    // Needed for a request to go out: a preview of an unavailable path asks the host for nothing,
    // as previewStates checks.
    node.available = true;
    return {family, node};
}

// Clicks the centre of a rectangle in viewport coordinates, as foldRect and cardRect give it. A
// path without that control has an empty rectangle, which has no useful centre, so that fails here
// and not as a puzzling miss later on.
void click(QWidget* viewport, const QRect& rect)
{
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rect.center());
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows
// which the test of the same name reads with QFETCH. The class has no fields: harness, pages and
// replies are locals, so a test can run alone or in any order. The harness is declared before the
// widgets that use its store, and so outlives them.
class TestStoryPaths : public QObject
{
    Q_OBJECT

private slots:
    // ---- Loading --------------------------------------------------------------

    void oneAuthorisedGetOfThePaths()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        // Page has already waited for the catalogue, so a count of 1 means the first show asked
        // once and not, say, once when built and again when shown.
        QCOMPARE(h.host().count("GET", "/v1/paths"), 1);
        const auto request = h.host().requests("GET", "/v1/paths").front();
        QCOMPARE(QString::fromStdString(request.header("Authorization")),
                 QStringLiteral("Bearer ") + h.store().accessKey());
        QVERIFY(!p.page.state().loading);
        // Two families are served, which is what brings the picker out; with none or one it stays
        // hidden.
        QVERIFY(findIn<QComboBox>(&p.page, "paths.family")->isVisible());
        // Default folding: l1 and l2 have branches and are not roots.
        QCOMPARE(p.page.state().collapsed, (QSet<QString>{"l1", "l2"}));
        // l0 is open and shows l1 and l4, while the fold on l1 hides l2 and with it l3. The
        // parentheses around the list keep the macro from taking its commas as argument
        // separators.
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l4"}));
    }

    // A failed first load: the notice with "Try again", and no spinner turning
    // under it as if something were still loading.
    void aFailedFirstLoadStopsTheSpinner()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        // Used up by the first request, so "Try again" further down gets the catalogue served
        // above.
        h.host().script("GET", "/v1/paths", storyhost::Response::error(500, "oops", "No."));
        Page p(h, 1000, std::nullopt, false);
        // Checked before the event loop has run again, while the answer is still on its way.
        QVERIFY(findIn<QWidget>(&p.page, "paths.loading")->isVisible());
        QTRY_VERIFY(!p.page.state().trouble.isEmpty());
        QVERIFY(findIn<QWidget>(&p.page, "paths.error")->isVisible());
        QVERIFY(!findIn<QWidget>(&p.page, "paths.loading")->isVisible());
        // The retry must do more than load: the notice has to go and the map has to take its
        // place.
        QTest::mouseClick(findIn<QAbstractButton>(&p.page, "paths.retry"), Qt::LeftButton);
        QTRY_VERIFY(p.page.state().catalog.has_value());
        QVERIFY(!findIn<QWidget>(&p.page, "paths.error")->isVisible());
        QVERIFY(p.tree()->isVisible());
        QCOMPARE(p.tree()->accessibleName(), QStringLiteral("Paths"));
    }

    // What a screen reader hears when the paths could not be read: the
    // map's notice and a preview's line, each once, in the words shown; the
    // map folded, a repaint tell nothing more; after a good answer the same
    // trouble again is heard again.
    void aProblemIsHeardOnceInItsWords_data()
    {
        // The column picks one of two separate runs: the preview run ends with its own return, and
        // the map run is the rest of the test.
        QTest::addColumn<bool>("preview");
        QTest::newRow("the map") << false;
        QTest::newRow("a path's preview") << true;
    }
    void aProblemIsHeardOnceInItsWords()
    {
        QFETCH(bool, preview);
        StoreHarness h;
        serve(h, twoFamilies());
        if (preview) {
            const auto [family, node] = previewedPath(h);
            // Listening starts before the page exists, so the very first failure is caught, and
            // the whole list of heard texts can be compared.
            testsupport::HeardWords heard;
            h.host().script("GET", "/v1/stories/:id/path-preview", storyhost::Response::error(500, "x", "no"));
            PathPreviewPage page({.store = &h.store(), .node = node, .family = family});
            page.resize(400, 600);
            page.show();
            // The label is looked for before its visibility is asked, because it does not exist
            // until the failure has arrived.
            QTRY_VERIFY(findIn<QLabel>(&page, "paths.preview.error")
                        && findIn<QLabel>(&page, "paths.preview.error")->isVisible());
            // Taken from the screen rather than written out here, so that what is heard is
            // compared with what is seen.
            const QString shown = findIn<QLabel>(&page, "paths.preview.error")->text();
            QCOMPARE(heard.texts, QStringList{shown});
            page.repaint();
            // Lets outstanding work finish, so that a second telling that comes late would still
            // be in the list below.
            QVERIFY(testsupport::hostIdle(h.store(), &h.clock()));
            QCOMPARE(heard.texts, QStringList{shown});
            // "Try again" that fails again: the line comes back, heard again.
            h.host().script("GET", "/v1/stories/:id/path-preview", storyhost::Response::error(500, "x", "no"));
            QTest::mouseClick(findIn<QAbstractButton>(&page, "paths.preview.retry"), Qt::LeftButton);
            QTRY_COMPARE(heard.texts, (QStringList{shown, shown}));
            // Looked up anew instead of kept from before, since a retry takes the error line away
            // and a kept pointer could be stale.
            QTRY_VERIFY(findIn<QLabel>(&page, "paths.preview.error")
                        && findIn<QLabel>(&page, "paths.preview.error")->isVisible());
            QCOMPARE(findIn<QLabel>(&page, "paths.preview.error")->text(), shown);
            return;
        }
        Page p(h, 1000);
        click(p.tree()->viewport(), p.tree()->foldRect("l1"));
        // Listening starts after the first load and the unfolding, so whatever those may have said
        // is not counted.
        testsupport::HeardWords heard;
        h.host().script("GET", "/v1/paths", storyhost::Response::error(500, "oops", "No."));
        QTest::mouseClick(findIn<GlyphButton>(&p.page, "paths.refresh"), Qt::LeftButton);
        QTRY_VERIFY(!p.page.state().trouble.isEmpty());
        const QString shown = QStringLiteral("Paths couldn’t be loaded. Nothing has changed.");
        QVERIFY(findIn<QWidget>(&p.page, "paths.error")->isVisible());
        // (The preview beside the map speaks for itself.)
        QCOMPARE(heard.texts.count(shown), 1);
        // Folding the map draws the page again around the same notice.
        click(p.tree()->viewport(), p.tree()->foldRect("l1"));
        // Asks for one more drawing on top of the one the fold caused; neither is news to a
        // listener.
        p.page.repaint();
        QVERIFY(testsupport::hostIdle(h.store(), &h.clock()));
        QCOMPARE(heard.texts.count(shown), 1);
        QTest::mouseClick(findIn<QAbstractButton>(&p.page, "paths.retry"), Qt::LeftButton);
        // Both conditions are needed: trouble being empty says that the notice is gone, loading
        // being false says that the answer has really come in. The second failure must not be
        // lined up before that.
        QTRY_VERIFY(p.page.state().trouble.isEmpty() && !p.page.state().loading);
        h.host().script("GET", "/v1/paths", storyhost::Response::error(500, "oops", "No."));
        QTest::mouseClick(findIn<GlyphButton>(&p.page, "paths.refresh"), Qt::LeftButton);
        QTRY_VERIFY(!p.page.state().trouble.isEmpty());
        // The text is the same as the first time, so a check that merely compared it with the last
        // words spoken would stay silent here; the good answer in between makes it news again.
        QCOMPARE(heard.texts.count(shown), 2);
    }

    // The empty catalogue's explanation wraps onto as many lines as it needs.
    void theEmptyStateWraps()
    {
        StoreHarness h;
        // No families is still a catalogue, so the load counts as done and the wait in Page ends.
        serve(h, Json{{"families", Json::array()}});
        Page p(h, 700);
        auto* empty = findIn<EmptyState>(&p.page, "paths.empty");
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("No stories yet"));
        QVERIFY(empty->detail().startsWith(QStringLiteral("Your stories will appear here.")));
        // Carries out the layout work still queued, so that the sizes read below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(empty->width(), 380);
        // At least the height the words need at this width; less would cut off the last line.
        QVERIFY(empty->height() >= empty->heightForWidth(empty->width()));
        // The detail takes more than one line at this measure.
        QVERIFY(empty->height() > QFontMetrics(EmptyState::titleFont()).height() + EmptyState::gap +
                                      QFontMetrics(EmptyState::detailFont()).lineSpacing());
        // Centred in the page.
        const int left = empty->mapTo(&p.page, QPoint(0, 0)).x();
        // A width of 380 in a page of 700 leaves 320, so 160 on each side. The 2 pixels allowed
        // are for rounding.
        const int right = p.page.width() - (left + empty->width());
        QVERIFY(std::abs(left - right) <= 2);
    }

    // A row deeper than the map draws keeps the rail of column 0 where the
    // root's branch runs on past it.
    void deepRowsKeepTheColumnZeroRail()
    {
        StoreHarness h;
        // d0 has two children: d1, which starts the long chain, and e1, which is added last.
        Json nodes = Json::array({jnode("d0", std::nullopt, 0, "Root", 2), jnode("d1", "d0", 1, "First branch", 1)});
        // Each step hangs one node below the one before, so d4 has d3 as parent. d6 ends the chain
        // and is the one with a childCount of 0.
        for (int depth = 2; depth <= 6; ++depth)
            nodes.push_back(jnode("d" + std::to_string(depth), "d" + std::to_string(depth - 1), depth,
                                  "Depth " + std::to_string(depth), depth < 6 ? 1 : 0));
        // Listed after the whole chain, so the root's rail has to run down past d2 to d6 to reach
        // it. Without this node there would be no rail in column 0 to look for.
        nodes.push_back(jnode("e1", "d0", 1, "Second branch"));
        serve(h, Json{{"families", Json::array({jfamily("deep", "Deep", nodes)})}});
        Page p(h, 1000);
        // d1 to d5 start folded, being neither roots nor without branches, so the deep rows have
        // to be opened first.
        QTest::mouseClick(findIn<QPushButton>(&p.page, "paths.expandAll"), Qt::LeftButton);
        QTRY_VERIFY(p.rows().contains(QStringLiteral("d6")));
        // The picture taken below holds just what the viewport shows, so the deepest row must be
        // scrolled into it first.
        p.tree()->scrollTo(p.tree()->indexFor(QStringLiteral("d6")));
        QCoreApplication::processEvents();
        const QImage picture = p.tree()->viewport()->grab().toImage();
        // Reads the colour 30 below the top of a row. Row positions are logical while the grabbed
        // image is in device pixels, hence the factor: at a ratio of 2, x = 10 is read at 20. The
        // two columns are compared with each other and not with a fixed colour, so the check holds
        // whatever the palette.
        const auto pixelAt = [&](const QString& id, int x) {
            const QRect row = p.tree()->visualRect(p.tree()->indexFor(id));
            const qreal dpr = picture.devicePixelRatio();
            return picture.pixelColor(int(x * dpr), int((row.top() + 30) * dpr));
        };
        // Column 0 (x = 10) carries the root's rail at depth 4 and deeper alike;
        // column 1 (x = 30) has no rail there.
        for (const QString& id : {QStringLiteral("d4"), QStringLiteral("d5"), QStringLiteral("d6")})
            QVERIFY2(pixelAt(id, 10) != pixelAt(id, 30), qPrintable(id));
    }

    void aFailureKeepsTheCatalogueAndFolds()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        // Unfolds l1, leaving l2 as the one fold. The folds now differ from the default of l1 and
        // l2, so a failure that reset them would show.
        click(p.tree()->viewport(), p.tree()->foldRect("l1"));
        // A copy, not a reference, so that it keeps the state from before the failure.
        const auto before = p.page.state();
        h.host().script("GET", "/v1/paths", storyhost::Response::error(500, "oops", "No."));
        QTest::mouseClick(findIn<GlyphButton>(&p.page, "paths.refresh"), Qt::LeftButton);
        QTRY_VERIFY(!p.page.state().trouble.isEmpty());
        QCOMPARE(p.page.state().trouble,
                 QStringLiteral("Paths couldn’t be loaded. Nothing has changed."));
        QVERIFY(findIn<QWidget>(&p.page, "paths.error")->isVisible());
        // Compared by value: the catalogue must be the same in content, not merely present.
        QVERIFY(p.page.state().catalog == before.catalog);
        QCOMPARE(p.page.state().collapsed, before.collapsed);
        QVERIFY(p.tree()->isVisible());
        // "Try again" brings the map back without trouble.
        QTest::mouseClick(findIn<QAbstractButton>(&p.page, "paths.retry"), Qt::LeftButton);
        QTRY_VERIFY(p.page.state().trouble.isEmpty() && !p.page.state().loading);
        QVERIFY(!findIn<QWidget>(&p.page, "paths.error")->isVisible());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("endsSession");
        // 401 and 403 both end the session, which empties the access key and closes the sheet; 500
        // is ordinary trouble that leaves both as they were.
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("500") << 500 << false;
    }

    void refusals()
    {
        QFETCH(int, status);
        QFETCH(bool, endsSession);
        StoreHarness h;
        serve(h, twoFamilies());
        // Raised before the sheet is made, so that dropping it later is a real change for the
        // handler below to hear.
        h.store().setShowsPaths(true);
        h.host().script("GET", "/v1/paths", storyhost::Response::error(status, "refused", "No."));
        // On the heap because one outcome has the sheet deleted from a signal handler. Its closing
        // callback just lowers the flag, and the deletion follows from that.
        auto* sheet =
            new PathsSheet(h.store(), std::nullopt, {}, [&h] { h.store().setShowsPaths(false); });
        // Turns null by itself when the sheet is destroyed, which is how the test can tell without
        // touching a dead object.
        QPointer<PathsSheet> alive(sheet);
        // The presenter deletes the sheet when the flag drops, as the root's sheet does.
        connect(&h.store(), &StoryStore::showsPathsChanged, sheet, [&h, sheet] {
            // Deferred, because the flag may drop while the sheet's own code is still running
            // further up the stack.
            if (!h.store().showsPaths())
                sheet->deleteLater();
        });
        sheet->resize(900, 700);
        sheet->show();
        QTRY_COMPARE(h.host().count("GET", "/v1/paths"), 1);
        if (endsSession) {
            QTRY_VERIFY(h.store().accessKey().isEmpty());
            // The deferred deletion needs the event loop, so this has to be waited for and not
            // just checked.
            QTRY_VERIFY(!alive);
            QVERIFY(!h.store().showsPaths());
        } else {
            QTRY_VERIFY(!sheet->root()->state().trouble.isEmpty());
            QVERIFY(h.store().showsPaths());
            QVERIFY(!h.store().accessKey().isEmpty());
            // With a 500 nothing lowers the flag, so no handler deletes the sheet and the test has
            // to.
            delete sheet;
        }
    }

    void aReloadWhileTheFirstAnswerIsHeld()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        // Set before the page is built, so that it catches the request of the first load.
        auto first = h.host().hold("GET", "/v1/paths");
        Page p(h, 1000, std::nullopt, false);
        // The first request must have reached its hold before the second one is set up, so that
        // there is no doubt which reply belongs to which load.
        QTRY_COMPARE(first->arrived(), 1);
        auto second = h.host().hold("GET", "/v1/paths");
        auto* refresh = findIn<GlyphButton>(&p.page, "paths.refresh");
        // The button is off during a load, so a reader could not start the second one this way;
        // the test calls reload() itself.
        QVERIFY(!refresh->isEnabled());
        p.page.reload();
        QTRY_COMPARE(second->arrived(), 1);
        // The older answer is let go first on purpose. A load that a newer one has replaced must
        // neither show its catalogue nor end the loading state, as the newer one is still under
        // way.
        first->release();
        // The first answer is in and handled; the second is still held.
        QTRY_COMPARE(HttpExchange::unfinishedOnThisThread(), 1);
        // Gives anything the finished answer may have queued a chance to run, so that the checks
        // below do not pass merely by being early.
        QCoreApplication::processEvents();
        // The first run wrote nothing: still loading, no catalogue.
        QVERIFY(p.page.state().loading);
        QVERIFY(!refresh->isEnabled());
        QVERIFY(!p.page.state().catalog);
        second->release();
        QTRY_VERIFY(p.page.state().catalog.has_value());
        QVERIFY(!p.page.state().loading);
        QVERIFY(refresh->isEnabled());
    }

    void emptyAndSinglePath()
    {
        StoreHarness h;
        serve(h, Json{{"families", Json::array()}});
        {
            // This page lives in a block of its own and is gone before the host gets its next
            // catalogue.
            Page p(h, 1000);
            QVERIFY(findIn<QWidget>(&p.page, "paths.empty")->isVisible());
            QVERIFY(!findIn<QComboBox>(&p.page, "paths.family")->isVisible());
        }
        serve(h, Json{{"families",
                       Json::array({jfamily("one", "One",
                                            Json::array({jnode("a", std::nullopt, 0, "A")}))})}});
        Page p(h, 1000);
        QVERIFY(!findIn<QComboBox>(&p.page, "paths.family")->isVisible());
        QVERIFY(findIn<QLabel>(&p.page, "paths.hint")->isVisible());
        // A lone root has no branches, so there is nothing to expand.
        QVERIFY(!findIn<QPushButton>(&p.page, "paths.expandAll")->isVisible());
    }

    // ---- Controls -------------------------------------------------------------

    void anUntitledStoryReadsAsInEveryList_data()
    {
        QTest::addColumn<QString>("title");
        // A title of blanks must be treated like an empty one, not shown as an empty-looking
        // entry.
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
    }
    void anUntitledStoryReadsAsInEveryList()
    {
        QFETCH(QString, title);
        StoreHarness h;
        // The family's title is the one left empty, while its node is called "A"; so "Untitled"
        // below shows that the name is not borrowed from the node. The second family is there to
        // bring out the picker.
        serve(h, Json{{"families",
                       Json::array({jfamily("one", title.toStdString(),
                                            Json::array({jnode("a", std::nullopt, 0, "A")})),
                                    jfamily("two", "Two", Json::array({jnode("b", std::nullopt, 0, "B")}))})}});
        Page p(h, 1000);
        auto* picker = findIn<QComboBox>(&p.page, "paths.family");
        QTRY_COMPARE(picker->count(), 2);
        // One path is counted in the singular; the lantern family in the next picker test reads "5
        // paths".
        QCOMPARE(picker->itemText(0), QStringLiteral("Untitled · 1 path"));
    }

    // A family with no row to show says so with the kit's empty state.
    void aFamilyWithoutRowsShowsTheEmptyState()
    {
        StoreHarness h;
        // Three empty states need telling apart: paths.empty for no families, paths.noMatch for a
        // family without rows as here, and paths.noResults for a search that finds nothing in
        // either family.
        serve(h, Json{{"families", Json::array({jfamily("one", "One", Json::array())})}});
        Page p(h, 1000);
        auto* none = findIn<EmptyState>(&p.page, "paths.noMatch");
        QTRY_VERIFY(none->isVisible());
        QCOMPARE(none->title(), QStringLiteral("No paths match that name."));
    }

    void thePickerAndTheSearch()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        auto* picker = findIn<QComboBox>(&p.page, "paths.family");
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->itemText(0), QStringLiteral("The Lantern Road · 5 paths"));
        QVERIFY(!findIn<QWidget>(&p.page, "paths.locate")->isVisible());

        // A search that finds only the other family shows it; the picker follows
        // without running the family change.
        auto* search = findIn<QLineEdit>(&p.page, "paths.search");
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("winter"));
        // Compared without waiting: the query follows the keys at once.
        QCOMPARE(p.page.state().query, QStringLiteral("winter"));
        QCOMPARE(picker->currentIndex(), 1);
        // familyID holds what the reader chose, not what a search happens to show. It stays empty,
        // so clearing the search can go back to the first family.
        QVERIFY(p.page.state().familyID.isEmpty());
        QCOMPARE(p.page.state().locate, 0);
        // The word is in the title of o1, "Winter Fruit"; its root o0 stays as the way to it.
        QCOMPARE(p.rows(), (QStringList{"o0", "o1"}));
        // No fold control while searching.
        QVERIFY(p.tree()->foldRect("o0").isEmpty());
        // Return gives up the focus but must leave the search as it is.
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!search->hasFocus());
        QCOMPARE(p.page.state().query, QStringLiteral("winter"));

        // Nothing anywhere: the no-results line names the query as typed.
        search->clear();
        // The angle brackets would vanish if the line were drawn as rich text, so they show that
        // the words are kept as typed.
        QTest::keyClicks(search, QStringLiteral("Nowhere <b>"));
        // The kit's empty state, which draws its words as plain text.
        auto* none = findIn<EmptyState>(&p.page, "paths.noResults");
        QVERIFY(none->isVisible());
        QCOMPARE(none->title(), QStringLiteral("No results for “Nowhere <b>”"));
        QCOMPARE(none->accessibleName(), none->title());
        // The picker still names the family shown without the search.
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(picker->currentText(), QStringLiteral("The Lantern Road · 5 paths"));
        search->clear();
        QCOMPARE(picker->currentIndex(), 0);

        // The reader's choice runs the family change.
        picker->setCurrentIndex(1);
        // Changing the index from code does not send activated, and the page leaves the family
        // alone. That is what lets the picker follow a search without counting as a choice.
        QVERIFY(p.page.state().familyID.isEmpty());
        // Stands in for the reader's pick, since Qt sends this signal for user action alone.
        emit picker->activated(1);
        QCOMPARE(p.page.state().familyID, QStringLiteral("orchard"));
        // locate is a counter rather than a switch; a raise asks the map to bring its target into
        // view.
        QCOMPARE(p.page.state().locate, 1);
        QCOMPARE(p.rows(), (QStringList{"o0", "o1"}));
    }

    void findMyPath()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        QVERIFY(!findIn<QWidget>(&p.page, "paths.locate")->isVisible());
        // The open story's id names a path of the catalogue.
        openStory(h, "l3");
        auto* locate = findIn<QAbstractButton>(&p.page, "paths.locate");
        QTRY_VERIFY(locate->isVisible());
        QTest::mouseClick(locate, Qt::LeftButton);
        QCOMPARE(p.page.state().selectedID, std::optional<QString>("l3"));
        // l1 and l2 were folded by default and have been opened on the way to l3, which leaves no
        // fold in this family.
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l2", "l3", "l4"}));
        QCOMPARE(p.page.state().locate, 2); // the focus change raised it once already
        QVERIFY(p.model()->isCurrent("l3"));
        // The current card is the selected item for assistive technology.
        QTRY_VERIFY(p.tree()->selectionModel()->isSelected(p.tree()->indexFor("l3")));
        QCOMPARE(p.tree()->selectionModel()->selectedIndexes().size(), 1);
        // The open chain runs l0, l1, l2, l3. l4 hangs from l0 too but leads elsewhere, so it is
        // not on it.
        QVERIFY(p.model()->isOnOpenChain("l1"));
        QVERIFY(!p.model()->isOnOpenChain("l4"));
    }

    // ---- The tree -------------------------------------------------------------

    void foldControls()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        PathTreeModel* model = p.model();
        // These indexes are good until rows come or go. After a fold the test asks for a row again
        // by its id.
        const QModelIndex l0 = p.tree()->indexFor("l0");
        const QModelIndex l4 = p.tree()->indexFor("l4");
        QCOMPARE(model->data(l0, PathTreeModel::IdentifierRole).toString(),
                 QStringLiteral("paths.node.l0"));
        QCOMPARE(model->data(l0, PathTreeModel::FoldIdentifierRole).toString(),
                 QStringLiteral("paths.fold.l0"));
        QCOMPARE(model->data(l0, PathTreeModel::FoldLabelRole).toString(),
                 QStringLiteral("Hide branches of The Lantern Road"));
        // l4 has no branches, so it has neither a name for a fold control nor a place for one.
        QVERIFY(model->data(l4, PathTreeModel::FoldIdentifierRole).toString().isEmpty());
        QVERIFY(p.tree()->foldRect("l4").isEmpty());
        QCOMPARE(model->data(p.tree()->indexFor("l1"), PathTreeModel::FoldLabelRole).toString(),
                 QStringLiteral("Show branches of The Last Ferry"));
        QVERIFY(model->data(l0, Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("The Lantern Road")));

        // Select a card, then fold and unfold: selection and focus stay.
        click(p.tree()->viewport(), p.tree()->cardRect("l4"));
        QCOMPARE(p.page.state().selectedID, std::optional<QString>("l4"));
        QCOMPARE(p.tree()->focusedNode(), std::optional<QString>("l4"));
        // Both spies start right before the fold, so they count what that one click does.
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        click(p.tree()->viewport(), p.tree()->foldRect("l0"));
        QCOMPARE(p.rows(), (QStringList{"l0"}));
        // The focus stays on l4 although its row has just gone, so that unfolding can give it
        // back.
        QCOMPARE(p.page.state().focusedNode, std::optional<QString>("l4"));
        // l1 and l4 leave as one block, hence a single signal for two rows. A reset would make the
        // view forget its selection and place, so there must be none.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->data(p.tree()->indexFor("l0"), PathTreeModel::FoldLabelRole).toString(),
                 QStringLiteral("Show branches of The Lantern Road"));
        QCOMPARE(p.page.state().selectedID, std::optional<QString>("l4"));
        click(p.tree()->viewport(), p.tree()->foldRect("l0"));
        // Folding the root left the fold on l1 alone: l2 is still hidden after l0 opens again.
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l4"}));
        QCOMPARE(p.page.state().selectedID, std::optional<QString>("l4"));
        QCOMPARE(p.tree()->focusedNode(), std::optional<QString>("l4"));
        // Each fold is a control of its own, named as the row names it.
        auto* fold = findIn<QAbstractButton>(&p.page, "paths.fold.l0");
        QCOMPARE(fold->accessibleName(), QStringLiteral("Hide branches of The Lantern Road"));
        // The button lies exactly over the drawn fold, so a pointer and a screen reader meet the
        // same control.
        QCOMPARE(fold->geometry(), p.tree()->foldRect("l0"));
        fold->click();
        QCOMPARE(p.rows(), (QStringList{"l0"}));
        // Looked up again and waited for, since the fold buttons need not be brought up to date
        // within the click itself.
        QTRY_COMPARE(findIn<QAbstractButton>(&p.page, "paths.fold.l0")->accessibleName(),
                     QStringLiteral("Show branches of The Lantern Road"));
        findIn<QAbstractButton>(&p.page, "paths.fold.l0")->click();
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l4"}));
        // Keys: Left folds, Right unfolds the focused path.
        p.tree()->setFocusedNode(QStringLiteral("l1"));
        // Opens one level: l2 appears, but it is folded itself, so l3 stays hidden.
        QTest::keyClick(p.tree(), Qt::Key_Right);
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l2", "l4"}));
        QTest::keyClick(p.tree(), Qt::Key_Left);
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l4"}));
    }

    void expandAllOnlyThisFamily()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        auto* picker = findIn<QComboBox>(&p.page, "paths.family");
        // Emitting the signal runs the family change without moving the picker's own index.
        emit picker->activated(1);
        click(p.tree()->viewport(), p.tree()->foldRect("o0"));
        emit picker->activated(0);
        // One set holds the folds of both families: l1 and l2 from the default, o0 from the click.
        QCOMPARE(p.page.state().collapsed, (QSet<QString>{"l1", "l2", "o0"}));
        QTest::mouseClick(findIn<QPushButton>(&p.page, "paths.expandAll"), Qt::LeftButton);
        // o0 belongs to the family not shown, so its fold must survive.
        QCOMPARE(p.page.state().collapsed, (QSet<QString>{"o0"}));
        QCOMPARE(p.rows(), (QStringList{"l0", "l1", "l2", "l3", "l4"}));
    }

    // The preview's foot stays inside its pane: the pane's border runs whole
    // round the lower corners, and the foot reaches the border at the sides.
    void theFootStaysInsideThePane()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        QTRY_VERIFY(p.page.previewPane());
        // The border is drawn by the pane's parent, so positions and pixels are taken in that
        // widget's coordinates.
        QWidget* holder = p.page.previewPane()->parentWidget();
        auto* foot = findIn<QWidget>(p.page.previewPane(), "paths.preview.foot");
        QTRY_VERIFY(foot->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect footInHolder(foot->mapTo(holder, QPoint(0, 0)), foot->size());
        // One pixel is left for the border on each side. QRect's right() is the last column
        // inside, so in a holder 400 wide the border is at column 399 and the foot ends at 398,
        // which is width - 2.
        QCOMPARE(footInHolder.left(), 1);
        QCOMPARE(footInHolder.right(), holder->width() - 2);
        QCOMPARE(footInHolder.bottom(), holder->height() - 2);
        QImage image(holder->size(), QImage::Format_RGB32);
        // A colour the page does not use, so that a spot left unpainted cannot pass for the
        // surface.
        image.fill(Qt::magenta);
        holder->render(&image);
        const QColor surface = Ink::surface.resolve();
        // On the border's arc at the lower corners, where a square foot would cover it.
        const int h1 = holder->height();
        const int w1 = holder->width();
        // Column 4 from the left and its mirror: counted from 0, width - 5 is as far from the
        // right edge. Both lie on row height - 5, where the rounded corner passes.
        for (const QPoint corner : {QPoint(4, h1 - 5), QPoint(w1 - 5, h1 - 5)})
            QVERIFY2(image.pixelColor(corner) != surface, qPrintable(image.pixelColor(corner).name()));
        // Inside the foot the surface shows.
        QCOMPARE(image.pixelColor(w1 / 2, h1 - 6), surface);
    }

    void wideClickPreviews()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, 1000);
        QVERIFY(p.page.isWide());
        QTRY_VERIFY(p.page.previewPane());
        // With nothing selected yet the pane shows the root of the family.
        QCOMPARE(p.page.previewPane()->node().id, QStringLiteral("l0"));
        click(p.tree()->viewport(), p.tree()->cardRect("l4"));
        QVERIFY(p.model()->isPreviewed("l4"));
        QVERIFY(!p.model()->isPreviewed("l0"));
        // Waited for, although the model marks l4 right after the click: the pane may follow a
        // little later.
        QTRY_COMPARE(p.page.previewPane()->node().id, QStringLiteral("l4"));
        // The pane's ancestor button selects and focuses the parent.
        QTRY_VERIFY(findIn<QPushButton>(p.page.previewPane(), "paths.preview.ancestor"));
        // l4's parent is l0, so this leads back to where the test began.
        QTest::mouseClick(findIn<QPushButton>(p.page.previewPane(), "paths.preview.ancestor"),
                          Qt::LeftButton);
        QTRY_COMPARE(p.page.previewPane()->node().id, QStringLiteral("l0"));
        QCOMPARE(p.page.state().selectedID, std::optional<QString>("l0"));
        QCOMPARE(p.tree()->focusedNode(), std::optional<QString>("l0"));
    }

    void narrowActivationPushesAPreview()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        // Built through the sheet rather than Page, because the sheet owns the stack and the bar
        // that a narrow activation uses.
        PathsSheet sheet(h.store(), std::nullopt, {}, {});
        sheet.resize(700, 700);
        sheet.show();
        StoryPathsPage* page = sheet.root();
        QTRY_VERIFY(page->state().catalog.has_value());
        QVERIFY(!page->isWide());
        QVERIFY(!page->previewPane());
        QCOMPARE(findIn<QLabel>(&sheet, "paths.title")->text(), QStringLiteral("Paths"));
        QVERIFY(!findIn<QPushButton>(&sheet, "paths.back")->isVisible());
        // The kit's bar: the title sits in the middle and "Done" in the
        // confirming place, at the trailing edge, as in story tools.
        auto* bar = sheet.findChild<SheetBar*>();
        QVERIFY(bar);
        auto* done = findIn<QAbstractButton>(&sheet, "paths.done");
        QVERIFY(!bar->leadingButton());
        QCOMPARE(bar->titleLabel(), findIn<QLabel>(&sheet, "paths.title"));
        QVERIFY(done->isVisible());
        QCOMPARE(done->window(), bar->window());
        // Both left edges are measured in the bar's coordinates, so Done has to start further
        // right than the title.
        QVERIFY(done->mapTo(bar, QPoint(0, 0)).x() > bar->titleLabel()->mapTo(bar, QPoint(0, 0)).x());
        // The space between Done and the end of the bar must be under a quarter of it: in a bar
        // 700 wide, less than 175.
        QVERIFY(bar->width() - done->mapTo(bar, QPoint(done->width(), 0)).x() < bar->width() / 4);
        click(page->tree()->viewport(), page->tree()->cardRect("l4"));
        QCOMPARE(sheet.stack()->count(), 2);
        // A narrow page has no pane to fill, so a click pushes a preview and leaves no selection
        // or mark behind on the map.
        QVERIFY(!page->state().selectedID);
        QVERIFY(!page->tree()->treeModel()->isPreviewed("l4"));
        QCOMPARE(findIn<QLabel>(&sheet, "paths.title")->text(), QStringLiteral("The Lamp Tower"));
        auto* pushed = qobject_cast<PathPreviewPage*>(sheet.stack()->currentWidget());
        QVERIFY(pushed);
        // Inside navigation the ancestor line is a label.
        QVERIFY(findIn<QLabel>(pushed, "paths.preview.ancestor"));
        // Going back removes the pushed page rather than hiding it: the count returns to 1 and so
        // does the title.
        QTest::mouseClick(findIn<QPushButton>(&sheet, "paths.back"), Qt::LeftButton);
        QCOMPARE(sheet.stack()->count(), 1);
        QCOMPARE(findIn<QLabel>(&sheet, "paths.title")->text(), QStringLiteral("Paths"));
        // Keyboard activation pushes too.
        page->tree()->setFocusedNode(QStringLiteral("l1"));
        QTest::keyClick(page->tree(), Qt::Key_Return);
        QCOMPARE(sheet.stack()->count(), 2);
    }

    void widthThreshold_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // The two widths on either side of the limit; 850 itself already counts as wide.
        QTest::newRow("849") << 849 << false;
        QTest::newRow("850") << 850 << true;
    }

    void widthThreshold()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        StoreHarness h;
        serve(h, twoFamilies());
        Page p(h, width);
        QCOMPARE(p.page.isWide(), wide);
        QCOMPARE(p.page.layout()->contentsMargins().left(), wide ? 24 : 18);
        QCOMPARE(p.page.previewPane() != nullptr, wide);
        // Crosses the limit the other way on the living page, so the layout has to follow a resize
        // and not just the first width.
        p.page.resize(wide ? 849 : 850, 700);
        QCOMPARE(p.page.isWide(), !wide);
    }

    // ---- Scrolling ------------------------------------------------------------

    void scrolling_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("foldRoot");
        QTest::addColumn<bool>("raiseLocate");
        QTest::addColumn<bool>("centred");
        QTest::newRow("first show centres the focus") << "t30" << false << false << true;
        QTest::newRow("no target scrolls nothing") << QString() << false << false << false;
        QTest::newRow("a target not in the family") << "elsewhere" << false << false << false;
        QTest::newRow("locate centres at once") << "t25" << false << true << true;
        // foldRoot is looked at first and returns, so the raiseLocate column has no effect in this
        // row; that branch raises locate by itself.
        QTest::newRow("a target folded away scrolls nothing") << "t30" << true << true << false;
    }

    void scrolling()
    {
        QFETCH(QString, focus);
        QFETCH(bool, foldRoot);
        QFETCH(bool, raiseLocate);
        QFETCH(bool, centred);
        StoreHarness h;
        serve(h, tallFamily(60));
        // An empty focus in a row stands for no target at all, not for a path with an empty id.
        Page p(h, 1000, focus.isEmpty() ? std::nullopt : std::optional(focus));
        // The rows that must not scroll offer no event to wait for, so a short fixed time lets a
        // wrong scroll happen before the bar is read.
        QTest::qWait(50);
        QScrollBar* bar = p.tree()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        if (foldRoot) {
            // Back to the top, so that a scroll towards the folded path would move the bar off 0.
            bar->setValue(0);
            click(p.tree()->viewport(), p.tree()->foldRect("t0"));
            p.page.setFocusStoryID(QStringLiteral("t1")); // raises locate: t1 folded away
            QCOMPARE(bar->value(), 0);
            return;
        }
        if (raiseLocate) {
            // Undoes the centring of the first target, t25, so the position measured below comes
            // from the new one.
            bar->setValue(0);
            p.page.setFocusStoryID(QStringLiteral("t40"));
            // The check at the end must measure the new target and not the one in the row's data.
            focus = QStringLiteral("t40");
        }
        if (!centred) {
            QCOMPARE(bar->value(), 0);
            return;
        }
        const QRect row = p.tree()->visualRect(p.tree()->indexFor(focus));
        // One row height of slack for rounding. The targets sit well inside the 60 rows; one near
        // either end could not be centred, because the bar stops there.
        QVERIFY(qAbs(row.center().y() - p.tree()->viewport()->height() / 2) <= row.height());
    }

    // ---- The preview ----------------------------------------------------------

    void previewStates()
    {
        StoreHarness h;
        const auto [family, node] = previewedPath(h);

        // Unavailable: nothing sent, no loading, no open block.
        Domain::StoryPath gone = node;
        gone.available = false;
        gone.brokenLink = true;
        {
            // A block of its own, so this page is gone before the failing reply is lined up for
            // the next one.
            PathPreviewPage page({.store = &h.store(), .node = gone, .family = family});
            QVERIFY(testsupport::hostIdle(h.store(), &h.clock()));
            // Idle first, then count: a request sent late would otherwise be missed.
            QCOMPARE(h.host().count("GET", "/v1/stories/:id/path-preview"), 0);
            QVERIFY(!findIn<QWidget>(&page, "paths.preview.loading"));
            QVERIFY(!findIn<QWidget>(&page, "paths.open"));
            QVERIFY(findIn<QWidget>(&page, "paths.preview.unavailable"));
            QVERIFY(findIn<QWidget>(&page, "paths.preview.broken"));
        }

        // Loading, then failed with "Try again", then loaded.
        h.host().script("GET", "/v1/stories/:id/path-preview",
                        storyhost::Response::error(500, "x", "no"));
        // This page is not shown, so the checks ask whether a widget exists and not whether it is
        // visible. currentID equals the node's id, which makes this the open story and turns the
        // button's text into "Return to this path".
        PathPreviewPage page({.store = &h.store(),
                              .node = node,
                              .family = family,
                              .currentID = QStringLiteral("s1")});
        QVERIFY(findIn<QWidget>(&page, "paths.preview.loading"));
        QVERIFY(!findIn<QAbstractButton>(&page, "paths.open")->isEnabled());
        QTRY_VERIFY(findIn<QLabel>(&page, "paths.preview.error"));
        // A path that could not be read cannot be opened either; the button waits for a good
        // answer.
        QVERIFY(!findIn<QAbstractButton>(&page, "paths.open")->isEnabled());
        QTest::mouseClick(findIn<QAbstractButton>(&page, "paths.preview.retry"), Qt::LeftButton);
        QTRY_VERIFY(page.preview().has_value());
        QVERIFY(!findIn<QLabel>(&page, "paths.preview.error"));
        // The title from the host replaces the catalogue's "Old title".
        QCOMPARE(findIn<QLabel>(&page, "paths.preview.title")->text(), QStringLiteral("Real title"));
        QVERIFY(findIn<QAbstractButton>(&page, "paths.open")->isEnabled());
        QCOMPARE(findIn<QAbstractButton>(&page, "paths.open")->text(),
                 QStringLiteral("Return to this path"));
        QCOMPARE(findIn<Disclosure>(&page, "paths.preview.places")->isOpen(), false);
        QVERIFY(!findIn<Disclosure>(&page, "paths.preview.versions")->isOpen());
    }

    void previewTexts()
    {
        // These are plain functions from values to words, so no host or page is needed. 0 stands
        // for a story with no split.
        QCOMPARE(PathPreviewText::splitLabel(0), QStringLiteral("From the beginning"));
        QCOMPARE(PathPreviewText::splitLabel(12), QStringLiteral("Split after passage 12"));
        QCOMPARE(PathPreviewText::latestLabel(std::nullopt, false),
                 QStringLiteral("Before the first passage"));
        Domain::PathPassage passage;
        passage.sequence = 14;
        QCOMPARE(PathPreviewText::latestLabel(passage, false),
                 QStringLiteral("Latest passage · 14"));
        // The same passage as above; just the flag changes the words.
        QCOMPARE(PathPreviewText::latestLabel(passage, true), QStringLiteral("At the split · 14"));
        QCOMPARE(PathPreviewText::placesTitle(0), QStringLiteral("0 saved points"));
        QCOMPARE(PathPreviewText::placesTitle(1), QStringLiteral("1 saved point"));
        QCOMPARE(PathPreviewText::placesTitle(3), QStringLiteral("3 saved points"));
        // None at all gets a sentence of its own, unlike the saved points, which count from 0.
        QCOMPARE(PathPreviewText::takesTitle(0), QStringLiteral("No alternate takes yet"));
        QCOMPARE(PathPreviewText::takesTitle(1), QStringLiteral("Alternate takes in 1 passage"));
        QCOMPARE(PathPreviewText::takesTitle(4), QStringLiteral("Alternate takes in 4 passages"));
    }

    void atSplitAndTheSplitPoint_data()
    {
        QTest::addColumn<std::optional<QString>>("originVariant");
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<bool>("atSplit");
        // "VARIANT" is a marker, not an id: the real one is known once the test has seeded the
        // story, and is put in when the origin is built.
        QTest::newRow("equal version ids")
            << std::optional<QString>("VARIANT") << QString() << true;
        QTest::newRow("another version")
            << std::optional<QString>("other") << QStringLiteral("Split text") << false;
        // Without a version id there is nothing to compare, so the path does not count as being at
        // the split. The empty excerpt also leads to the sentence for lost text.
        QTest::newRow("no version id") << std::optional<QString>() << QString() << false;
    }

    void atSplitAndTheSplitPoint()
    {
        QFETCH(std::optional<QString>, originVariant);
        QFETCH(QString, excerpt);
        QFETCH(bool, atSplit);
        StoreHarness h;
        std::string variant;
        {
            auto guard = h.host().lock();
            // A reference into the host's state, so it is used while the lock is held and the id
            // is copied out.
            Json& story = storyhost::seedStory(h.host().state(), "child", 2, "Child");
            // The version chosen in the last passage, which is what the preview will report as the
            // latest.
            variant = story["turns"].back()["selectedVariantId"];
        }
        Domain::PathFamily family;
        Domain::StoryPath parent;
        parent.id = "parent";
        parent.title = "Parent";
        parent.available = true;
        Domain::StoryPath node;
        node.id = "child";
        node.parentID = QStringLiteral("parent");
        node.title = "Child";
        node.available = true;
        node.origin =
            Domain::StoryOrigin{.storyID = "parent",
                                .title = "Parent",
                                .turnID = {},
                                .variantID = originVariant == std::optional<QString>("VARIANT")
                                                 ? std::optional(QString::fromStdString(variant))
                                                 : originVariant,
                                .sequence = 2,
                                .excerpt = excerpt};
        // Both nodes are listed, so the parent that the child names can be found in the family.
        family.nodes = {parent, node};
        PathPreviewPage page(
            {.store = &h.store(), .node = node, .family = family, .selectAncestor = [](QString) {
             }});
        // The latest version comes with the preview, so until then the answer has to be no, even
        // in the row that will turn out to be at the split.
        QVERIFY(!page.atSplit());
        QVERIFY(
            findIn<QWidget>(&page, "paths.preview.split")); // before the preview: never at the split
        QTRY_VERIFY(page.preview().has_value());
        QCOMPARE(page.atSplit(), atSplit);
        // At the split the latest passage and the split point are the same text, so the separate
        // block goes.
        QCOMPARE(findIn<QWidget>(&page, "paths.preview.split") != nullptr, !atSplit);
        if (!atSplit)
            QCOMPARE(findIn<QLabel>(&page, "paths.preview.splitText")->text(),
                     excerpt.isEmpty()
                         ? QStringLiteral("The original split-point text is no longer available.")
                         : excerpt);
    }

    void placesAndTakes()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            Json& story = storyhost::seedStory(h.host().state(), "s1", 2, "S");
            // A second version in the second passage: one passage with alternates, so one entry in
            // versions.
            story["turns"][1]["variants"].push_back(storyhost::makeVariant("alt", "Another take."));
            // Saved with a turnCount of 0, before any passage, which is what gives the label
            // looked for below.
            h.host().state().savepoints["s1"] =
                Json::array({Json{{"id", "sp1"},
                                  {"label", "Before the bridge"},
                                  {"kind", "manual"},
                                  {"revision", 2},
                                  {"turnCount", 0},
                                  {"createdAt", storyhost::hostTimestamp()}}});
        }
        Domain::StoryPath node;
        node.id = "s1";
        node.title = "S";
        node.available = true;
        PathPreviewPage page({.store = &h.store(), .node = node, .family = {}});
        QTRY_VERIFY(page.preview().has_value());
        auto* places = findIn<Disclosure>(&page, "paths.preview.places");
        auto* takes = findIn<Disclosure>(&page, "paths.preview.versions");
        QCOMPARE(page.preview()->savedPlaces.size(), 1);
        QCOMPARE(page.preview()->versions.size(), 1);
        QVERIFY(findIn<QWidget>(places->content(), "paths.preview.place.sp1"));
        QVERIFY(places->content()->findChildren<QLabel*>().size() >= 2);
        bool before = false;
        // The label has no name to look up, so the labels are searched for its words.
        for (QLabel* label : places->content()->findChildren<QLabel*>())
            before = before || label->text() == QStringLiteral("Before the first passage");
        QVERIFY(before);
        // Counts by the start of the object name, as the rest of it varies by take; the dots are
        // escaped to match real dots.
        QCOMPARE(takes->content()
                     ->findChildren<QWidget*>(QRegularExpression("^paths\\.preview\\.take\\."))
                     .size(),
                 1);
    }

    // No saved points and no alternate takes: each list shows the kit's empty state with its own words.
    void emptyPlacesAndTakes()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            // One passage in a single version and no saved point, so both lists come back empty.
            storyhost::seedStory(h.host().state(), "s1", 1, "S");
        }
        Domain::StoryPath node;
        node.id = "s1";
        node.title = "S";
        node.available = true;
        PathPreviewPage page({.store = &h.store(), .node = node, .family = {}});
        QTRY_VERIFY(page.preview().has_value());
        auto* places = findIn<Disclosure>(&page, "paths.preview.places");
        auto* takes = findIn<Disclosure>(&page, "paths.preview.versions");
        QCOMPARE(findIn<EmptyState>(places->content(), "paths.preview.places.empty")->title(),
                 QStringLiteral("No saved points yet."));
        QCOMPARE(findIn<EmptyState>(takes->content(), "paths.preview.versions.empty")->title(),
                 QStringLiteral("Another version of a passage doesn’t make a new path."));
    }

    void aSwitchedNodeNeverGetsTheOldAnswer()
    {
        StoreHarness h;
        serve(h, twoFamilies());
        {
            auto guard = h.host().lock();
            // Both paths need a story on the host: l0 is previewed by the page on its own, l4
            // after the click.
            storyhost::seedStory(h.host().state(), "l0", 1, "Zero");
            storyhost::seedStory(h.host().state(), "l4", 1, "Four");
        }
        // Catches the first preview request, which is the one for l0; the one for l4 passes by it.
        auto held = h.host().hold("GET", "/v1/stories/:id/path-preview");
        Page p(h, 1000);
        QTRY_COMPARE(held->arrived(), 1);
        click(p.tree()->viewport(), p.tree()->cardRect("l4"));
        // The newer answer is already in place before the older one is let go, which is the order
        // that could overwrite it.
        QTRY_VERIFY(p.page.previewPane() && p.page.previewPane()->preview().has_value());
        held->release();
        // Lets the late answer for l0 arrive and be dealt with, so the checks below would see it
        // if it were used.
        QVERIFY(testsupport::hostIdle(h.store()));
        QCOMPARE(p.page.previewPane()->node().id, QStringLiteral("l4"));
        // "Four" is the title on the host; the catalogue calls this path "The Lamp Tower". So the
        // text comes from the right answer, not from the map or from l0.
        QCOMPARE(p.page.previewPane()->preview()->path.title, QStringLiteral("Four"));
    }

    void anIdWithSeparatorsIsOneSegment()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            // Unless escaped in the request, the slash would split this id into two path segments
            // and the question mark would start a query, and the host would not find the story.
            storyhost::seedStory(h.host().state(), "a/b?c", 1, "Odd");
        }
        Domain::StoryPath node;
        node.id = "a/b?c";
        node.title = "Odd";
        node.available = true;
        PathPreviewPage page({.store = &h.store(), .node = node, .family = {}});
        QTRY_VERIFY(page.preview().has_value());
        QCOMPARE(page.preview()->path.title, QStringLiteral("Odd"));
    }

    void theOpenButtonHandsTheIDOn()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 1, "S");
        }
        Domain::StoryPath node;
        node.id = "s1";
        node.title = "S";
        node.available = true;
        // Declared before the page, whose callback writes to it.
        QStringList opened;
        PathPreviewPage page(
            {.store = &h.store(), .node = node, .family = {}, .openPath = [&opened](QString id) {
                 opened << id;
             }});
        QTRY_VERIFY(page.preview().has_value());
        // No currentID is given here, so the button offers to open the path and not to return to
        // it.
        QCOMPARE(findIn<QAbstractButton>(&page, "paths.open")->text(),
                 QStringLiteral("Open this path"));
        QTest::mouseClick(findIn<QAbstractButton>(&page, "paths.open"), Qt::LeftButton);
        // The whole list is compared: one call for one click, with the id unchanged.
        QCOMPARE(opened, QStringList{"s1"});
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestStoryPaths)
#include "tst_storypaths.moc"
