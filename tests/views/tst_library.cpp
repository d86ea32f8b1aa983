/*
 * Checks the library sidebar, from the plain functions that filter and word its rows up to a shown
 * view whose clicks, keys and file choices end as requests counted at a test host. A slot named
 * with _data fills the table for the test it is named after, which Qt Test runs once per row. The
 * widget tests build a StoreHarness, seed the host under its lock, then make a Sidebar, which
 * shows the view and may probe the connection first. Stories seeded after that need a
 * refreshLibrary to appear. Replies come through the event loop, so results are awaited with QTRY
 * macros or Pending.
 */
#include "appearance.h"
#include "contrast.h"
#include "windowtesting.h"
#include "readerhome.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "faults.h"
#include "glyphbutton.h"
#include "laterrequest.h"
#include "hoststate.h"
#include "jsonsettings.h"
#include "library/emptyshelf.h"
#include "library/librarymodel.h"
#include "library/libraryrowdelegate.h"
#include "library/libraryview.h"
#include "library/relativetext.h"
#include "library/stocktoggle.h"
#include "notice.h"
#include "paintlog.h"
#include "pendingtask.h"
#include "reading/filesaver.h"
#include "root/libraryselection.h"
#include "storeharness.h"
#include "theme.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using testsupport::Pending;
using testsupport::StoreHarness;
using Summaries = QList<HostAPI::StorySummary>;
using storyhost::Json;

// Lets rowTexts carry a whole summary through addColumn and QFETCH. The macro has to stand at
// global scope, before the first use of the type as a metatype.
Q_DECLARE_METATYPE(HostAPI::StorySummary)

namespace {

// Takes its strings by value and moves them in, so a table row can pass literals. Fields without a
// parameter keep the struct's defaults; rowTexts sets updatedAt itself because its expected words
// depend on it.
HostAPI::StorySummary summary(QString id, QString title, QString premise = {}, QString excerpt = {},
                              qint64 turns = 0)
{
    HostAPI::StorySummary s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.premise = std::move(premise);
    s.lastExcerpt = std::move(excerpt);
    s.turnCount = turns;
    return s;
}

// Reduces a result to its ids, so that one comparison checks both which stories were kept and
// their order, and a failure prints short strings.
QStringList ids(const Summaries& list)
{
    QStringList out;
    for (const auto& s : list)
        out << s.id;
    return out;
}

// Puts a story in the host with exactly these listed fields.
void seedListed(storyhost::StoryHost& host, const std::string& id, Json fields)
{
    // Held until the function returns, so a reader of the state that takes the same lock cannot
    // find the story without its listed fields.
    auto guard = host.lock();
    storyhost::seedStory(host.state(), id, 1, "Seeded");
    host.state().listedFields[id] = std::move(fields);
}

// A sidebar on the harness's store, with a chooser the test answers.
struct Sidebar {
    // With `realDialog`, the sidebar asks through its own file dialog.
    explicit Sidebar(StoreHarness& h, bool probe = true, bool realDialog = false) : harness(h)
    {
        // Waits here for the probe to end, so a default Sidebar starts with the connection already
        // answered. The outcome is not checked; a test that depends on it asserts isReady. With
        // probe false nothing is awaited and the connection stays idle until the test probes.
        if (probe) {
            Pending<bool> probing(h.store().probe({.announced = true, .catchUp = true}));
            probing.waitUntilDone();
        }
        // Stays an empty function for a real dialog, which is how the view is told to ask by
        // itself.
        LibraryView::FileChooser chooser;
        if (!realDialog) {
            // Reads `chosen` when the view asks, not when it is built, so a test may set the
            // answer right up to the click. It captures this, so the Sidebar must stay at one
            // address while the view lives.
            chooser = [this](QWidget*) -> QCoro::Task<QString> {
                ++choices;
                co_return chosen;
            };
        }
        view = std::make_unique<LibraryView>(LibraryView::Args{.store = &h.store(),
                                                               .selection = &selection,
                                                               .appearance = nullptr,
                                                               .clock = &h.clock(),
                                                               .chooseFile = std::move(chooser)});
        // Watches the model for the rest of the test and fails it when a change breaks the item
        // model rules, for instance rows inserted without the matching signals.
        tester = std::make_unique<QAbstractItemModelTester>(view->model());
        // A known size before the first show keeps row positions and layout the same from run to
        // run.
        view->resize(320, 700);
        view->show();
    }

    // Gives null when there is no such control, which tests use to assert absence. A caller that
    // dereferences the result at once must know that the control is there.
    template <class T>
    T* find(const QString& name) const
    {
        return testsupport::control<T>(view.get(), name);
    }

