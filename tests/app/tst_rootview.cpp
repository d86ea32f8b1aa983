/*
 * Exercises a real RootView over a store that talks to a test host, with the inner screens
 * replaced by placeholders. A test builds a Root, which seeds the host, makes the window and shows
 * it; the test then changes the selection, a store flag or a sign-in link and reads the result
 * from the window, from the record kept by Fakes and from the requests the host counted. Holds
 * placed on a host route freeze the store halfway through a step, so they must be in place before
 * the step begins. Event filters and a count of event loop passes show in which turn a widget was
 * built, shown, painted or hidden. Results that come by way of the host or a deferred deletion are
 * waited for with the QTRY macros, while plain checks assert that something has already happened
 * when the call returns.
 */
#include "appupdate.h"
#include "hoststate.h"
#include "laterrequest.h"
#include "refusedkey.h"
#include "pendingtask.h"
#include "rootview.h"
#include "storeharness.h"
#include "welcome/openingstoryview.h"
#include "welcome/shelfwelcomeview.h"

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::Pending;
using testsupport::StoreHarness;

namespace {

// The route as the host files its requests, with the id left as a parameter. Root::opens filters
// on that parameter to count the reads of a single story.
const std::string kStoryPage = "/v1/stories/:id/turns";

// Matches the whole visible text, and gives null for a null box, for no match, or for a match that
// is not a QPushButton. Tests use that null to assert that a choice is not offered.
QPushButton* button(QMessageBox* box, const QString& text)
{
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// QMessageBox has no accessor for this label, so it is found by the object name Qt gives it. The
// label exists only once informative text has been set, and the box itself must not be null.
QLabel* informativeLabel(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

// Calls back on each paint of the widgets it watches.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void()> painted) : m_painted(std::move(painted)) {}

protected:
    // Returning false lets the event go on to the widget, so watching does not stop the painting.
    // The callback runs before the widget handles the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

// Calls back on each event of one type to the objects it watches.
class EventWatch : public QObject {
public:
    // The callback takes no event or object, so a test that must tell two widgets apart installs
    // one watch on each of them.
    EventWatch(QEvent::Type type, std::function<void()> seen) : m_type(type), m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Screens that only record how they were made.
struct Fakes {
    // Grows by one entry for each call of the reader factory and is never cleared, so a repeated
    // id would reveal a screen that was rebuilt needlessly.
    QStringList readers;  // story ids, one per reading screen made
    int sidebars = 0;
    int splashes = 0;
    // Handed over by the paths screen when it is made, and empty until then. Calling it stands for
    // the reader choosing a path.
    std::function<void(QString)> openPath;
    // Handed over by the studio screen when it is made. Calling it stands for a story having been
    // created.
    std::function<void(QString)> onCreated;
    // Told of each reading screen as it is made.
    std::function<void(QWidget*)> madeReader;
    // Told of each reading screen made under a cover, with the steps it may set.
    std::function<void(QWidget*, RootScreens::ScreenSteps*)> madeCovered;

    // The factories capture this object by address, so it must stay in place and outlive the
    // window that holds them.
    RootScreens screens()
    {
        RootScreens s;
        // The hooks run after the placeholder exists but before it is returned to the window, so a
        // test can install its filters before the screen is placed or shown.
        s.reader = [this](RootScreens::ReaderArgs a) {
            readers << a.storyID;
            QWidget* screen = placeholderScreen(a.storyID, QStringLiteral("fake.reader"), a.parent);
            if (madeReader)
                madeReader(screen);
            // The steps pointer may be null, and then the hook is skipped; a test that relies on
            // it has to check that its steps really ran.
            if (madeCovered && a.steps)
                madeCovered(screen, a.steps);
            return screen;
        };
        s.sidebar = [this](RootScreens::SidebarArgs a) {
            ++sidebars;
            return placeholderScreen(QStringLiteral("sidebar"), QStringLiteral("fake.sidebar"), a.parent);
        };
        s.splash = [this](RootScreens::SplashArgs a) {
            ++splashes;
            return placeholderScreen(QStringLiteral("splash"), QStringLiteral("fake.splash"), a.parent);
        };
        s.paths = [this](RootScreens::PathsArgs a) {
            openPath = a.openPath;
            return placeholderScreen(QStringLiteral("paths"), QStringLiteral("fake.paths"), a.parent);
        };
        s.studio = [this](RootScreens::StudioArgs a) {
            onCreated = a.onCreated;
            return placeholderScreen(QStringLiteral("studio"), QStringLiteral("fake.studio"), a.parent);
        };
        return s;
    }
};

// Owns everything a test needs. The window is declared last and so destroyed first, while the
// store, the fakes and the list its callbacks write to still exist. Those callbacks hold the
// address of this object, so it must not be moved.
struct Root {
    StoreHarness h;
    Fakes fakes;
    QList<QUrl> opened;
    // Whether the "browser" takes the links handed to it.
    bool browserTakesLinks = true;
    std::unique_ptr<RootView> root;

    explicit Root(StoreHarness::Options options = {}, std::optional<AppUpdate::State> update = std::nullopt)
        : h(std::move(options))
    {
        {
            // The host's state is changed under its lock, and the inner scope gives the lock back
            // before the window is made and can cause requests.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 3);
            storyhost::seedStory(h.host().state(), "s2", 2);
        }
        // The link is recorded before the answer is given, so a refused link also appears in the
        // list. The answer is read at the time of the call, which lets a test change it after the
        // window has been built.
        RootAlerts::Args alerts{.openUrl = immediateOpener([this](const QUrl& u) {
                                    opened << u;
                                    return browserTakesLinks;
                                }),
                                .checkForUpdate = {},
                                .productSite = QUrl(QStringLiteral("https://quillmere.test"))};
        // Without a given state the check stays an empty function. The state is copied into the
        // closure because the constructor's parameter is gone by the time a later call could need
        // it.
        if (update)
            alerts.checkForUpdate = [state = *update] { return ready(state); };
        // The window takes its own copy of the alert arguments. The size set next is what the
        // tests of the paths sheet and the progress card measure against.
        root = std::make_unique<RootView>(h.store(), RootView::Args{.screens = fakes.screens(), .alerts = alerts});
        root->resize(1200, 820);
        root->show();
    }
    // Taking the state by value puts it in the coroutine's own frame, so the task does not depend
    // on the closure that started it.
    static QCoro::Task<AppUpdate::State> ready(AppUpdate::State state) { co_return state; }
    StoryStore& store() { return h.store(); }
    // Finds a dialog by object name for as long as it exists, even when it is already closed. That
    // is why tests wait for null here after closing a sheet instead of checking at once.
    QDialog* sheet(const char* name) { return root->findChild<QDialog*>(QString::fromLatin1(name)); }
    // Adds one for each recorded read whose id matches. With reads of s1, s2 and s1, asking for s1
    // gives 2.
    int opens(const char* id)
    {
        int n = 0;
        for (const auto& r : h.host().requests("GET", kStoryPage))
            n += r.params.at("id") == id;
        return n;
    }
};

// Counts the passes of the event loop: one begins as the loop is about to
// wait, or as it is run once without waiting.
struct LoopPasses : QObject {
    // Useful only for comparing moments: a larger number means a later pass. The size of the
    // difference means nothing, since both signals below can fire around a single wait.
    int count = 0;
    LoopPasses()
    {
        // The dispatcher belongs to the current thread and exists only once the application object
        // does, so this must be built inside a test function.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++count; });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++count; });
    }
};

} // namespace

// The window's content: splash or split view, the detail column, the
// selection kept in step with the open story, the sheets and the alerts.
class TestRootView : public QObject {
    Q_OBJECT

private slots:
    // The rows spell out a precedence: an opening comes before an open story, an open story before
    // mere loading, and loading alone still gives the opening view. The enum travels as an int so
    // that plain values are stored and compared.
    void detailChoice_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<bool>("story");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("detail");
        using D = RootView::Detail;
        QTest::newRow("nothing") << false << false << false << int(D::welcome);
        QTest::newRow("opening wins over an open story") << true << true << false << int(D::opening);
        QTest::newRow("opening") << true << false << false << int(D::opening);
        QTest::newRow("open") << false << true << false << int(D::reader);
        QTest::newRow("open while loading") << false << true << true << int(D::reader);
        // Loading with no story and no opening id must not fall back to the welcome view, which
        // would look as if nothing were happening.
        QTest::newRow("loading without an id") << false << false << true << int(D::opening);
    }
    void detailChoice()
    {
        QFETCH(bool, opening);
        QFETCH(bool, story);
        QFETCH(bool, busy);
        QFETCH(int, detail);
        QCOMPARE(int(RootView::detailChoice(opening, story, busy)), detail);
    }

    // The rule above as the reader sees it: while the store still reads what
    // belongs to the story it has just read (its portraits), the opening view
    // stays; a reading screen comes only once the opening has ended.
    void openingWinsOverTheStoryItReads()
    {
        Root r;
        QCOMPARE(r.root->detailKind(), std::optional(RootView::Detail::welcome));
        // Placed before the selection changes, because a hold set later could miss the request. It
        // stops the store at the point where the story is read but the opening has not ended.
        auto portraits = r.h.host().hold("GET", "/v1/stories/:id/portraits");
        r.root->selection().set(QStringLiteral("s1"));
        QCOMPARE(r.root->detailKind(), std::optional(RootView::Detail::opening));
        // Once the portrait request has arrived, the story must already be set while the opening
        // id is still there. This is the overlap in which both views could claim the detail
        // column.
        QTRY_COMPARE(portraits->arrived(), 1);
        QVERIFY(r.store().story() && r.store().story()->id == QStringLiteral("s1"));
        QVERIFY(r.store().openingStoryID());
        QCOMPARE(r.root->detailKind(), std::optional(RootView::Detail::opening));
        QVERIFY(qobject_cast<OpeningStoryView*>(r.root->detail()));
        // Not even a hidden reading screen may have been built while the opening lasts.
        QVERIFY(r.fakes.readers.isEmpty());
        portraits->release();
        QTRY_COMPARE(r.root->detailKind(), std::optional(RootView::Detail::reader));
        QCOMPARE(r.fakes.readers, QStringList{"s1"});
    }

    void splashWithoutAKey()
    {
        Root r({.savedKey = std::nullopt});
        QCOMPARE(r.root->content()->objectName(), QStringLiteral("signin.splash"));
        QVERIFY(!r.root->splitView());
        // The sidebar is made together with the split view, not in advance behind the splash.
        QCOMPARE(r.fakes.sidebars, 0);
        // The key arrives: the split view replaces the splash with a new sidebar.
        Pending<void> use(r.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(use.waitUntilDone());
        QVERIFY(r.root->splitView());
        QCOMPARE(r.root->content(), r.root->splitView());
        QCOMPARE(r.fakes.sidebars, 1);
        QCOMPARE(r.root->splitView()->handleWidth(), 1);
        QVERIFY(qobject_cast<ShelfWelcomeView*>(r.root->detail()));
        // Signed out and in again: the selection survives, the sidebar is made anew.
        r.root->selection().set(QStringLiteral("s1"));
        // The splash is checked straight after this call without waiting, so the window has to
        // react to the loss of the key at once.
        testsupport::refuseTheKey(r.store());
        QCOMPARE(r.root->content()->objectName(), QStringLiteral("signin.splash"));
        Pending<void> again(r.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(again.waitUntilDone());
        QCOMPARE(r.fakes.sidebars, 2);
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s1")));
    }

    // Follows one selection through the store and back to the window, counting both requests and
    // screens. A second request would point to a loop between selection and store, a second screen
    // to a needless rebuild.
    void selectionOpensOncePerChange()
    {
        Root r;
        QVERIFY(qobject_cast<ShelfWelcomeView*>(r.root->detail()));
        r.root->selection().set(QStringLiteral("s1"));
        // Checked without running the event loop: the opening view must take the column within the
        // call that sets the selection.
        QVERIFY(qobject_cast<OpeningStoryView*>(r.root->detail()));
        QTRY_VERIFY(r.store().story() && r.store().story()->id == QStringLiteral("s1"));
        QTRY_COMPARE(r.root->detailKind(), std::optional(RootView::Detail::reader));
        QCOMPARE(r.fakes.readers, QStringList{"s1"});
        QCOMPARE(r.opens("s1"), 1);
        // The same id again opens nothing.
        r.root->selection().set(QStringLiteral("s1"));
        // Nothing visible marks the absence of a request, so a later request is sent and its
        // answer awaited. A stray read of the story would then have had its chance to be counted.
        QVERIFY(testsupport::laterRequestAnswered(r.store()));
        QCOMPARE(r.opens("s1"), 1);

        // A new revision keeps the reading screen.
        Pending<void> reread(r.store().refreshStory());
        QVERIFY(reread.waitUntilDone());
        // The refresh has finished, yet the list still holds one entry, so the existing screen
        // took the new revision without being made again.
        QCOMPARE(r.fakes.readers, QStringList{"s1"});

        // Another story: the opening view, then a new reading screen.
        r.root->selection().set(QStringLiteral("s2"));
        QVERIFY(qobject_cast<OpeningStoryView*>(r.root->detail()));
        QTRY_VERIFY(r.store().story() && r.store().story()->id == QStringLiteral("s2"));
        // Waits on the list of screens, because the story can be in the store a little before its
        // reading screen is built.
        QTRY_COMPARE(r.fakes.readers, (QStringList{"s1", "s2"}));
        QCOMPARE(r.opens("s2"), 1);
    }

    // Building a reading screen fills a turn of the event loop; the window
    // draws it in a later turn, after the timers that came due meanwhile, not
    // at once in the next with both together.
    void aNewReadingScreenIsDrawnAfterTheTimersWaiting()
    {
        Root r;
        r.root->selection().set(QStringLiteral("s1"));
        QTRY_COMPARE(r.root->detailKind(), std::optional(RootView::Detail::reader));
        // A window that is not exposed gets no paint events, so without this the wait for the
        // first paint could run out.
        QVERIFY(QTest::qWaitForWindowExposed(r.root.get()));

        QTimer due;
        due.setSingleShot(true);
        bool timerRan = false;
        connect(&due, &QTimer::timeout, this, [&] { timerRan = true; });
        // Keeps the answer of the first paint only. A later paint would find that the timer had
        // run and would cover up a first one that came too early.
        std::optional<bool> drawnAfterTheTimer;
        PaintWatch watch([&] {
            if (!drawnAfterTheTimer)
                drawnAfterTheTimer = timerRan;
        });
        // Set only after s1 is on screen, so it sees just the screen for s2. Starting the timer
        // while that screen is being built makes it due when the loop next turns, which is the
        // case where paint and timer compete.
        r.fakes.madeReader = [&](QWidget* screen) {
            screen->installEventFilter(&watch);
            due.start(0);
        };
        r.root->selection().set(QStringLiteral("s2"));
        QTRY_VERIFY(drawnAfterTheTimer.has_value());
        QVERIFY(*drawnAfterTheTimer);
        QCOMPARE(r.fakes.readers, (QStringList{"s1", "s2"}));
    }

    // Building a reading screen and showing it, which lays it out, filled
    // one long turn between them: the screen is built under the opening
    // view, shown in a later turn, still under it, and the opening view
    // leaves in a turn after that, so that the screen is drawn once shown.
    void aNewReadingScreenIsShownInATurnAfterItIsBuilt()
    {
        Root r;
        r.root->selection().set(QStringLiteral("s1"));
        QTRY_COMPARE(r.root->detailKind(), std::optional(RootView::Detail::reader));
        QVERIFY(QTest::qWaitForWindowExposed(r.root.get()));

        LoopPasses passes;
        // A reference, not a copy, so that the callbacks below read the pass that is current when
        // they run.
        const int& pass = passes.count;
        std::optional<int> madeIn;
        std::optional<int> shownIn;
        std::optional<int> uncoveredIn;
        bool coveredWhenShown = false;
        QPointer<QWidget> made;
        QPointer<QWidget> opening;
        // Only the first showing counts. The cover is checked at that same moment, since by the
        // end of the test the opening view is gone in any case.
        EventWatch shown(QEvent::Show, [&] {
            if (shownIn)
                return;
            shownIn = pass;
            coveredWhenShown = opening && opening->isVisible();
        });
        // The opening view being hidden is taken as the moment the new screen is uncovered.
        EventWatch uncovered(QEvent::Hide, [&] {
            if (!uncoveredIn)
                uncoveredIn = pass;
        });
        r.fakes.madeReader = [&](QWidget* screen) {
            made = screen;
            madeIn = pass;
            screen->installEventFilter(&shown);
        };
        // The opening view replaces the old screen inside this call, so it can be fetched and
        // given its filter before the event loop runs. Waiting in between could let the hiding
        // pass unseen.
        r.root->selection().set(QStringLiteral("s2"));
        opening = r.root->detail();
        QVERIFY(qobject_cast<OpeningStoryView*>(opening));
        opening->installEventFilter(&uncovered);
        // Uncovering is the last of the three moments, so one wait is enough and the other two
        // must have been recorded by then.
        QTRY_VERIFY(uncoveredIn.has_value());
        QVERIFY(madeIn.has_value());
        QVERIFY(shownIn.has_value());
        QVERIFY(coveredWhenShown);
        // Strictly less, because equal numbers would mean that building and showing shared a turn.
        // Passes 4, 5 and 7 would do; 4, 4 and 5 would not.
        QVERIFY(*madeIn < *shownIn);
        QVERIFY(*shownIn < *uncoveredIn);
        QVERIFY(made && made->isVisible());
        QCOMPARE(r.root->detail(), made.data());
        QCOMPARE(r.fakes.readers, (QStringList{"s1", "s2"}));
    }

    // Gives the covered screen two steps before it is shown and two after, and notes the pass of
    // each. The window has to keep calling a step function until it returns false, and must keep
    // the opening view over the screen until both are finished.
    void aCoveredScreenFinishesItsStepsEachInAPassOfItsOwn()
    {
        Root r;
        r.root->selection().set(QStringLiteral("s1"));
        QTRY_COMPARE(r.root->detailKind(), std::optional(RootView::Detail::reader));
        QVERIFY(QTest::qWaitForWindowExposed(r.root.get()));

        LoopPasses passes;
        const int& pass = passes.count;
        QPointer<QWidget> opening;
        QPointer<QWidget> made;
        QList<int> hiddenSteps;
        QList<int> shownSteps;
        std::optional<int> shownIn;
        std::optional<int> uncoveredIn;
        // These begin as true and are only ever combined with further conditions, so one bad step
        // leaves them false whatever the later steps find.
        bool hiddenWhileHidden = true;
        bool shownWhenShown = true;
        bool coveredThroughout = true;
        EventWatch shown(QEvent::Show, [&] {
            if (!shownIn)
                shownIn = pass;
        });
        EventWatch uncovered(QEvent::Hide, [&] {
            if (!uncoveredIn)
                uncoveredIn = pass;
        });
        r.fakes.madeCovered = [&](QWidget* screen, RootScreens::ScreenSteps* steps) {
            made = screen;
            screen->installEventFilter(&shown);
            // True means that a step was done and there may be more; false means that none is
            // left. The first two calls each record a pass and the third ends the series without
            // recording anything.
            steps->whileHidden = [&] {
                if (hiddenSteps.size() == 2)
                    return false;
                hiddenSteps.append(pass);
                hiddenWhileHidden = hiddenWhileHidden && made && !made->isVisible();
                coveredThroughout = coveredThroughout && opening && opening->isVisible();
                return true;
            };
            // The same agreement as for the hidden steps, but here the screen must already be
            // visible while the opening view still lies over it.
            steps->onceShown = [&] {
                if (shownSteps.size() == 2)
                    return false;
                shownSteps.append(pass);
                shownWhenShown = shownWhenShown && made && made->isVisible();
                coveredThroughout = coveredThroughout && opening && opening->isVisible();
                return true;
            };
        };
        r.root->selection().set(QStringLiteral("s2"));
        opening = r.root->detail();
        QVERIFY(qobject_cast<OpeningStoryView*>(opening));
        opening->installEventFilter(&uncovered);
        QTRY_VERIFY(uncoveredIn.has_value());
        QVERIFY(made && made->isVisible());
        QCOMPARE(r.root->detail(), made.data());
        // Two entries show that the function was called again after first returning true. The
        // conditions gathered in the callbacks would also hold if no step had run, so the counts
        // have to be checked too.
        QCOMPARE(hiddenSteps.size(), 2);
        QCOMPARE(shownSteps.size(), 2);
        QVERIFY(shownIn.has_value());
        QVERIFY(hiddenWhileHidden);
        QVERIFY(shownWhenShown);
        QVERIFY(coveredThroughout);
        // The steps while hidden, the showing, the steps once shown and the
        // uncovering, each in a pass after the one before.
        const QList<int> order = hiddenSteps + QList<int>{*shownIn} + shownSteps + QList<int>{*uncoveredIn};
        // Six moments give five comparisons. With passes 3, 4, 6, 7, 8, 10 each is later than the
        // one before; with 3, 4, 4, 7, 8, 10 the test stops at index 2, the showing. The index is
        // printed to tell which moment came too soon.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(order[i - 1] < order[i], qPrintable(QString::number(i)));
    }

    // The opposite direction to picking a story in the sidebar: the store opens it directly and
    // the selection has to follow. That change of selection must not make the store open the same
    // story again.
    void theStoresStoryBecomesTheSelection()
    {
        Root r;
        Pending<void> open(r.store().open(QStringLiteral("s2")));
        QVERIFY(open.waitUntilDone());
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s2")));
        QVERIFY(testsupport::laterRequestAnswered(r.store()));
        // Still one read, counted after a later request was answered, so the selection's change
        // did not echo back as a second opening.
        QCOMPARE(r.opens("s2"), 1);
        // A closed story leaves the selection as it was.
        testsupport::refuseTheKey(r.store());
        QVERIFY(!r.store().story());
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s2")));
    }

    // Flag and dialog are tied both ways: setting the flag opens the dialog, clearing it closes
    // the dialog, and dismissing the dialog clears the flag.
    void sheetsFollowTheirFlags()
    {
        Root r;
        QVERIFY(!r.sheet("sheet.account"));
        r.store().setShowsAccount(true);
        QDialog* account = r.sheet("sheet.account");
        QVERIFY(account);
        QVERIFY(account->isVisible());
        QCOMPARE(account->windowModality(), Qt::WindowModal);
        QCOMPARE(account->minimumSize(), QSize(380, 320));
        QCOMPARE(account->size(), QSize(620, 560));
        // Closed by the reader: the flag clears and the dialog goes.
        account->reject();
        // The flag is clear as soon as the dialog is rejected, but the dialog object goes only in
        // a later turn, so the next line waits.
        QVERIFY(!r.store().showsAccount());
        QTRY_VERIFY(!r.sheet("sheet.account"));
        // The flag turning false closes it.
        r.store().setShowsAccount(true);
        QVERIFY(r.sheet("sheet.account"));
        r.store().setShowsAccount(false);
        QTRY_VERIFY(!r.sheet("sheet.account"));

        r.store().setCreatingStory(true);
        QVERIFY(r.sheet("sheet.studio"));
        QCOMPARE(r.sheet("sheet.studio")->minimumSize(), QSize(520, 320));
        QCOMPARE(r.sheet("sheet.studio")->size(), QSize(720, 560));
        r.store().setCreatingStory(false);
        QTRY_VERIFY(!r.sheet("sheet.studio"));
    }

    void thePowerSheetFollowsItsTarget()
    {
        Root r;
        QTest::qWait(20);
        // Here an optional target takes the place of a plain flag: any value opens the sheet and
        // an empty one closes it. The dialog must exist when this call returns.
        r.root->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::hearth});
        QDialog* powers = r.sheet("sheet.powers");
        QVERIFY(powers);
        QVERIFY(powers->isVisible());
        QCOMPARE(powers->windowModality(), Qt::WindowModal);
        QCOMPARE(powers->size(), QSize(660, 560));
        // Closed by the reader: the target clears and the dialog goes.
        powers->reject();
        QVERIFY(!r.root->powers().target());
        QTRY_VERIFY(!r.sheet("sheet.powers"));
        // Clearing the target closes it.
        r.root->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        QVERIFY(r.sheet("sheet.powers"));
        r.root->powers().setTarget(std::nullopt);
        QTRY_VERIFY(!r.sheet("sheet.powers"));
    }

    void aCreatedStoryBecomesTheSelection()
    {
        Root r;
        r.store().setCreatingStory(true);
        // The callback is filled in by the studio factory, so its presence shows that setting the
        // flag built the sheet's content at once.
        QVERIFY(r.fakes.onCreated);
        r.fakes.onCreated(QStringLiteral("s2"));
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s2")));
        QTRY_VERIFY(r.store().story() && r.store().story()->id == QStringLiteral("s2"));
    }

    // Opening a path closes the sheet first and changes the selection second, so the new story
    // does not begin to open beneath a modal dialog.
    void aPathOpensOnlyAfterItsSheetClosed()
    {
        Root r;
        r.root->resize(1200, 820);
        QCOMPARE(r.root->availableSize(), QSize(1200, 820));
        r.store().setShowsPaths(true);
        QDialog* paths = r.sheet("sheet.paths");
        QVERIFY(paths);
        // In the 1200 by 820 window the sheet comes out 100 narrower and 80 lower than the space
        // available. Its maximum is the same size, so it cannot be made larger.
        QCOMPARE(paths->size(), QSize(1100, 740));
        QCOMPARE(paths->maximumSize(), QSize(1100, 740));
        QSignalSpy finished(paths, &QDialog::finished);
        // Becomes null if the dialog is deleted, which the callback below treats as closed. A
        // plain pointer could be left dangling.
        QPointer<QDialog> sheet(paths);
        bool selectedBeforeClose = false;
        // Samples the sheet at the very moment the selection changes. Looking only after the call
        // would show a closed sheet in either order.
        connect(&r.root->selection(), &LibrarySelection::changed, this,
                [&] { selectedBeforeClose = sheet && sheet->isVisible(); });
        // Closing and selecting both happen within this call, as the checks that follow do not
        // wait.
        r.fakes.openPath(QStringLiteral("s2"));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!selectedBeforeClose);
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s2")));
        QTRY_VERIFY(r.store().story() && r.store().story()->id == QStringLiteral("s2"));

        // Closed without a choice: nothing changes.
        r.store().setShowsPaths(true);
        r.sheet("sheet.paths")->reject();
        QCOMPARE(r.root->selection().id(), std::optional<QString>(QStringLiteral("s2")));
        QVERIFY(!r.store().showsPaths());
    }

    // A missing suggestion and an empty one are different cases: the first leaves the message
    // alone, while the second still adds the blank line after it.
    void signInAlertTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("suggestion");
        QTest::addColumn<QString>("text");
        QTest::newRow("message alone") << "That link expired." << std::optional<QString>() << "That link expired.";
        QTest::newRow("with a suggestion") << "That link expired." << std::optional<QString>("Ask for a new one.")
                                           << "That link expired.\n\nAsk for a new one.";
        QTest::newRow("empty suggestion") << "That link expired." << std::optional<QString>("") << "That link expired.\n\n";
    }
    void signInAlertTexts()
    {
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, suggestion);
        QFETCH(QString, text);
        QCOMPARE(RootAlerts::signInAlertText({.message = message, .suggestion = suggestion}), text);
        // The id is built from the notice's words, message and suggestion joined with nothing
        // between them, so two failures with the same words count as the same notice. A notice
        // without a failure is the success one.
        const RootAlerts::SignInNotice notice{.failure = Store::Trouble{.message = message, .suggestion = suggestion}};
        QCOMPARE(notice.id(), QStringLiteral("failure-") + message + suggestion.value_or(QString()));
        QCOMPARE(RootAlerts::SignInNotice{}.id(), QStringLiteral("success"));
    }

    // Takes one window through a failed sign-in and then a good one, so it also shows that
    // dismissing the first notice leaves the store ready for the next link.
    void signInOutcomes()
    {
        Root r({.savedKey = std::nullopt});
        auto& alerts = r.root->alerts();
        // Set beforehand so that its clearing can be seen; otherwise the later check would hold
        // without the sign-in having done anything.
        r.root->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        // A link that was already spent: the failure alert.
        {
            auto guard = r.h.host().lock();
            r.h.host().state().linkTokens["AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"] = "reader@quillmere.test";
            // The link is entered both as known and as spent, so the host refuses it as used, not
            // as unknown.
            r.h.host().state().spentLinks.insert("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        }
        Pending<void> link(r.store().receive(QUrl(QStringLiteral("quillmere://sign-in?token=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"))));
        QVERIFY(link.waitUntilDone());
        // Signing in closed the reader-power target.
        QVERIFY(!r.root->powers().target());
        QCOMPARE(r.store().signInState().state(), Store::SignInState::State::failed);
        QMessageBox* failure = alerts.signInBox();
        QVERIFY(failure);
        QCOMPARE(failure->text(), QStringLiteral("Couldn’t sign in"));
        // The spent link's own words say to ask for a fresh link, once; it offers no retry of itself.
        QCOMPARE(failure->informativeText(), r.store().signInState().trouble()->message);
        // Plain text keeps words that come from outside from being rendered as markup in the
        // alert.
        QCOMPARE(informativeLabel(failure)->textFormat(), Qt::PlainText);
        QVERIFY(!button(failure, QStringLiteral("Try again")));
        for (QAbstractButton* b : failure->buttons())
            QVERIFY(b->objectName().isEmpty());

        // "OK" returns the store to idle; the notice goes with the box.
        QTest::mouseClick(button(failure, QStringLiteral("OK")), Qt::LeftButton);
        // The store is idle as soon as the click returns, while the box itself goes later and has
        // to be waited for.
        QCOMPARE(r.store().signInState().state(), Store::SignInState::State::idle);
        QTRY_VERIFY(!alerts.signInBox());
        QVERIFY(!alerts.signInNotice());

        // A good link: "Signed in", and "Continue" returns to idle.
        std::string token;
        {
            auto guard = r.h.host().lock();
            token = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
            r.h.host().state().linkTokens[token] = "reader@quillmere.test";
        }
        Pending<void> good(r.store().receive(QUrl(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token))));
        QVERIFY(good.waitUntilDone());
        QTRY_COMPARE(r.store().signInState().state(), Store::SignInState::State::signedIn);
        QMessageBox* success = alerts.signInBox();
        QVERIFY(success);
        QCOMPARE(success->text(), QStringLiteral("Signed in"));
        // The account named in the text is the one the host's state maps this token to.
        QCOMPARE(success->informativeText(),
                 QStringLiteral("You are signed in as reader@quillmere.test. Your stories are here."));
        QTest::mouseClick(button(success, QStringLiteral("Continue")), Qt::LeftButton);
        QCOMPARE(r.store().signInState().state(), Store::SignInState::State::idle);
    }

    // Notices are compared by id: the same id keeps the box that is up, and a different id brings
    // a new box and retires the old one.
    void theSameNoticeKeepsItsBoxANewOneReplacesIt()
    {
        Root r({.savedKey = std::nullopt});
        auto& alerts = r.root->alerts();
        const QString spent = QStringLiteral("DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD");
        {
            auto guard = r.h.host().lock();
            r.h.host().state().linkTokens[spent.toStdString()] = "reader@quillmere.test";
            r.h.host().state().spentLinks.insert(spent.toStdString());
        }
        const QUrl spentLink(QStringLiteral("quillmere://sign-in?token=") + spent);
        Pending<void> first(r.store().receive(spentLink));
        QVERIFY(first.waitUntilDone());
        // Guarded, because the test later waits for this box to be deleted, which turns the
        // pointer null.
        QPointer<QMessageBox> box = alerts.signInBox();
        QVERIFY(box);
        const QString id = alerts.signInNotice()->id();
        // The same failure again: the same box stays.
        Pending<void> again(r.store().receive(spentLink));
        QVERIFY(again.waitUntilDone());
        // Two requests prove that the second attempt really reached the host and failed there, so
        // the box was kept because of the equal id and not because the link was ignored.
        QCOMPARE(r.h.host().count("POST", "/v1/auth/redeem"), 2);
        QCOMPARE(alerts.signInNotice()->id(), id);
        QCOMPARE(alerts.signInBox(), box.data());
        // Another failure replaces it.
        Pending<void> unknown(r.store().receive(QUrl(QStringLiteral("quillmere://sign-in?token=EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"))));
        QVERIFY(unknown.waitUntilDone());
        QVERIFY(alerts.signInNotice()->id() != id);
        QVERIFY(alerts.signInBox());
        QVERIFY(alerts.signInBox() != box.data());
        QTRY_VERIFY(!box);
        // Built by the function tested earlier, so it holds whether or not this failure carries a
        // suggestion.
        QCOMPARE(alerts.signInBox()->informativeText(), RootAlerts::signInAlertText(*r.store().signInState().trouble()));
    }

    // A link that arrives during a session is only held as a pending switch. Redeeming it is left
    // until the reader agrees, and declining drops it.
    void aLinkWhileSignedInWaitsForTheReader()
    {
        Root r;
        auto& alerts = r.root->alerts();
        const std::string token = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC";
        {
            auto guard = r.h.host().lock();
            r.h.host().state().linkTokens[token] = "other@quillmere.test";
        }
        const QUrl link(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token));
        Pending<void> first(r.store().receive(link));
        // Receiving ends without any redeeming; what remains is the pending question.
        QVERIFY(first.waitUntilDone());
        QVERIFY(r.store().signInSwitchPending());
        QMessageBox* ask = alerts.switchBox();
        QVERIFY(ask);
        QCOMPARE(ask->text(), QStringLiteral("Use this sign-in link?"));
        QCOMPARE(ask->informativeText(),
                 QStringLiteral("You are already signed in. This link may switch you to another account and its stories."));
        // Return and Escape both keep the present account, so switching takes a deliberate press
        // of the other button.
        QCOMPARE(ask->defaultButton(), button(ask, QStringLiteral("Stay signed in")));
        QCOMPARE(ask->escapeButton(), button(ask, QStringLiteral("Stay signed in")));
        // Declined: nothing is redeemed.
        QTest::keyClick(ask, Qt::Key_Escape);
        QVERIFY(!r.store().signInSwitchPending());
        QVERIFY(testsupport::laterRequestAnswered(r.store()));
        // Counted only after a later request has been answered, so a redeem sent in spite of the
        // refusal would have had its chance to show up.
        QCOMPARE(r.h.host().count("POST", "/v1/auth/redeem"), 0);
        QTRY_VERIFY(!alerts.switchBox());

        // Confirmed: redeemed once.
        Pending<void> second(r.store().receive(link));
        QVERIFY(second.waitUntilDone());
        QVERIFY(alerts.switchBox());
        QTest::mouseClick(button(alerts.switchBox(), QStringLiteral("Use link")), Qt::LeftButton);
        QTRY_COMPARE(r.store().signInState().state(), Store::SignInState::State::signedIn);
        QVERIFY(testsupport::laterRequestAnswered(r.store()));
        // The count covers the whole test, so 1 means that the confirmed link was redeemed once
        // and the declined one not at all.
        QCOMPARE(r.h.host().count("POST", "/v1/auth/redeem"), 1);
    }

    void theProgressCardShowsWhileSigningIn()
    {
        Root r({.savedKey = std::nullopt});
        QVERIFY(!r.root->progressCard());
        const std::string token = "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG";
        {
            auto guard = r.h.host().lock();
            r.h.host().state().linkTokens[token] = "reader@quillmere.test";
        }
        // Keeps the redeem request unanswered, which holds the store in the signing-in state long
        // enough to examine the card.
        auto held = r.h.host().hold("POST", "/v1/auth/redeem");
        Pending<void> link(r.store().receive(QUrl(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token))));
        // Waits for the state and not for the receive itself, which cannot finish until the held
        // request is released below.
        QTRY_VERIFY(r.store().signInState().isSigningIn());
        // Over the splash, along the bottom with 24 points around it.
        QVERIFY(r.root->progressCard());
        QVERIFY(r.root->progressCard()->isVisible());
        QCOMPARE(r.root->content()->objectName(), QStringLiteral("signin.splash"));
        // QRect's right and bottom are the last pixels inside the card, hence 25 for a margin of
        // 24. In a window 1200 wide the right edge is 1175, which leaves pixels 1176 to 1199 free;
        // at a height of 820 the bottom is 795.
        const QRect card = r.root->progressCard()->geometry();
        QCOMPARE(card.left(), 24);
        QCOMPARE(card.right(), r.root->width() - 25);
        QCOMPARE(card.bottom(), r.root->height() - 25);
        held->release();
        QVERIFY(link.waitUntilDone());
        QTRY_COMPARE(r.store().signInState().state(), Store::SignInState::State::signedIn);
        // Checked without waiting: the card must already be gone when the store counts as signed
        // in.
        QVERIFY(!r.root->progressCard());
    }

    void theUpdateAlertOverTheSplash()
    {
        // The version contains markup on purpose. If either label took rich text, the tags would
        // vanish from view, so the test asks for the literal text and for the plain format.
        AppUpdate::Release release{.version = QStringLiteral("<b>2.4</b>"), .build = 61, .url = QStringLiteral("/d/q.tar.gz"),
                                   .bytes = {}, .sha256 = {}, .state = QStringLiteral("ready")};
        Root r({.savedKey = std::nullopt}, AppUpdate::State::available(release));
        auto& alerts = r.root->alerts();
        // The result of the update check reaches the alerts through a task, so the box is waited
        // for and not expected when the constructor returns.
        QTRY_VERIFY(alerts.updateBox());
        QCOMPARE(r.root->content()->objectName(), QStringLiteral("signin.splash"));
        QMessageBox* box = alerts.updateBox();
        QCOMPARE(box->text(), QStringLiteral("A Quillmere update is available"));
        QCOMPARE(box->informativeText(), QStringLiteral("Quillmere <b>2.4</b>, build 61, is available."));
        QCOMPARE(informativeLabel(box)->textFormat(), Qt::PlainText);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QTest::mouseClick(button(box, QStringLiteral("Download update")), Qt::LeftButton);
        // The release gives only a path, and the link opened is that path resolved against the
        // product site.
        QCOMPARE(r.opened, QList<QUrl>{QUrl(QStringLiteral("https://quillmere.test/d/q.tar.gz"))});
        QVERIFY(!alerts.availableUpdate());
        QTRY_VERIFY(!alerts.updateBox());
    }

    // An offer whose address is not a web link is still shown, but accepting it hands nothing to
    // the browser and simply ends the offer.
    void anUpdateWithoutALinkOnlyCloses()
    {
        AppUpdate::Release release{.version = QStringLiteral("2.4"), .build = 61, .url = QStringLiteral("file:///etc/passwd"),
                                   .bytes = {}, .sha256 = {}, .state = QStringLiteral("ready")};
        Root r({}, AppUpdate::State::available(release));
        QTRY_VERIFY(r.root->alerts().updateBox());
        QTest::mouseClick(button(r.root->alerts().updateBox(), QStringLiteral("Download update")), Qt::LeftButton);
        QVERIFY(r.opened.isEmpty());
        QVERIFY(!r.root->alerts().availableUpdate());
        // "Later" on another offer closes without opening anything either.
        r.root->alerts().setAvailableUpdate(release);
        // The offer was set again directly, without another update check, so the box is looked up
        // anew; the earlier one belonged to the dismissed offer.
        QTest::mouseClick(button(r.root->alerts().updateBox(), QStringLiteral("Later")), Qt::LeftButton);
        QVERIFY(r.opened.isEmpty());
        QVERIFY(!r.root->alerts().availableUpdate());
    }

    // The browser does not take the download link: the reader is told so and
    // can copy the link.
    void aDownloadTheBrowserRefusesOffersTheLinkToCopy()
    {
        AppUpdate::Release release{.version = QStringLiteral("2.4"), .build = 61, .url = QStringLiteral("/d/q.tar.gz"),
                                   .bytes = {}, .sha256 = {}, .state = QStringLiteral("ready")};
        Root r({}, AppUpdate::State::available(release));
        // Changed after the window was built, which works because the opener reads it when it is
        // called.
        r.browserTakesLinks = false;
        QTRY_VERIFY(r.root->alerts().updateBox());
        QTest::mouseClick(button(r.root->alerts().updateBox(), QStringLiteral("Download update")), Qt::LeftButton);
        const QUrl link(QStringLiteral("https://quillmere.test/d/q.tar.gz"));
        // The refused link is in the list too, so the browser was really asked, and asked once.
        QCOMPARE(r.opened, QList<QUrl>{link});
        QTRY_VERIFY(r.root->alerts().linkNotOpenedBox());
        QMessageBox* told = r.root->alerts().linkNotOpenedBox();
        QTRY_VERIFY(told->isVisible());
        QCOMPARE(told->text(), QStringLiteral("Quillmere couldn’t open your browser."));
        QVERIFY(told->informativeText().endsWith(link.toString()));
        // Emptied first so that text left from elsewhere cannot make the copy appear to have
        // worked.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(button(told, QStringLiteral("Copy link")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), link.toString());
        QTRY_VERIFY(!r.root->alerts().linkNotOpenedBox());
    }

    // A relative link on a site that is not https resolves to no link: nothing
    // plain-http leaves for the browser, as on the account sheet.
    void aRelativeDownloadOnAPlainHttpSiteOpensNothing()
    {
        AppUpdate::Release release{.version = QStringLiteral("2.4"), .build = 61, .url = QStringLiteral("/d/q.tar.gz"),
                                   .bytes = {}, .sha256 = {}, .state = QStringLiteral("ready")};
        // Builds the window directly because Root fixes an https product site. The store and the
        // list come first, so both outlive the window that refers to them.
        StoreHarness h;
        QList<QUrl> opened;
        RootView root(h.store(), RootView::Args{.alerts = {.openUrl = immediateOpener([&opened](const QUrl& u) {
                                                               opened << u;
                                                               return true;
                                                           }),
                                                           .checkForUpdate = [release] { return Root::ready(AppUpdate::State::available(release)); },
                                                           .productSite = QUrl(QStringLiteral("http://127.0.0.1:8787"))}});
        root.show();
        QTRY_VERIFY(root.alerts().updateBox());
        QTest::mouseClick(button(root.alerts().updateBox(), QStringLiteral("Download update")), Qt::LeftButton);
        // Gives an opening that was started by the click time to happen before the list is found
        // empty.
        QVERIFY(testsupport::laterRequestAnswered(h.store()));
        QVERIFY(opened.isEmpty());
        // No box about an unopened link either: the browser was never asked, so there is no
        // refusal to report.
        QVERIFY(!root.alerts().linkNotOpenedBox());
    }

    // There is no box to wait for, so an answered request serves as the delay after which an alert
    // would have had its chance to appear.
    void nothingNewerShowsNothing()
    {
        Root r({}, AppUpdate::State::current());
        QVERIFY(testsupport::laterRequestAnswered(r.store()));
        QVERIFY(!r.root->alerts().updateBox());
    }
};

// Creates the application object before any test runs, which the widgets, the clipboard and the
// event dispatcher need. The moc output is included below because the class with Q_OBJECT is
// declared in a source file.
QTEST_MAIN(TestRootView)
#include "tst_rootview.moc"
