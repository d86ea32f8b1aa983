// The library column as a reader meets it over the whole application: a
// library the host has not answered yet is loading, one it could not read
// says why with "Try again" and is read again when the host answers, and
// never looks like an empty library; the foot of the column keeps "Account"
// whole however narrow the column and however long the status line; and a
// story's row shows its latest passage however that passage reached the app.

#include "apptesting.h"
#include "library/emptyshelf.h"
#include "hoststate.h"
#include "library/librarymodel.h"
#include "library/libraryrowdelegate.h"
#include "library/libraryview.h"
#include "reading/composerview.h"
#include "reading/readerview.h"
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
#include "faults.h"
#include "emberbutton.h"
#include "heardwords.h"
#include "inkfield.h"
#include "problemvoice.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextEdit>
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

    // The reader clicks the story's row; true once its passages are read.
    bool openFromLibrary(const QString& id = QStringLiteral("s1"))
    {
        QListView* list = library()->list();
        const QModelIndex row = rowOf(id);
        if (!row.isValid() || !QTest::qWaitFor([&] { return list->visualRect(row).height() > 0; }))
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        return QTest::qWaitFor([&] {
            return store().story() && store().story()->id == id && root()->findChild<ReaderView*>() &&
                   root()->findChild<ReaderView*>()->isVisible() && root()->findChild<ReaderView*>()->isFinished() &&
                   !store().isBusy(StoryStore::Busy::story);
        });
    }
    // The reader writes `move` in the composer and sends it with Ctrl+Return.
    void sendMove(const QString& move)
    {
        QTextEdit* field = root()->findChild<ReaderView*>()->composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, move);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    }
    // The row of the library list that stands for story `id`, found by its name.
    QModelIndex rowOf(const QString& id)
    {
        auto* list = testsupport::control<QListView>(library(), QStringLiteral("library.list"));
        if (!list)
            return {};
        QAbstractItemModel* model = list->model();
        const QModelIndexList found = model->match(model->index(0, 0), LibraryModel::IdentifierRole,
                                                   QStringLiteral("library.story.") + id, 1, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found.first();
    }
    // What the row of story `id` shows now.
    LibraryRowDelegate::Texts rowTexts(const QString& id = QStringLiteral("s1"))
    {
        const QModelIndex row = rowOf(id);
        const HostAPI::StorySummary* summary = row.isValid() ? library()->model()->summary(row) : nullptr;
        return summary ? LibraryRowDelegate::texts(*summary, clock.now(), QLocale()) : LibraryRowDelegate::Texts{};
    }
    // The latest passage of the open story as the reader reads it, as a
    // story's row shows it: the count of its passages and its last words.
    std::pair<QString, QString> latestPassage()
    {
        const Domain::Story& story = *store().story();
        const std::optional<Domain::QuillmereVariant> shown = story.turns.last().selectedVariant();
        return {LibraryRowDelegate::passageCount(story.turns.size()),
                LibraryRowDelegate::shownText(shown ? shown->quillmere.left(140) : QString())};
    }
};

// The ways a passage reaches the app for good.
enum class PassageEnding {
    written,           // its stream ends as the host wrote it
    cutOffFinished,    // its stream is cut off; the host had finished it
    cutOffWritingOn,   // its stream is cut off; the host goes on writing it and the app follows
    noAnswer,          // the host writes it, and not a byte of answer comes back
    cutOffHostAway,    // cut off, then the host answers 503 twice before it says it is done
    cutOffSignedOut,   // cut off, then the host refuses the key; the reader signs in again
    otherWindowFirst,  // another window wrote a passage first: the move is refused and the story read again
    otherWindowWriting,  // another window's passage is being written: the move is refused and that passage followed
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