    // Finds a row by its identifier string, so "s2" is looked up as "library.story.s2". An id with
    // no row gives an invalid index, also while a search hides that story.
    QModelIndex indexOf(const QString& id) const
    {
        auto* model = view->model();
        const auto found = model->match(model->index(0, 0), LibraryModel::IdentifierRole,
                                        QStringLiteral("library.story.") + id, 1, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    // A QVERIFY that fails here returns from this helper alone: the test is marked failed but its
    // next lines still run.
    void clickRow(const QString& id) const
    {
        const QModelIndex index = indexOf(id);
        QVERIFY(index.isValid());
        // The viewport, not the list, receives mouse events, and visualRect is in the viewport's
        // coordinates. The row must be scrolled into view for the click to land on it.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, view->list()->visualRect(index).center());
    }

    // Looked up afresh on each call, so it turns null once a dismissed box has been deleted.
    QMessageBox* alert() const { return view->findChild<QMessageBox*>("library.importError"); }

    // Must outlive the sidebar, whose view holds pointers to its store and clock. The tests
    // declare the harness first, so it is destroyed last.
    StoreHarness& harness;
    // Shared with the view by pointer: clicks and keys write it, and a test sets it to play the
    // part of the root.
    LibrarySelection selection;
    QString chosen;
    // Counts how often the view asked for a file, so a test can tell a cancelled choice from a
    // question that was not put.
    int choices = 0;
    // Members are destroyed in reverse order: the tester goes before the model it watches, and the
    // view before the selection and the chooser's answer it refers to. Keep this order when adding
    // fields.
    std::unique_ptr<LibraryView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Holds no data of its own. A test that needs a store makes its own harness, so seeded stories and
// request counts start afresh and tests do not lean on each other's order.
class TestLibrary : public QObject {
    Q_OBJECT

private slots:
    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{"a", "b", "c", "d", "e"};
        // Spaces and line breaks are trimmed away, which leaves the empty query and so the whole
        // library.
        QTest::newRow("spaces only") << "  \n " << QStringList{"a", "b", "c", "d", "e"};
        // Both "The Lantern Road" and "Café lantern" match once the query is trimmed and case is
        // ignored.
        QTest::newRow("trimmed, any case") << "  LANTERN " << QStringList{"a", "c"};
        QTest::newRow("premise") << "harbour" << QStringList{"b"};
        QTest::newRow("excerpt only") << "owl" << QStringList{"d"};
        QTest::newRow("id is not searched") << "zz-id" << QStringList{};
        // The library holds "Café lantern", so an empty result shows that accents are not folded
        // away.
        QTest::newRow("accents distinct") << "cafe" << QStringList{};
        QTest::newRow("accented") << "CAFÉ" << QStringList{"c"};
        // Matches the first three letters of the premise "οδος". The query stops before the last
        // letter, so the row says nothing about how a final sigma compares.
        QTest::newRow("letters beyond ASCII") << "ΟΔΟ" << QStringList{"d"};
        // What the row shows: its title "Untitled", its blurb without the marks.
        QTest::newRow("untitled as shown") << "untitled" << QStringList{"e"};
        // The stored excerpt reads "A *bright* shore.", where an asterisk parts the two words. The
        // match is found only if the marks are taken out before searching.
        QTest::newRow("emphasis as shown") << "bright shore" << QStringList{"e"};
        QTest::newRow("the marks are not shown") << "*bright*" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Story e has no title, premise or count; its excerpt with marks is its whole content. It
        // serves the untitled and emphasis rows of the table.
        const Summaries library{summary("a", "The Lantern Road"), summary("b", "Salt", "A drowned harbour"),
                                summary("c", "Café lantern"), summary("d", "Night", "οδος", "An owl calls."),
                                summary("e", "", "", "A *bright* shore.")};
        // Calls the static filter directly, so neither a store nor an event loop is involved.
        QCOMPARE(ids(LibraryModel::filtered(library, query)), expected);
    }

    void headers_data()
    {
        QTest::addColumn<int>("libraryCount");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("empty");
        QTest::newRow("one story") << 1 << "" << 1 << "1 story" << "Library";
        // Zero takes the plural; one is the singular case, in the row above.
        QTest::newRow("none") << 0 << "" << 0 << "0 stories" << "Library";
        QTest::newRow("two") << 2 << "" << 2 << "2 stories" << "Library";
        // With a query the header counts the matches, 3, and not the library's 5.
        QTest::newRow("searching") << 5 << "x" << 3 << "3 found" << "Nothing found";
        // The header looks at the query as typed, while the filter trims it. Two spaces therefore
        // keep the four rows but still word the header as a search: "4 found".
        QTest::newRow("spaces only") << 4 << "  " << 4 << "4 found" << "Nothing found";
    }
    void headers()
    {
        QFETCH(int, libraryCount);
        QFETCH(QString, query);
        QFETCH(int, found);
        QFETCH(QString, rows);
        QFETCH(QString, empty);
        QCOMPARE(LibraryModel::rowsHeader(libraryCount, query, found), rows);
        QCOMPARE(LibraryModel::emptyHeader(query), empty);
    }

    void rowTexts_data()
    {
        QTest::addColumn<HostAPI::StorySummary>("story");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("blurb");
        QTest::addColumn<QString>("count");
        // The excerpt "e" wins over the premise "p" when both have text. The row also covers the
        // plural for zero passages.
        QTest::newRow("empty title") << summary("1", "", "p", "e", 0) << "Untitled" << "e" << "0 passages";
        // Just an empty title becomes "Untitled". A title of spaces is passed through untrimmed,
        // unlike the blurb.
        QTest::newRow("spaces-only title kept") << summary("2", "   ", "", "", 1) << "   " << "" << "1 passage";
        QTest::newRow("two passages") << summary("3", "T", "", " x ", 2) << "T" << "x" << "2 passages";
        // An excerpt that is blank after trimming counts as missing, so the premise is used,
        // itself trimmed to "A premise".
        QTest::newRow("blank excerpt falls back") << summary("4", "T", "  A premise \n", " \n ", 3) << "T"
                                                  << "A premise" << "3 passages";
        // Single and double asterisks both go, and the spaces at either end are trimmed.
        QTest::newRow("emphasis marks styled away")
            << summary("5", "T", "", " The *bright* lamp, **twice**. ", 2) << "T" << "The bright lamp, twice."
            << "2 passages";
    }
    void rowTexts()
    {
        QFETCH(HostAPI::StorySummary, story);
        QFETCH(QString, title);
        QFETCH(QString, blurb);
        QFETCH(QString, count);
        // A fixed instant at midnight UTC. Going back 120 seconds lands on the day before, yet the
        // text must say "2 minutes ago": elapsed time decides, not the calendar day.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'497'600'000, Qt::UTC);
        story.updatedAt = now.addSecs(-120);
        // The C locale is passed in, so the expected words do not depend on the machine's
        // language.
        const auto t = LibraryRowDelegate::texts(story, now, QLocale::c());
        QCOMPARE(t.title, title);
        QCOMPARE(t.blurb, blurb);
        QCOMPARE(t.count, count);
        QCOMPARE(t.updated, QString("2 minutes ago"));
        // What a screen reader is given, in one string: for the third table row "T. 2 passages.
        // Updated 2 minutes ago."
        QCOMPARE(t.accessible, title + ". " + count + ". Updated 2 minutes ago.");
    }

    void relative_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(20) << "now";
        QTest::newRow("minute") << qint64(60) << "1 minute ago";
        // 150 seconds is two and a half minutes and must read as 2, not be rounded up to 3.
        QTest::newRow("minutes") << qint64(150) << "2 minutes ago";
        // Seen from midnight, three hours ago is already the previous date. It still reads in
        // hours, so "yesterday" waits for more elapsed time, as the 30 hours below.
        QTest::newRow("hours") << qint64(3 * 3600) << "3 hours ago";
        QTest::newRow("yesterday") << qint64(30 * 3600) << "yesterday";
        QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
        QTest::newRow("last week") << qint64(8 * 86400) << "last week";
        // 15 days is two full weeks and a day over; the remainder is dropped.
        QTest::newRow("weeks") << qint64(15 * 86400) << "2 weeks ago";
        QTest::newRow("last month") << qint64(40 * 86400) << "last month";
        QTest::newRow("years") << qint64(800 * 86400) << "2 years ago";
        // Negative values lie ahead: the test subtracts `ago`, so -3 days becomes now plus three
        // days.
        QTest::newRow("in 3 days") << qint64(-3 * 86400) << "in 3 days";
        QTest::newRow("tomorrow") << qint64(-86400) << "tomorrow";
    }
    void relative()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'497'600'000, Qt::UTC);
        QCOMPARE(relativeText(now.addSecs(-ago), now, QLocale::c()), text);
    }

