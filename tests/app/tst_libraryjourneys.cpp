// The library column as a reader meets it over the whole application: a
// library the host has not answered yet is loading, one it could not read
// says why with "Try again" and is read again when the host answers, and
// never looks like an empty library; the foot of the column keeps "Account"
// whole however narrow the column and however long the status line.

#include "apptesting.h"
#include "library/emptyshelf.h"
#include "hoststate.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "mainwindow.h"
#include "notice.h"
#include "quillmereapp.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"
#include "welcome/servicestatusline.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "heardwords.h"
#include "problemvoice.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

using storyhost::Response;

namespace {

// Two stories on the host; the test scripts it, then starts the app.
struct App : apptesting::RunningApp {
    App() : RunningApp(apptesting::deferred)
    {
        auto guard = host->lock();
        storyhost::seedStory(host->state(), "s1", 2, "The Lantern Road");
        storyhost::seedStory(host->state(), "s2", 1, "Salt and Iron");
    }
    void start()
    {
        // The host's build: no update alert over the window.
        RunningApp::start([](AppServices& services) { services.runningBuild = 1; });
    }
    LibraryView* library()
    {
        LibraryView* view = nullptr;
        [&] { QTRY_VERIFY((view = root()->findChild<LibraryView*>()) != nullptr); }();
        return view;
    }
    static bool shown(QWidget* w) { return w && w->isVisible(); }
    // The welcome of an empty library, with its own idea button.
    bool welcomeShown()
    {
        return shown(library()->emptyShelf()) ||
               shown(library()->findChild<QWidget*>(QStringLiteral("library.ownIdea")));
    }
    Notice* loadProblem() { return library()->findChild<Notice*>(QStringLiteral("library.loadProblem")); }
};

} // namespace

class TestLibraryJourneys : public QObject {
    Q_OBJECT

private slots:
    // The host answers its health but not the library: the column says so,
    // offers "Try again" and never shows the first-story welcome.
    void aLibraryThatFailedToLoadSaysSoAndTriesAgain()
    {
        App a;
        a.host->script("GET", "/v1/stories", Response::error(500, "server_error", "The shelf fell over."), 50);
        a.start();
        QTRY_VERIFY(a.store().connection().isReady());
        QTRY_VERIFY(App::shown(a.loadProblem()));
        QVERIFY(!a.welcomeShown());
        QVERIFY(!App::shown(a.library()->findChild<QWidget*>(QStringLiteral("library.loading"))));
        QCOMPARE(a.library()->model()->rowCount(), 0);
        QVERIFY(a.store().libraryTrouble());
        QVERIFY(!a.store().libraryLoaded());

        // "Try again" with the host mended: the stories come back.
        a.host->clearScripts();
        EmberButton* again = a.loadProblem()->actionButton();
        QVERIFY(again);
        QCOMPARE(again->text(), QStringLiteral("Try again"));
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        QTRY_VERIFY(a.library()->list()->isVisible());
        QVERIFY(!App::shown(a.loadProblem()));
        QVERIFY(!a.welcomeShown());
    }