    void aStorysRowShowsItsLatestPassageHoweverItCame_data()
    {
        QTest::addColumn<PassageEnding>("ending");
        QTest::newRow("written") << PassageEnding::written;
        QTest::newRow("cut off, finished by the host") << PassageEnding::cutOffFinished;
        QTest::newRow("cut off, the host writing on") << PassageEnding::cutOffWritingOn;
        QTest::newRow("no answer at all") << PassageEnding::noAnswer;
        QTest::newRow("cut off, the host away a while") << PassageEnding::cutOffHostAway;
        QTest::newRow("cut off, signed in again") << PassageEnding::cutOffSignedOut;
        QTest::newRow("another window wrote first") << PassageEnding::otherWindowFirst;
        QTest::newRow("another window is writing") << PassageEnding::otherWindowWriting;
    }
    // A move sent from the open story, and the passage that ends up as the
    // story's latest, however it reached the app: the story's row in the
    // library shows that passage (its words and the count of passages) as it
    // does after a passage written without a fault, with nothing else done.
    void aStorysRowShowsItsLatestPassageHoweverItCame()
    {
        QFETCH(PassageEnding, ending);
        const std::string turnsRoute = "/v1/stories/:id/turns";
        const std::string liveRoute = "/v1/stories/:id/live";
        App a;
        a.start();
        QTRY_VERIFY(a.store().connection().isReady());
        QTRY_COMPARE(a.rowTexts().count, QStringLiteral("2 passages"));
        QVERIFY(a.openFromLibrary());
        const QString move = QStringLiteral("Light the lamp");
        using Dropped = storyhost::HostState::DroppedPassage;
        const auto fault = [&](int frames, Dropped outcome) {
            auto guard = a.host->lock();
            a.host->state().turnFaults["s1"].push_back(storyhost::HostState::TurnFault{frames, outcome, false});
        };
        const std::string otherProse = "Someone else opened the shutters, and the wind came in off the sea.";
        const int passages = 3;
        switch (ending) {
        case PassageEnding::written:
            break;
        case PassageEnding::cutOffFinished:
            fault(3, Dropped::finished);
            break;
        case PassageEnding::cutOffWritingOn:
            fault(2, Dropped::stillWriting);
            break;
        case PassageEnding::noAnswer: {
            storyhost::StoryHost& host = *a.host;
            host.onArrival("POST", turnsRoute, [&host](const storyhost::Request&) {
                auto guard = host.lock();
                storyhost::Json& story = *storyhost::findStory(host.state(), "s1");
                story["turns"].push_back(storyhost::makeTurn(int(story["turns"].size()) + 1, "act", "Light the lamp",
                                                             "You light the lamp, and the harbour answers."));
                story["revision"] = story["revision"].get<int64_t>() + 1;
            });
            host.script("POST", turnsRoute, storyhost::faults::dropConnection());
            break;
        }
        case PassageEnding::cutOffHostAway:
            fault(3, Dropped::finished);
            a.host->script("GET", liveRoute, Response::error(503, "unavailable", "Later."), 2);
            break;
        case PassageEnding::cutOffSignedOut:
            fault(3, Dropped::finished);
            a.host->script("GET", liveRoute, Response::error(401, "unauthorized", "Sign in again."), 5);
            break;
        case PassageEnding::otherWindowFirst: {
            auto guard = a.host->lock();
            storyhost::Json& story = *storyhost::findStory(a.host->state(), "s1");
            story["turns"].push_back(storyhost::makeTurn(3, "act", "Open the shutters", otherProse));
            story["revision"] = story["revision"].get<int64_t>() + 1;
            break;
        }
        case PassageEnding::otherWindowWriting: {
            auto guard = a.host->lock();
            a.host->state().livePassages["s1"] = storyhost::HostState::LivePassage{
                false, otherProse, false, storyhost::Json{{"mode", "act"}, {"text", "Open the shutters"}}};
            break;
        }
        }
        a.sendMove(move);
        if (ending == PassageEnding::cutOffSignedOut) {
            QTRY_VERIFY(a.store().requiresSignIn());
            a.host->clearScripts();
            testsupport::finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
            QTRY_VERIFY(a.store().connection().isReady() && a.store().libraryLoaded());
            QVERIFY(a.openFromLibrary());
        }
        // With the host away, the app asks again as the clock moves on.
        const qint64 step = ending == PassageEnding::cutOffHostAway ? 200 : 0;
        QTRY_VERIFY((a.clock.advance(step),
                     a.store().story() && a.store().story()->turns.size() == passages && !a.store().isGenerating()));
        QTRY_VERIFY(!a.store().isBusy(StoryStore::Busy::story));
        if (ending == PassageEnding::otherWindowFirst || ending == PassageEnding::otherWindowWriting)
            QCOMPARE(a.store().story()->turns.last().selectedVariant()->quillmere, QString::fromStdString(otherProse));
        else
            QCOMPARE(a.store().story()->turns.last().action.text, move);
        QCOMPARE(a.host->count("POST", turnsRoute), 1);

        const auto [count, words] = a.latestPassage();
        QCOMPARE(count, QStringLiteral("3 passages"));
        QVERIFY(!words.isEmpty());
        QTRY_COMPARE(a.rowTexts().count, count);
        QTRY_COMPARE(a.rowTexts().blurb, words);
    }

    // The host does not answer: "Quillmere is unavailable" and "Account"
    // share the foot of the narrowest column, and the status line yields.
    // The reader types in "Find a story", Tabs to the one row found (the row
    // Qt reports focused), and presses Return: that story opens, the
    // keyboard goes into its reading screen (the composer's field) and the
    // story's title is told. Return on a row already chosen goes in too.
    void aStoryFoundOpensWithTabThenReturn()
    {
        App a;
        a.start();
        QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* search = a.library()->findChild<SearchField*>(QStringLiteral("library.search"));
        QVERIFY(search);
        search->entry()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search->entry());
        QTest::keyClicks(search->entry(), QStringLiteral("Salt"));
        QListView* list = a.library()->list();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        testsupport::HeardWords heard;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // The row told as focused is the current one; nothing is chosen yet.
        QCOMPARE(list->currentIndex(), a.rowOf(QStringLiteral("s2")));
        QVERIFY(!a.store().story());
        QTest::keyClick(list, Qt::Key_Return);
        ReaderView* reader = nullptr;
        QTRY_VERIFY(a.store().story() && a.store().story()->id == QStringLiteral("s2") &&
                    (reader = a.root()->findChild<ReaderView*>()) && reader->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), reader->composer()->field());
        QTRY_VERIFY2(heard.texts.contains(QStringLiteral("Salt and Iron")), qPrintable(heard.texts.join(" | ")));

        // Back in the list, Return on the chosen row goes into the story again.
        list->setFocus(Qt::BacktabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), reader->composer()->field());
        QCOMPARE(a.store().story()->id, QStringLiteral("s2"));
    }

    // Down still only moves through the rows: the story it chooses opens
    // and the keyboard stays in the list.
    void downChoosesTheFirstRowAndStaysInTheList()
    {
        App a;
        a.start();
        QTRY_COMPARE(a.library()->model()->rowCount(), 2);
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QListView* list = a.library()->list();
        list->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        const QModelIndex first = list->model()->index(0, 0);
        QCOMPARE(list->currentIndex(), first);
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_VERIFY(a.store().story() &&
                    a.store().story()->id == first.data(LibraryModel::IdRole).toString());
        QTRY_VERIFY(a.root()->findChild<ReaderView*>() && a.root()->findChild<ReaderView*>()->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), list);
    }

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