    void stockToggle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("chooses");
        // The button describes where a click leads, not what is showing: a dark theme offers the
        // sun and "LIGHT". The enumerator travels as an int, so the column needs no metatype of
        // its own.
        QTest::newRow("dark") << true << "sun.max" << "LIGHT" << "Switch to light theme" << int(Appearance::Stock::light);
        QTest::newRow("light") << false << "moon" << "DARK" << "Switch to dark theme" << int(Appearance::Stock::dark);
    }
    void stockToggle()
    {
        QFETCH(bool, dark);
        QFETCH(QString, symbol);
        QFETCH(QString, word);
        QFETCH(QString, spoken);
        QFETCH(int, chooses);
        // First the plain lookup by `dark`, then a real button below that has to agree with it.
        const auto look = StockToggle::look(dark);
        QCOMPARE(look.symbol, symbol);
        QCOMPARE(look.word, word);
        QCOMPARE(look.spoken, spoken);
        QCOMPARE(int(look.chooses), chooses);

        QTemporaryDir dir;
        // The settings file lies in a temporary directory, so the run leaves the user's own
        // settings alone.
        QSettings settings(dir.filePath("a.json"), JsonSettings::format());
        Appearance appearance(settings);
        appearance.driveTheme();
        // Set before the toggle exists, so the toggle has to read the standing theme as it is
        // built and cannot count on a later change signal.
        appearance.use(dark ? Appearance::Stock::dark : Appearance::Stock::light);
        StockToggle toggle(appearance);
        toggle.show();
        QCOMPARE(toggle.text(), word);
        QCOMPARE(toggle.accessibleName(), spoken);
        QCOMPARE(toggle.toolTip(), spoken);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(int(appearance.stock()), chooses);
        // The button must follow the change it caused: after a click from dark, the theme is light
        // and the button now offers "DARK".
        QCOMPARE(toggle.text(), StockToggle::look(!dark).word);
    }