    // Nobody presses anything: the next time the host answers its health,
    // the library that never loaded is read again.
    void aLibraryThatFailedIsReadAgainWhenTheHostAnswers()
    {
        App a;
        a.host->script("GET", "/v1/stories", Response::error(503, "unavailable", "Later."), 50);
        a.start();
        QTRY_VERIFY(App::shown(a.loadProblem()));
        a.host->clearScripts();
        const int healthBefore = a.host->count("GET", "/v1/health");
        const int readsBefore = a.host->count("GET", "/v1/stories");
        // The connection watch's next beat, however late its wait began:
        // the clock moves on a second at a time until the host is asked.
        QTRY_VERIFY((a.clock.advance(1'000), a.host->count("GET", "/v1/health") > healthBefore));
        QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        QVERIFY(a.host->count("GET", "/v1/stories") > readsBefore);
        QVERIFY(a.library()->list()->isVisible());
        QVERIFY(!App::shown(a.loadProblem()));
    }

    // A library the host holds back is loading, not empty, until it comes.
    void aHeldLibraryShowsLoadingUntilItArrives()
    {
        App a;
        auto held = a.host->hold("GET", "/v1/stories", 2);
        a.start();
        QTRY_VERIFY(a.store().connection().isReady());
        QTRY_VERIFY(held->arrived() >= 1);
        QWidget* loading = a.library()->findChild<QWidget*>(QStringLiteral("library.loading"));
        QTRY_VERIFY(App::shown(loading));
        QCOMPARE(loading->accessibleName(), QStringLiteral("Loading your library."));
        QVERIFY(!a.welcomeShown());
        QVERIFY(!App::shown(a.loadProblem()));
        held->release();
        QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        QTRY_VERIFY(!loading->isVisible());
        QVERIFY(a.library()->list()->isVisible());
    }

    // The host answers with no stories: that library is empty, and the
    // welcome shows once it is known.
    void anEmptyLibraryStillWelcomes()
    {
        App a;
        {
            auto guard = a.host->lock();
            a.host->state().stories.clear();
        }
        a.start();
        QTRY_VERIFY(a.store().libraryLoaded());
        QTRY_VERIFY(a.welcomeShown());
        QVERIFY(!App::shown(a.loadProblem()));
    }

    // A library that could not be read, or a host that cannot be reached,
    // is heard once as its notice comes, in the words it shows: not again
    // as the column's rows are made again around it.
    void aLibraryTroubleIsHeardOnceAsItComes_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("library not read") << false;
        QTest::newRow("host unreachable") << true;
    }
    void aLibraryTroubleIsHeardOnceAsItComes()
    {
        QFETCH(bool, unreachable);
        App a;
        if (unreachable)
            a.host->script("GET", "/v1/health", Response::error(404, "not_found", "Nothing here."), 100);
        else
            a.host->script("GET", "/v1/stories", Response::error(500, "server_error", "The shelf fell over."), 50);
        testsupport::HeardWords heard;
        a.start();
        const QString name = unreachable ? QStringLiteral("library.unreachable") : QStringLiteral("library.loadProblem");
        const auto notice = [&] { return a.library()->findChild<Notice*>(name); };
        QTRY_VERIFY(App::shown(notice()));
        const QString words = ProblemVoice::wordsOf(notice());
        QVERIFY(!words.isEmpty());
        QTRY_VERIFY2(heard.texts.contains(words), qPrintable(heard.texts.join(QStringLiteral(" | "))));
        // The rows made again: a search typed and cleared, the library read
        // again (its stories come beside an unreachable host's notice).
        auto* search = a.library()->findChild<SearchField*>(QStringLiteral("library.search"));
        QVERIFY(search);
        QTest::keyClicks(search->entry(), QStringLiteral("Lantern"));
        search->setText(QString());
        if (unreachable) {
            testsupport::finish(a.store().refreshLibrary());
            QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        }
        QCoreApplication::processEvents();
        QVERIFY(App::shown(notice()));
        QCOMPARE(ProblemVoice::wordsOf(notice()), words);
        QVERIFY2(heard.texts.count(words) == 1, qPrintable(heard.texts.join(QStringLiteral(" | "))));
    }

    // The host does not answer: "Quillmere is unavailable" and "Account"
    // share the foot of the narrowest column, and the status line yields.
    void accountStaysWholeBesideALongStatus()
    {
        App a;
        a.host->script("GET", "/v1/health", Response::error(404, "not_found", "Nothing here."), 100);
        a.start();
        QTRY_COMPARE(a.store().connection().state(), Store::Connection::State::unreachable);
        QSplitter* split = a.root()->splitView();
        split->setSizes({0, 4000});
        QWidget* column = split->widget(0);
        QTRY_COMPARE(column->width(), column->minimumWidth());
        auto* account = a.library()->findChild<QPushButton*>(QStringLiteral("library.account"));
        QVERIFY(account);
        auto* status = a.library()->findChild<ServiceStatusLine*>();
        QVERIFY(status && status->isVisible());
        QTRY_VERIFY(account->width() >= account->sizeHint().width());
        QCOMPARE(account->text(), QStringLiteral("Account"));
        // Inside the column, clear of the status line.
        const QRect inColumn(account->mapTo(column, QPoint(0, 0)), account->size());
        QVERIFY(column->rect().contains(inColumn));
        QVERIFY(status->mapTo(column, QPoint(status->width(), 0)).x() <= inColumn.left());
        // What the line shows fits it; its tooltip and name keep the whole text.
        QLabel* line = status->line();
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QCOMPARE(status->fullText(), QStringLiteral("Quillmere is unavailable"));
        QCOMPARE(status->toolTip(), QStringLiteral("Quillmere is unavailable"));
        QCOMPARE(status->accessibleName(), QStringLiteral("Quillmere is unavailable."));

        // Wide again, the whole text shows.
        split->setSizes({380, 4000});
        QTRY_COMPARE(line->text(), QStringLiteral("Quillmere is unavailable"));

        // And the button still does its work.
        split->setSizes({0, 4000});
        QTRY_COMPARE(column->width(), column->minimumWidth());
        QTest::mouseClick(account, Qt::LeftButton);
        QTRY_VERIFY(a.store().showsAccount());
    }
};

QTEST_MAIN(TestLibraryJourneys)
#include "tst_libraryjourneys.moc"
