// A move the host did not write, in the whole application on the stand-in
// host: whatever the reader does next (another story, a rewrite, "Stop
// waiting", a session that ends, a relaunch), the move waits in its own
// story's composer and is never sent again unless the reader sends it.

#include "apptesting.h"
#include "faults.h"
#include "hoststate.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"

#include "emberbutton.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "notice.h"
#include "reading/composerview.h"
#include "reading/readerfoot.h"
#include "reading/readerview.h"
#include "reading/readingcolumn.h"

#include <QAbstractButton>
#include <QListView>
#include <QTest>
#include <QTextEdit>

namespace {

const std::string keptMovesTurns = "/v1/stories/:id/turns";

// Stories "s1" and "s2" on the host, the newest build (no update notice).
struct KeptMovesApp : apptesting::RunningApp {
    KeptMovesApp()
        : RunningApp([](storyhost::Json&,
                        storyhost::HostState& state) { storyhost::seedStory(state, "s2", 2, "The Salt Road"); },
                     [](AppServices& services) { services.runningBuild = 1'000'000; })
    {
    }
    ReaderView* reader() { return app->mainWindow()->findChild<ReaderView*>(); }
    ComposerView* composer() { return reader() ? reader()->composer() : nullptr; }

    // The reader clicks the story's row in the library and the story shows.
    bool openRow(const QString& id)
    {
        if (!QTest::qWaitFor([&] { return store().connection().isReady() && store().library().size() >= 2; }))
            return false;
        auto* sidebar = app->mainWindow()->findChild<LibraryView*>();
        if (!sidebar)
            return false;
        QListView* list = sidebar->list();
        const int row = sidebar->model()->rowOf(id);
        if (row < 0 || !QTest::qWaitFor([&] { return list->visualRect(sidebar->model()->index(row)).height() > 0; }))
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sidebar->model()->index(row)).center());
        return QTest::qWaitFor([&] {
            return store().story() && store().story()->id == id && !store().openingStoryID() && composer() &&
                   composer()->isVisible();
        });
    }
    void typeAndSend(const QString& move)
    {
        QTextEdit* field = composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, move);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    }
    Notice* footNotice(const QString& action)
    {
        if (!reader())
            return nullptr;
        for (Notice* notice : reader()->column()->foot()->notices())
            if (notice->isVisible() && notice->actionButton() && notice->actionButton()->text() == action)
                return notice;
        return nullptr;
    }
    int hostTurns(const std::string& id)
    {
        auto guard = host->lock();
        return int(storyhost::findStory(host->state(), id)->at("turns").size());
    }
    std::string hostLastMove(const std::string& id)
    {
        auto guard = host->lock();
        return storyhost::findStory(host->state(), id)->at("turns").back().at("action").value("text", std::string());
    }
};

const QString lampMove = QStringLiteral("Climb to the lamp room");

} // namespace

class TestKeptMoves : public QObject {
    Q_OBJECT

private slots:
    void aMoveNotWrittenWaitsInItsComposer_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another story opened") << QStringLiteral("another story");
        QTest::newRow("a rewrite asked for") << QStringLiteral("rewrite");
        QTest::newRow("the same reader signed in again") << QStringLiteral("sign in");
        QTest::newRow("a move sent in another story after a relaunch") << QStringLiteral("relaunch");
    }
    // The host fails the move and writes nothing: the foot offers "Try
    // again". The reader does something else instead; back in the story,
    // the move is in the composer, with nothing offered twice, and sent
    // again only when the reader sends it, once.
    void aMoveNotWrittenWaitsInItsComposer()
    {
        QFETCH(QString, next);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        a.typeAndSend(lampMove);
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));
        QVERIFY(a.composer()->text().isEmpty());
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);

        if (next == QStringLiteral("another story")) {
            QVERIFY(a.openRow(QStringLiteral("s2")));
            QVERIFY(a.composer()->text().isEmpty());
            QVERIFY(a.openRow(QStringLiteral("s1")));
        } else if (next == QStringLiteral("rewrite")) {
            QAbstractButton* retry = nullptr;
            QTRY_VERIFY([&] {
                for (QAbstractButton* button : a.reader()->findChildren<QAbstractButton*>(QStringLiteral("passage.retry")))
                    if (button->isVisible() && button->isEnabled())
                        retry = button;
                return retry != nullptr;
            }());
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 1);
            QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.last().variants.size() == 2);
        } else if (next == QStringLiteral("sign in")) {
            a.host->script("GET", "/v1/auth/me", storyhost::Response::error(401, "unauthorized", "Sign in again."), 5);
            QTRY_VERIFY((a.clock.advance(1'000), a.store().requiresSignIn()));
            a.host->clearScripts();
            testsupport::finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
            QVERIFY(a.openRow(QStringLiteral("s1")));
        } else {
            a.relaunch();
            QVERIFY(a.openRow(QStringLiteral("s2")));
            a.typeAndSend(QStringLiteral("Walk down to the pier"));
            QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
            QVERIFY(a.openRow(QStringLiteral("s1")));
        }

        QTRY_COMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.composer()->mode(), Domain::ActionMode::act);
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesTurns), next == QStringLiteral("relaunch") ? 2 : 1);
        QCOMPARE(a.hostTurns("s1"), 2);

        // Sent by the reader, it is written once.
        QTest::keyClick(a.composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QCOMPARE(a.hostTurns("s1"), 3);
        QCOMPARE(QString::fromStdString(a.hostLastMove("s1")), lampMove);
        QVERIFY(a.composer()->text().isEmpty());
    }

    void stoppingTheWaitLosesNoMove_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("the host wrote it after all") << true;
        QTest::newRow("the host wrote nothing") << false;
    }
    // The host holds the move without a word and the reader stops waiting:
    // the move is back in the composer at once. A move the host then
    // writes leaves it once the story is read again; one it never writes
    // stays there. It was sent once.
    void stoppingTheWaitLosesNoMove()
    {
        QFETCH(bool, written);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        // The answer, held back, is chosen as the move arrives.
        if (!written)
            a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "Stopped."));
        auto held = a.host->hold("POST", keptMovesTurns);
        a.typeAndSend(lampMove);
        QTRY_COMPARE(held->arrived(), 1);
        EmberButton* stop = a.composer()->stopButton();
        QTRY_VERIFY(stop->isVisible() && stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY(!a.store().isGenerating());
        QTRY_COMPARE(a.composer()->text(), lampMove);

        held->release();
        QTRY_COMPARE(a.host->count("POST", keptMovesTurns), 1);
        QTRY_COMPARE(a.hostTurns("s1"), written ? 3 : 2);
        testsupport::finish(a.store().refreshStory());
        QTRY_COMPARE(a.store().story()->turns.size(), written ? 3 : 2);
        QTRY_COMPARE(a.composer()->text(), written ? QString() : lampMove);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);
    }
};

QTEST_MAIN(TestKeptMoves)
#include "tst_keptmoves.moc"