    void listByConnection()
    {
        // Not probed, nothing loaded: no rows, no welcome, no notice.
        StoreHarness h;
        // The view asks for the stories by itself even though no probe has run; the count below
        // sees that one request.
        Sidebar s(h, false);
        QTRY_COMPARE(h.host().count("GET", "/v1/stories"), 1);
        // The host counts a request on arrival, before the store has dealt with the reply. Waiting
        // for the busy mark to clear makes sure the absences below are judged after the load.
        QTRY_VERIFY(!h.store().isBusy(Store::Busy::library));
        QCOMPARE(h.store().connection().state(), Store::Connection::State::idle);
        QVERIFY(!s.view->list()->isVisible());
        QVERIFY(!s.view->emptyShelf()->isVisible());
        QVERIFY(!s.find<Notice>("library.unreachable"));

        // Unreachable: only the notice, then the notice above the rows.
        h.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 100);
        Pending<bool> probing(h.store().probe({.announced = true}));
        // Each turn moves the harness clock on by 1000 and handles real events for up to 20 ms, so
        // waits timed on that clock and replies from the host can both go forward until the probe
        // ends.
        while (!probing.isDone()) {
            h.clock().advance(1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCOMPARE(h.store().connection().state(), Store::Connection::State::unreachable);
        // This pointer is used again after the refresh, so the same notice widget has to survive
        // the rows' arrival.
        auto* notice = s.find<Notice>("library.unreachable");
        QVERIFY(notice && notice->isVisible());
        QVERIFY(!s.view->list()->isVisible());
        QVERIFY(!s.view->emptyShelf()->isVisible());
        QCOMPARE(notice->actionButton()->text(), QString("Try again"));
        {
            // The inner block drops the lock before the refresh is awaited. Kept across the wait,
            // it could stop the host from answering.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 2, "One");
        }
        Pending<void> refreshing(h.store().refreshLibrary());
        QVERIFY(refreshing.waitUntilDone());
        QVERIFY(s.view->list()->isVisible());
        QVERIFY(notice->isVisible());
        // Both positions are mapped into the view, since y values from different parents cannot be
        // compared. The smaller y is the higher one.
        QVERIFY(notice->mapTo(s.view.get(), QPoint()).y() < s.view->list()->mapTo(s.view.get(), QPoint()).y());
        // Rows stay on show while the host is unreachable, but both ways to a new story and the
        // import are disabled.
        QVERIFY(!s.find<EmberButton>("library.newStoryBar")->isEnabled());
        QVERIFY(!s.find<GlyphButton>("library.newStory")->isEnabled());
        QVERIFY(!s.find<GlyphButton>("library.importTransfer")->isEnabled());
    }

    void readyAndEmptyShowsTheWelcome()
    {
        StoreHarness h;
        Sidebar s(h);
        QVERIFY(h.store().connection().isReady());
        QVERIFY(s.view->emptyShelf()->isVisible());
        QCOMPARE(s.view->emptyShelf()->shownFace(), EmptyShelf::Face::welcome);
        // The cards are made from themes the host sends in a reply of its own, so they may come
        // after the welcome is already visible.
        QTRY_VERIFY(s.find<QWidget>("library.starter.coastal"));
        QVERIFY(s.find<EmberButton>("library.newStoryBar")->isEnabled());
        QVERIFY(s.find<GlyphButton>("library.newStory")->isEnabled());
        QTest::mouseClick(s.find<EmberButton>("library.newStoryBar"), Qt::LeftButton);
        QVERIFY(h.store().isCreatingStory());

        // Searching an empty library: the no-match face, the query shown plainly.
        s.find<SearchField>("library.search")->setText("  <b>owl</b> ");
        // An empty library with a search shows the no-match face and not the welcome: the query
        // decides first.
        QCOMPARE(s.view->emptyShelf()->shownFace(), EmptyShelf::Face::noMatch);
        // The empty state draws its words itself, never as markup.
        auto* noMatch = s.view->emptyShelf()->findChild<EmptyState*>(QStringLiteral("library.noMatch"));
        QVERIFY(noMatch && noMatch->isVisible());
        // The query is trimmed for display, but its tags are kept as typed characters.
        QCOMPARE(noMatch->title(), QString("No story matches “<b>owl</b>”."));
        QCOMPARE(noMatch->detail(), QString("Try fewer words."));
        // Hidden labels are exempt, so this covers the face now on show.
        for (QLabel* label : s.view->emptyShelf()->findChildren<QLabel*>())
            QVERIFY(!label->isVisible() || label->textFormat() == Qt::PlainText);
        // Blank text counts as no search here, so the welcome comes back.
        s.find<SearchField>("library.search")->setText("   ");
        QCOMPARE(s.view->emptyShelf()->shownFace(), EmptyShelf::Face::welcome);
    }

    void rowsSelectionAndSearch()
    {
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}, {"turnCount", 1}});
        seedListed(h.host(), "s2", Json{{"title", "<i>Salt</i>"}, {"premise", "A harbour"}, {"lastExcerpt", ""}});
        Sidebar s(h);
        QTRY_COMPARE(s.view->model()->rowCount(), 2);
        // The tags come out of the model as they were stored; it neither strips nor escapes them.
        QCOMPARE(s.view->model()->index(1).data().toString(), QString("<i>Salt</i>"));

        s.clickRow("s2");
        QCOMPARE(s.selection.id(), std::optional<QString>("s2"));
        // The root sets the selection: the list follows (its current row
        // too, only while it has the keyboard focus).
        const auto chosenRow = [&s] {
            // Gives the id of the one selected row, or a marker that matches no id when the
            // selection is not exactly one row or the current index breaks the focus rule. The
            // comparison then fails with readable text.
            const QModelIndexList chosen = s.view->list()->selectionModel()->selectedIndexes();
            const QModelIndex current = s.view->list()->currentIndex();
            if (chosen.size() != 1 || current != (s.view->list()->hasFocus() ? chosen.first() : QModelIndex()))
                return QStringLiteral("(no one row)");
            return chosen.first().data(LibraryModel::IdRole).toString();
        };
        s.selection.set(QStringLiteral("s1"));
        QCOMPARE(chosenRow(), QString("s1"));
        // After a library change the chosen row follows the selection by id.
        seedListed(h.host(), "s0", Json{{"title", "Aardvark"}});
        // Brings in the third story, which may move the others to new row numbers. A choice kept
        // by row number could then point at the wrong story.
        Pending<void> refreshing(h.store().refreshLibrary());
        QVERIFY(refreshing.waitUntilDone());
        QCOMPARE(s.view->model()->rowCount(), 3);
        QCOMPARE(chosenRow(), QString("s1"));

        // Leaves just s2, whose premise is "A harbour", and so hides the chosen s1.
        s.find<SearchField>("library.search")->setText(" harbour ");
        QCOMPARE(s.view->model()->rowCount(), 1);
        // Two outcomes are allowed, a cleared choice or s1 kept. What must not happen is that the
        // choice jumps to s2 because it is the one row left.
        QVERIFY(!s.selection.id() || s.selection.id() == std::optional<QString>("s1"));

        // F5 reads the library again.
        const int reads = h.host().count("GET", "/v1/stories");
        // Keyboard focus takes effect only in an active window, so activation is awaited before
        // setFocus.
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        s.view->list()->setFocus();
        QTest::keyClick(s.view->list(), Qt::Key_F5);
        QTRY_COMPARE(h.host().count("GET", "/v1/stories"), reads + 1);
    }

    // The first rows are drawn once: the list lays them out as it comes out
    // from under the loading page, and the same rows told again (the load's
    // end and the rows come as two changes) do not reset the list, which
    // left its layout to its next paint, and that paint asked for the whole
    // list again in a frame of its own.
    void theFirstRowsAreDrawnOnce()
    {
        StoreHarness h;
        for (int i = 0; i < 24; ++i)
            seedListed(h.host(), "s" + std::to_string(i), Json{{"title", "The Lantern Road"}});
        // Without a probe the constructor does not wait for a reply, so the spy and the paint log
        // are in place before the rows arrive.
        Sidebar s(h, false);
        QSignalSpy resets(s.view->model(), &QAbstractItemModel::modelReset);
        testsupport::PaintLog log(s.view->list()->viewport());
        QTRY_COMPARE(s.view->model()->rowCount(), 24);
        // The model can have its rows before the list has drawn them. The first paint is awaited,
        // then the log is cleared to measure what still follows.
        QVERIFY(QTest::qWaitFor([&log] { return log.paints > 0; }));
        log.clear();
        QVERIFY(log.paintsPending());
        // The painted area has to be exactly the log's marker. A repaint of the list still waiting
        // would add its own area to it.
        QCOMPARE(log.painted, QRegion(log.marker()));
        // One reset brings the 24 rows in; the news that the load has ended must not cause a
        // second.
        QCOMPARE(resets.count(), 1);
    }

    // A row's chevron reads as a control on the page: its darkest (in dark,
    // lightest) drawn pixel stands at 3:1 or more against the row's ground,
    // measured on what is painted, in both schemes.
    void theRowChevronReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void theRowChevronReads()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        // The theme is one object for the whole process. The guard puts dark back even when a
        // failing check returns early, so later tests are not run in light.
        const auto back = qScopeGuard([] { Theme::instance().setPreferredDark(true); });
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}, {"turnCount", 1}});
        Sidebar s(h);
        QTRY_COMPARE(s.view->model()->rowCount(), 1);
        QListView* list = s.view->list();
        const QRect row = list->visualRect(s.indexOf(QStringLiteral("s1")));
        QVERIFY(row.isValid());
        // The picture holds just this row. The ground is sampled 3 pixels in from its right edge,
        // while the scan below stops 5 pixels in, so the reference pixel is not among those
        // measured.
        const QImage drawn = list->viewport()->grab(row).toImage();
        // The chevron lies in the row's trailing 29 pixels, clear of its text.
        const QColor ground = drawn.pixelColor(drawn.width() - 3, drawn.height() / 2);
        // 1 is the lowest contrast ratio there is, that of a colour against itself.
        double best = 1;
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = drawn.width() - 29; x < drawn.width() - 4; ++x) {
                const double ratio = Contrast::ratio(drawn.pixelColor(x, y), ground);
                best = qMax(best, ratio);
                // The same threshold serves for the best pixel and for the count, so edge pixels
                // softened by antialiasing are not counted as ink.
                if (ratio >= Contrast::nonText)
                    ++inked;
            }
        QVERIFY2(best >= Contrast::nonText, qPrintable(QString::number(best)));
        // A mark, not one stray pixel: the stroke's pixels at full strength.
        QVERIFY2(inked >= 8, qPrintable(QString::number(inked)));
    }

    // A library whose rows come after the column is made (as at launch)
    // never builds the empty shelf it does not show; a search that matches
    // nothing builds it, with that search's face.
    void rowsBuildNoShelfUntilNothingMatches()
    {
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}});
        // Unprobed, so the rows come while the connection is still idle; the probe further down
        // then checks that becoming ready builds no shelf either.
        Sidebar s(h, false);
        QTRY_COMPARE(s.view->model()->rowCount(), 1);
        QVERIFY(s.view->list()->isVisible());
        // findChild looks without creating anything, so the check itself cannot bring a shelf into
        // being.
        QVERIFY(!s.view->findChild<EmptyShelf*>());
        Pending<bool> probing(h.store().probe({.announced = true}));
        QVERIFY(probing.waitUntilDone());
        QVERIFY(h.store().connection().isReady());
        QVERIFY(!s.view->findChild<EmptyShelf*>());

        s.find<SearchField>("library.search")->setText(QStringLiteral("harbour"));
        // Checked without waiting: the filter, the new shelf and its face must be ready when
        // setText returns.
        QCOMPARE(s.view->model()->rowCount(), 0);
        auto* shelf = s.view->findChild<EmptyShelf*>();
        QVERIFY(shelf && shelf->isVisible());
        QCOMPARE(shelf->shownFace(), EmptyShelf::Face::noMatch);
        auto* noMatch = shelf->findChild<EmptyState*>(QStringLiteral("library.noMatch"));
        QVERIFY(noMatch && noMatch->isVisible());
        QCOMPARE(noMatch->title(), QString("No story matches “harbour”."));
        // The button for one's own idea belongs to the welcome. It exists in the shelf but has to
        // be hidden while the no-match face shows.
        QVERIFY(!shelf->findChild<QWidget*>(QStringLiteral("library.ownIdea"))->isVisible());
    }

    // The pane the empty shelf scrolls in is made with the shelf: a launch
    // whose library has rows builds no scroll area beside its list.
    void rowsBuildNoShelfPaneUntilNothingMatches()
    {
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}});
        Sidebar s(h, false);
        QTRY_COMPARE(s.view->model()->rowCount(), 1);
        QVERIFY(s.view->list()->isVisible());
        Pending<bool> probing(h.store().probe({.announced = true}));
        QVERIFY(probing.waitUntilDone());
        QVERIFY(h.store().connection().isReady());
        // QListView derives from QAbstractScrollArea and not from QScrollArea, so the list itself
        // is not found here.
        QVERIFY(s.view->findChildren<QScrollArea*>().isEmpty());

        s.find<SearchField>("library.search")->setText(QStringLiteral("harbour"));
        const QList<QScrollArea*> panes = s.view->findChildren<QScrollArea*>();
        QCOMPARE(panes.size(), 1);
        QVERIFY(panes.first()->isVisible());
        // Ties the one pane to the shelf: the shelf lies inside the widget that pane scrolls, so
        // this is not some other scroll area.
        QVERIFY(panes.first()->widget()->isAncestorOf(s.view->emptyShelf()));
        QVERIFY(!s.view->list()->isVisible());
    }

    // Tabbing into the list chooses nothing; the keys then choose from the first row.
    void focusAloneChoosesNothing()
    {
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}});
        seedListed(h.host(), "s2", Json{{"title", "Salt"}});
        Sidebar s(h);
        QTRY_COMPARE(s.view->model()->rowCount(), 2);
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QListView* list = s.view->list();
        QCOMPARE(list->accessibleName(), QStringLiteral("Stories"));
        // Asks the model which story stands at a row, so the test does not assume the host's
        // order. The optional matches the selection's type, where no choice differs from an empty
        // id.
        const auto idAt = [&](int row) {
            return std::optional<QString>(s.view->model()->index(row).data(LibraryModel::IdRole).toString());
        };

        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());
        // Lets reactions to the focus that were posted for later run first, so a late choice would
        // be seen by the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!s.selection.id());
        QVERIFY(!list->selectionModel()->hasSelection());
        // With no row chosen, Down must take row 0 and not step past it to row 1.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(s.selection.id(), idAt(0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(s.selection.id(), idAt(1));

        // Leaving and coming back keeps the choice; nothing else is chosen.
        s.find<SearchField>("library.search")->setFocus(Qt::BacktabFocusReason);
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(s.selection.id(), idAt(1));

        // With nothing chosen, Space chooses the row the keys stand on.
        s.selection.set(std::nullopt);
        // Clearing the shared selection must clear the list's own selection too, before any key is
        // pressed.
        QVERIFY(!list->selectionModel()->hasSelection());
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(s.selection.id(), idAt(0));
        // Up has already chosen row 0, so here Space must leave that choice standing and not
        // toggle it off.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(s.selection.id(), idAt(0));
    }

    // Tab goes down the column: the header's buttons, the search, the
    // unreachable notice's "Try again" when it shows, the list, the footer.
    void tabGoesDownTheColumn()
    {
        StoreHarness h;
        Sidebar s(h, false);
        h.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 100);
        Pending<bool> probing(h.store().probe({.announced = true}));
        // The probe can end only as the harness clock moves, so the loop steps it and handles
        // events in turn, as in listByConnection.
        while (!probing.isDone()) {
            h.clock().advance(1000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QVERIFY(s.find<QWidget>("library.unreachable"));
        // Seeded after the failed probe: the list takes part in the tab order only while it has a
        // row to show.
        seedListed(h.host(), "s1", Json{{"title", "The Lantern Road"}});
        Pending<void> refreshing(h.store().refreshLibrary());
        QVERIFY(refreshing.waitUntilDone());
        QVERIFY(s.view->list()->isVisible());
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QCoreApplication::processEvents();
        s.find<QWidget>("library.search")->setFocus(Qt::TabFocusReason);
        QStringList order;
        // The limit ends the walk if the footer is not reached. The focus chain is a ring, so Tab
        // alone would go round for good.
        for (int i = 0; i < 30; ++i) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now);
            QString name = now->objectName();
            // A focused widget without a name is recorded under its nearest named parent. A
            // nameless button inside the notice thus counts as "library.unreachable".
            for (QWidget* w = now; name.isEmpty() && w; w = w->parentWidget())
                name = w->objectName();
            order << name;
            if (name == QLatin1String("library.account"))
                break;
            QTest::keyClick(now, Qt::Key_Tab);
        }
        const QStringList expected{"library.search", "library.unreachable", "library.list", "library.paths",
                                   "library.account"};
        // indexOf gives -1 for a missing name, and `at` starts at -1, so the strict comparison
        // catches a missing stop as well as one out of order. Other stops may lie between the
        // expected ones.
        qsizetype at = -1;
        for (const QString& name : expected) {
            const qsizetype found = order.indexOf(name);
            QVERIFY2(found > at, qPrintable(name + QStringLiteral(" in ") + order.join(QLatin1Char(' '))));
            at = found;
        }
    }

    // Searching finds an untitled story by what its row shows, and the row
    // draws its blurb with the emphasis styled, not with asterisks.
    void untitledRowsAreFoundAndBlurbsAreStyled()
    {
        StoreHarness h;
        seedListed(h.host(), "s1", Json{{"title", ""}, {"lastExcerpt", "The *bright* lamp."}});
        seedListed(h.host(), "s2", Json{{"title", "Plain"}, {"lastExcerpt", "The bright lamp."}});
        Sidebar s(h);
        QTRY_COMPARE(s.view->model()->rowCount(), 2);
        // Grabs just what the list painted for that row, so two rows can be compared as pictures.
        const auto rowPicture = [&s](const QString& id) {
            const QRect rect = s.view->list()->visualRect(s.indexOf(id));
            return s.view->list()->viewport()->grab(rect).toImage();
        };
        const QImage styled = rowPicture("s1");
        const QImage plain = rowPicture("s2");
        // Pictures of different sizes are unequal whatever they show, which would make the later
        // inequality worthless.
        QVERIFY(!styled.isNull() && styled.size() == plain.size());
        // Only the blurb differs between the two rows' drawings besides the title.
        const int blurbTop = styled.height() / 3;
        // Takes the middle third of each row, where the blurb is drawn. In a row 90 pixels high
        // that is pixels 30 to 59, which leaves the differing titles out.
        const QImage styledBlurb = styled.copy(0, blurbTop, styled.width(), styled.height() / 3);
        const QImage plainBlurb = plain.copy(0, blurbTop, plain.width(), plain.height() / 3);
        QVERIFY(styledBlurb != plainBlurb);
        // Nine characters are just "Untitled." with its full stop, so passage count and age do not
        // matter here.
        QCOMPARE(s.view->model()->index(s.indexOf("s1").row()).data(Qt::AccessibleTextRole).toString().left(9),
                 QString("Untitled."));

        s.find<SearchField>("library.search")->setText(QStringLiteral("untitled"));
        QCOMPARE(s.view->model()->rowCount(), 1);
        QCOMPARE(s.view->model()->index(0).data(LibraryModel::IdRole).toString(), QString("s1"));
        // Matches both stories: the asterisks in s1's stored excerpt do not stand in the way of
        // the words as shown.
        s.find<SearchField>("library.search")->setText(QStringLiteral("the bright lamp"));
        QCOMPARE(s.view->model()->rowCount(), 2);
    }

    // A welcome card's premise wraps inside the narrowest sidebar; nothing
    // of it is cut at the column's edge.
    void ideaCardsWrapInTheNarrowestColumn()
    {
        StoreHarness h;
        {
            // The block releases the lock before the Sidebar is made, whose constructor waits for
            // the host's answers.
            auto guard = h.host().lock();
            auto& themes = h.host().state().worldThemes;
            // Copies a complete theme and changes just the words, so the rest of its fields stay
            // in the form the host already serves.
            Json longest = themes[0];
            longest["id"] = "longest";
            longest["label"] = "Harbour towns and drowned bells";
            longest["settings"][0]["primers"] =
                Json::array({"The harbour bells ring for a ship that sank years ago, and tonight someone "
                             "on the quay swears they can hear its crew singing."});
            // The long theme is the only one left, so no other card takes part in the layout.
            themes = Json::array({longest});
        }
        Sidebar s(h);
        s.view->resize(260, 700);
        QTRY_VERIFY(s.find<QAbstractButton>("library.starter.longest"));
        auto* card = s.find<QAbstractButton>("library.starter.longest");
        // Has the waiting layout requests carried out now, so the widths and heights measured
        // below are final ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTRY_VERIFY(card->isVisible() && card->width() > 0);
        // Climbs from the shelf to the widget being scrolled, then to the viewport, then to the
        // scroll area. Another layer between them makes the cast null, and the next check fails.
        auto* pane = qobject_cast<QScrollArea*>(s.view->emptyShelf()->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(pane);
        // The edge is expressed in the view's coordinates, as each label's is below, so that the
        // two can be compared.
        const int viewportRight = pane->viewport()->mapTo(s.view.get(), QPoint(pane->viewport()->width(), 0)).x();
        QVERIFY(pane->widget()->width() <= pane->viewport()->width());
        for (QLabel* label : card->findChildren<QLabel*>()) {
            const int right = label->mapTo(s.view.get(), QPoint(label->width(), 0)).x();
            QVERIFY2(right <= viewportRight, qPrintable(label->text()));
            // A wrapped label must be at least as tall as its text needs at its present width,
            // otherwise its last lines would be cut off.
            if (label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
    }

    void pathsClearsTheFocusThenOpens()
    {
        StoreHarness h;
        Sidebar s(h);
        // Gives the click something to clear: without a standing focus there might be no change to
        // record.
        h.store().setPathsFocusID(QStringLiteral("s9"));
        QList<QString> order;
        connect(&h.store(), &StoryStore::pathsFocusIDChanged, this, [&] { order << "focus"; });
        connect(&h.store(), &StoryStore::showsPathsChanged, this, [&] { order << "shown"; });
        QTest::mouseClick(s.find<EmberButton>("library.paths"), Qt::LeftButton);
        // The old focus must be gone before the paths are shown, so what opens with them does not
        // start at story s9.
        QCOMPARE(order, (QList<QString>{"focus", "shown"}));
        QVERIFY(!h.store().pathsFocusID());
        QVERIFY(h.store().showsPaths());
        QTest::mouseClick(s.find<QPushButton>("library.account"), Qt::LeftButton);
        QVERIFY(h.store().showsAccount());
    }

    void importCancelledOrUnreadable()
    {
        StoreHarness h;
        Sidebar s(h);
        auto* import = s.find<GlyphButton>("library.importTransfer");
        s.chosen.clear();
        QTest::mouseClick(import, Qt::LeftButton);
        QCOMPARE(s.choices, 1);
        QVERIFY(!s.alert());

        // The path does not exist and holds tags, so the one file serves for the failing read and
        // for the plain text check.
        s.chosen = QStringLiteral("/nonexistent/<b>package</b>.zip");
        // Calls the import directly and not through the button, which gives the test a task whose
        // end it can wait for.
        Pending<void> importing(s.view->importTransfer());
        QVERIFY(importing.waitUntilDone());
        QMessageBox* box = s.alert();
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Story was not imported"));
        QVERIFY(!box->informativeText().isEmpty());
        // QMessageBox has no accessor for this label, so it is found by the name Qt gives it
        // internally. Plain text keeps tags in a file name from being read as markup.
        auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        QVERIFY(informative);
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QString("OK"));
        box->buttons().first()->click();
        // The box must be gone as an object, not merely hidden, and its deletion may wait for the
        // event loop.
        QTRY_VERIFY(!s.alert());
        // Covers both halves of the test: neither the cancelled choice nor the unreadable file
        // reached the host.
        QCOMPARE(h.host().count("POST", "/v1/stories/import"), 0);
    }

    void importThroughTheFileDialog_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("trouble");  // empty: the story is imported
        // The length is given outright for the four signature bytes of a ZIP entry. What follows
        // is plain JSON and no real archive.
        QTest::newRow("a story package")
            << (QByteArray("PK\x03\x04", 4) + R"({"title":"Brought Over"})") << "";
        // These bytes are uploaded as well, since the test waits for one POST before it looks at
        // `trouble`. The refusal comes from the host's reply, not from a check made beforehand.
        QTest::newRow("random bytes")
            << QByteArray("\x13\x37 not a package") << "That file is not a story package.";
        QTest::newRow("cancelled") << QByteArray() << "";
    }

    void importThroughTheFileDialog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, trouble);
        StoreHarness h;
        Sidebar s(h, true, /*realDialog=*/true);
        QTemporaryDir dir;
        QFile package(dir.filePath("story.zip"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.write(bytes.isEmpty() ? QByteArray("PK") : bytes);
        package.close();

        QTest::mouseClick(s.find<GlyphButton>("library.importTransfer"), Qt::LeftButton);
        QPointer<QFileDialog> dialog;
        // Assigns inside the condition, so the dialog is looked for again on each try. The
        // QPointer turns null by itself when the dialog is deleted.
        QTRY_VERIFY((dialog = s.view->findChild<QFileDialog*>("library.importDialog")));
        QTRY_VERIFY(dialog->isVisible());
        // The name of the line edit inside Qt's own file dialog. A platform's native dialog would
        // hold no such child.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        if (bytes.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // Typed as a reader types it, into the focused name field.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            name->setFocus();
            QTRY_VERIFY(name->hasFocus());
            QTest::keyClicks(name, package.fileName());
            QTest::keyClick(name, Qt::Key_Return);
        }
        // The dialog deletes itself as it closes; what was chosen was read before.
        QTRY_VERIFY(!dialog);
        if (bytes.isEmpty()) {
            // A count of zero means little straight after the dialog closes. Waiting for the
            // answer to a later request gives a stray import time to show up first.
            QVERIFY(testsupport::laterRequestAnswered(h.store()));
            QCOMPARE(h.host().count("POST", "/v1/stories/import"), 0);
            QVERIFY(!h.store().isBusy(Store::Busy::transferring));
            return;
        }
        QTRY_COMPARE(h.host().count("POST", "/v1/stories/import"), 1);
        // The host must receive the file byte for byte, whether or not it then accepts it.
        QCOMPARE(h.host().requests("POST", "/v1/stories/import").at(0).body, bytes.toStdString());
        if (trouble.isEmpty()) {
            // The id is the one the test host gives the imported story; the sidebar must choose it
            // without a further click.
            QTRY_COMPARE(s.selection.id(), std::optional<QString>("story_imported_1"));
        } else {
            // Told in the library's alert, where the import started; no
            // story's trouble is left standing.
            QTRY_VERIFY(s.alert());
            QCOMPARE(s.alert()->informativeText(), trouble);
            QVERIFY(!h.store().lastFailure());
            QVERIFY(!s.selection.id());
        }
    }

    // Importing a story shows the reader the chooser that exporting one
    // shows: the platform's own where it has one, not a second one of Qt's.
    void importAndExportShowOneChooser()
    {
        StoreHarness h;
        Sidebar s(h, true, /*realDialog=*/true);
        QTest::mouseClick(s.find<GlyphButton>("library.importTransfer"), Qt::LeftButton);
        QPointer<QFileDialog> importing;
        QTRY_VERIFY((importing = s.view->findChild<QFileDialog*>("library.importDialog")) && importing->isVisible());
        PackageFileSaver saver;
        // The callback does nothing, since the test compares the dialogs and then rejects both
        // without saving a file.
        saver.askPath(s.view.get(), QStringLiteral("story.zip"), [](std::optional<QString>) {});
        QPointer<QFileDialog> exporting = s.view->findChild<QFileDialog*>("reading.exportDialog");
        QVERIFY(exporting);
        // Clear on the import dialog, and the equal options below carry that over to the export
        // dialog: both let the platform show its own.
        QVERIFY(!importing->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(importing->options(), exporting->options());
        QCOMPARE(importing->windowModality(), exporting->windowModality());
        // The same meta object means the same class, so neither chooser is a subclass that behaves
        // in its own way.
        QCOMPARE(importing->metaObject(), exporting->metaObject());
        QCOMPARE(importing->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(exporting->acceptMode(), QFileDialog::AcceptSave);
        exporting->reject();
        importing->reject();
        QTRY_VERIFY(!importing && !exporting);
        QVERIFY(testsupport::laterRequestAnswered(h.store()));
        QCOMPARE(h.host().count("POST", "/v1/stories/import"), 0);
    }

    // Both choosers open in the reader's documents folder, or their home
    // folder when they have none: never in the folder the program was
    // started from (the export chooser opened there when Documents was missing).
    void choosersOpenInTheReadersFolder_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("a documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }

    void choosersOpenInTheReadersFolder()
    {
        QFETCH(bool, documents);
        // Made before the harness and the sidebar, so the reader's folders are already in place
        // when a dialog asks for them, and kept until both are gone.
        const testsupport::ReaderHome home;
        if (documents)
            QVERIFY(QDir(home.path()).mkdir("Documents"));
        const QString folder = QDir(home.path()).filePath(documents ? "Documents" : "");
        // A precondition: if the program already ran in the expected folder, a dialog that opened
        // in the working directory would pass unnoticed.
        QVERIFY(QDir::currentPath() != QDir(folder).canonicalPath());

        StoreHarness h;
        Sidebar s(h, true, /*realDialog=*/true);
        QTest::mouseClick(s.find<GlyphButton>("library.importTransfer"), Qt::LeftButton);
        QPointer<QFileDialog> importing;
        QTRY_VERIFY((importing = s.view->findChild<QFileDialog*>("library.importDialog")) && importing->isVisible());
        // Canonical paths are compared because a temporary directory may be reached through a
        // symbolic link.
        QCOMPARE(importing->directory().canonicalPath(), QDir(folder).canonicalPath());
        importing->reject();
        QTRY_VERIFY(!importing);

        PackageFileSaver saver;
        saver.askPath(s.view.get(), QStringLiteral("The Lantern Road.quillmere.zip"), [](std::optional<QString>) {});
        QPointer<QFileDialog> exporting = s.view->findChild<QFileDialog*>("reading.exportDialog");
        QVERIFY(exporting);
        QCOMPARE(exporting->directory().canonicalPath(), QDir(folder).canonicalPath());
        // The folder was checked above, so here it is just the file name: the suggested one must
        // arrive unchanged, with its spaces and double ending.
        QCOMPARE(QFileInfo(exporting->selectedFiles().value(0)).fileName(), QStringLiteral("The Lantern Road.quillmere.zip"));
        exporting->reject();
        QTRY_VERIFY(!exporting);
    }

    void importOversizedIsRefusedBeforeReading()
    {
        StoreHarness h;
        Sidebar s(h);
        QTemporaryDir dir;
        QFile big(dir.filePath("big.zip"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte past the limit is the smallest size that must be refused.
        QVERIFY(big.resize(LibraryView::maxPackageBytes + 1));  // sparse: nothing is written
        big.close();
        s.chosen = big.fileName();
        Pending<void> importing(s.view->importTransfer());
        QVERIFY(importing.waitUntilDone());
        QVERIFY(s.alert());
        QCOMPARE(s.alert()->informativeText(), QString("That file is too large to be a story package."));
        QCOMPARE(h.host().count("POST", "/v1/stories/import"), 0);
    }

    // What the chooser may hand back besides a package: a named pipe (whose
    // open blocked the window), a link to /dev/zero (size 0, read on and on),
    // a folder. Each is refused at once, unread.
    void importReadsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a named pipe") << QStringLiteral("pipe.zip");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero.zip");
        QTest::newRow("a folder") << QStringLiteral("folder.zip");
    }

    void importReadsOnlyRegularFiles()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The three odd entries are made in each run, and the table's name picks the one to hand
        // over. The path is encoded because mkfifo is a POSIX call that takes raw bytes.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.zip")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.zip")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.zip")));
        StoreHarness h;
        Sidebar s(h);
        s.chosen = dir.filePath(name);
        Pending<void> importing(s.view->importTransfer());
        QVERIFY(importing.waitUntilDone());
        QVERIFY(s.alert());
        // One message serves for the three kinds, so the check is on being a regular file and not
        // on how reading one of them fails.
        QCOMPARE(s.alert()->informativeText(),
                 QString("That is not a file a story package can be read from."));
        QCOMPARE(h.host().count("POST", "/v1/stories/import"), 0);
    }

    void importUploadsAndSelects()
    {
        StoreHarness h;
        Sidebar s(h);
        QTemporaryDir dir;
        QFile package(dir.filePath("story.zip"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.write(QByteArray("PK\x03\x04", 4) + R"({"title":"Brought Over"})");
        package.close();
        s.chosen = package.fileName();
        // Set up before the click, so the host keeps its answer back and the state during the
        // upload can be looked at for as long as needed.
        auto held = h.host().hold("POST", "/v1/stories/import");
        auto* import = s.find<GlyphButton>("library.importTransfer");
        QTest::mouseClick(import, Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        QVERIFY(import->isBusy());
        QVERIFY(!import->isEnabled());
        // An import under way closes just its own button; starting a new story stays possible.
        QVERIFY(s.find<EmberButton>("library.newStoryBar")->isEnabled());
        // Counted while the reply is still held, so a read of the library seen later must come
        // from the finished import.
        const int reads = h.host().count("GET", "/v1/stories");
        held->release();
        QTRY_COMPARE(s.selection.id(), std::optional<QString>("story_imported_1"));
        // Requires at least one more read of the library and leaves their number open.
        QVERIFY(h.host().count("GET", "/v1/stories") > reads);
        QVERIFY(s.indexOf("story_imported_1").isValid());
        QVERIFY(!import->isBusy());
        std::string type;
        // Keeps the last match, which is the single import made so far. The type stays empty, and
        // the comparison fails, if no such request was recorded.
        for (const auto& r : h.host().requests())
            if (r.path == "/v1/stories/import")
                type = r.header("Content-Type");
        QCOMPARE(type, std::string("application/vnd.quillmere.story+zip"));
        QVERIFY(!s.alert());

        // A refused upload: the store reports it; no alert, the selection stays.
        h.host().script("POST", "/v1/stories/import", storyhost::Response::error(500, "oops", "no"));
        // `chosen` still names the same package, so the same file goes up again and the host's
        // scripted answer is the only difference.
        Pending<void> again(s.view->importTransfer());
        QVERIFY(again.waitUntilDone());
        QTRY_VERIFY(!h.store().isBusy(Store::Busy::transferring));
        // Unlike the refusal of a file that is no package in importThroughTheFileDialog, this
        // server error raises no alert here.
        QVERIFY(!s.alert());
        QCOMPARE(s.selection.id(), std::optional<QString>("story_imported_1"));
    }

    void welcomeCards()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            auto& themes = h.host().state().worldThemes;
            Json blank = themes[0];
            blank["id"] = "blank";
            // The first primer is blank and the second has text. The test expects no card, so the
            // second primer is not taken in its place.
            blank["settings"][0]["primers"] = Json::array({"  ", "A second primer"});
            Json primed = themes[0];
            primed["id"] = "primed";
            primed["label"] = "Primed";
            // Has spaces at both ends and tags inside: the card must trim the first and show the
            // second as characters.
            primed["settings"][0]["primers"] = Json::array({"  <b>A bell</b> rings under the sea. "});
            Json bare = themes[0];
            bare["id"] = "bare";
            // Without settings there are no primers to take, and the card falls back to the
            // theme's first spark.
            bare["settings"] = Json::array();
            bare["sparks"] = Json::array({"A map with no edges."});
            themes = Json::array({blank, primed, bare});
        }
        Sidebar s(h);
        QTRY_VERIFY(s.find<QAbstractButton>("library.starter.primed"));
        // "blank" comes before "primed" in the host's list, so its absence means something once
        // the card for "primed" is there.
        QVERIFY(!s.find<QAbstractButton>("library.starter.blank"));
        auto* bare = s.find<QAbstractButton>("library.starter.bare");
        QVERIFY(bare);
        QCOMPARE(bare->accessibleName(), QString("Start with this idea: A map with no edges."));
        auto* primed = s.find<QAbstractButton>("library.starter.primed");
        bool plain = false;
        // One label with exactly this text in plain format is enough; the card's other labels are
        // not judged.
        for (QLabel* label : primed->findChildren<QLabel*>())
            plain |= label->text() == "<b>A bell</b> rings under the sea." && label->textFormat() == Qt::PlainText;
        QVERIFY(plain);

        QList<QString> order;
        connect(&h.store(), &StoryStore::creationIdeaChanged, this, [&] { order << "idea"; });
        connect(&h.store(), &StoryStore::isCreatingStoryChanged, this, [&] { order << "studio"; });
        QTest::mouseClick(primed, Qt::LeftButton);
        // The idea has to be in the store before the studio opens, so the studio can start from
        // it.
        QCOMPARE(order, (QList<QString>{"idea", "studio"}));
        QCOMPARE(h.store().creationIdea()->worldTheme, QString("primed"));

        h.store().setCreatingStory(false);
        h.store().setCreationIdea(std::nullopt);
        // Cleared after the two resets, because those set off the same signals and would be
        // recorded too.
        order.clear();
        QTest::mouseClick(s.find<QPushButton>("library.ownIdea"), Qt::LeftButton);
        // Starting from one's own idea opens the studio alone; no idea change may be reported, and
        // the store holds none afterwards.
        QCOMPARE(order, (QList<QString>{"studio"}));
        QVERIFY(!h.store().creationIdea());
    }

    void welcomeWithoutThemes()
    {
        StoreHarness h;
        {
            auto guard = h.host().lock();
            h.host().state().worldThemes = Json::array();
        }
        Sidebar s(h);
        // Waits for the request before waiting for the busy mark to clear. The other way round,
        // "not busy" could be true before the load had begun.
        QTRY_VERIFY(h.host().count("GET", "/v1/world-themes") >= 1);
        QTRY_VERIFY(!h.store().isBusy(Store::Busy::worlds));
        QVERIFY(s.find<QPushButton>("library.ownIdea")->isVisible());
        // The one button left is "library.ownIdea", so no card was built from the empty list.
        QCOMPARE(s.view->emptyShelf()->findChildren<QAbstractButton*>().size(), 1);
    }
};

// Makes a main that sets up a QApplication and runs the private slots. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestLibrary)
#include "tst_library.moc"
