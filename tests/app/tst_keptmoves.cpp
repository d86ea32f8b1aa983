// A move the host did not write, in the whole application on the stand-in
// host: whatever the reader does next (another story, a rewrite, "Stop
// waiting", a session that ends, a relaunch), the move waits in its own
// story's composer, and a direction on its own story's direction page, and
// is never sent again unless the reader sends it.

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

#include "drafting/composerdraft.h"
#include "drafting/directiondraft.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"

#include "emberbutton.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "notice.h"
#include "reading/composerview.h"
#include "reading/readerfoot.h"
#include "reading/readerview.h"
#include "reading/readingcolumn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

const std::string keptMovesTurns = "/v1/stories/:id/turns";
const std::string keptMovesRetry = "/v1/stories/:id/retry";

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
    // What the reader does instead of "Try again", ending back in story s1:
    // opens story s2 (where `emptyThere` says the move is not shown) and
    // comes back, asks for a rewrite, is signed out and signs in again, or
    // relaunches the app and sends a move in s2 first.
    void doInstead(const QString& next, const std::function<bool()>& emptyThere)
    {
        if (next == QStringLiteral("another story")) {
            QVERIFY(openRow(QStringLiteral("s2")));
            QVERIFY(emptyThere());
            QVERIFY(openRow(QStringLiteral("s1")));
        } else if (next == QStringLiteral("rewrite")) {
            QAbstractButton* retry = nullptr;
            QTRY_VERIFY([&] {
                for (QAbstractButton* button : reader()->findChildren<QAbstractButton*>(QStringLiteral("passage.retry")))
                    if (button->isVisible() && button->isEnabled())
                        retry = button;
                return retry != nullptr;
            }());
            const int asked = host->count("POST", keptMovesRetry);
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_COMPARE(host->count("POST", keptMovesRetry), asked + 1);
            QTRY_VERIFY(!store().isGenerating() && store().story()->turns.last().variants.size() == 2);
        } else if (next == QStringLiteral("sign in")) {
            host->script("GET", "/v1/auth/me", storyhost::Response::error(401, "unauthorized", "Sign in again."), 5);
            QTRY_VERIFY((clock.advance(1'000), store().requiresSignIn()));
            host->clearScripts();
            testsupport::finish(store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
            QVERIFY(openRow(QStringLiteral("s1")));
        } else {
            relaunch();
            QVERIFY(openRow(QStringLiteral("s2")));
            typeAndSend(QStringLiteral("Walk down to the pier"));
            QTRY_VERIFY(!store().isGenerating() && store().story()->turns.size() == 3);
            QVERIFY(openRow(QStringLiteral("s1")));
        }
    }
    void typeAndSend(const QString& move)
    {
        QTextEdit* field = composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, move);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    }
    // The reader opens the direction page from the reading toolbar.
    QDialog* openDirections()
    {
        if (!reader())
            return nullptr;
        GlyphButton* shape = reader()->toolbarButton(QStringLiteral("reader.authorship"));
        if (!shape || !QTest::qWaitFor([&] { return shape->isVisible() && shape->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(shape, Qt::LeftButton);
        QDialog* sheet = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (sheet = powersSheet()) && directionField(sheet) && directionField(sheet)->isVisible(); });
        return shown ? sheet : nullptr;
    }
    static QDialog* powersSheet()
    {
        for (QWidget* top : QApplication::allWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (sheet && sheet->isVisible() && sheet->objectName() == QStringLiteral("sheet.powers"))
                return sheet;
        }
        return nullptr;
    }
    static QTextEdit* directionField(QDialog* sheet)
    {
        return sheet ? sheet->findChild<QTextEdit*>(QStringLiteral("author.direction")) : nullptr;
    }
    // The direction page's text, as the page shows it when opened; the sheet
    // is closed again.
    QString shownDirection()
    {
        QDialog* sheet = openDirections();
        if (!sheet)
            return QStringLiteral("<no direction page>");
        const QString shown = directionField(sheet)->toPlainText();
        if (!closeSheet(sheet))
            return QStringLiteral("<the sheet stays>");
        return shown;
    }
    static bool closeSheet(QDialog* sheet)
    {
        // The key goes where the sheet has its focus, as the sheet is the
        // active window for a reader.
        QWidget* focus = sheet->focusWidget();
        QTest::keyClick(focus && focus->isVisible() ? focus : sheet, Qt::Key_Escape);
        return QTest::qWaitFor([] { return !powersSheet(); });
    }
    // The reader types a direction and asks for "Stay here" (or the intent
    // named): the sheet closes as the move goes.
    bool typeAndDirect(const QString& words, const QString& intent = QStringLiteral("stay"))
    {
        QDialog* sheet = openDirections();
        if (!sheet)
            return false;
        QTextEdit* field = directionField(sheet);
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, words);
        auto* row = sheet->findChild<QAbstractButton*>(QStringLiteral("author.direct.") + intent);
        if (!row || !QTest::qWaitFor([&] { return row->isEnabled(); }))
            return false;
        QTest::mouseClick(row, Qt::LeftButton);
        return QTest::qWaitFor([] { return !powersSheet(); });
    }
    // The versions of the story's latest passage, as the host keeps it.
    int hostVersions(const std::string& id)
    {
        auto guard = host->lock();
        return int(storyhost::findStory(host->state(), id)->at("turns").back().at("variants").size());
    }
    // From the direction page, the reader goes on to the pause page; its note.
    static QTextEdit* openNote(QDialog* sheet)
    {
        auto* link = sheet->findChild<QAbstractButton*>(QStringLiteral("author.open.hearth"));
        if (!link)
            return nullptr;
        QTest::mouseClick(link, Qt::LeftButton);
        QTextEdit* note = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            note = sheet->findChild<QTextEdit*>(QStringLiteral("hearth.note"));
            return note && note->isVisible();
        });
        return shown ? note : nullptr;
    }
    std::optional<DirectionDraft> directionCopy(const QString& storyID)
    {
        return store().draftStore().read<DirectionDraft>(store().draftIdentity(), storyID, DraftEditor::direction);
    }
    // The composer copy's text for the story; "<none>" without one.
    QString composerCopy(const QString& storyID)
    {
        const auto copy = store().draftStore().read<ComposerDraft>(store().draftIdentity(), storyID, DraftEditor::composer);
        return copy ? copy->text : QStringLiteral("<none>");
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
    std::string hostLastMove(const std::string& id, const char* key = "text")
    {
        auto guard = host->lock();
        return storyhost::findStory(host->state(), id)->at("turns").back().at("action").value(key, std::string());
    }
};

const QString lampMove = QStringLiteral("Climb to the lamp room");
const QString fogDirection = QStringLiteral("Let the fog roll in off the sea");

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
        // Back where the reader wrote it, to read, change or send again.
        QTRY_COMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);

        a.doInstead(next, [&] { return a.composer()->text().isEmpty(); });
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.composer()->mode(), Domain::ActionMode::act);
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesTurns), next == QStringLiteral("relaunch") ? 2 : 1);
        QCOMPARE(a.hostTurns("s1"), 2);

        // Sent by the reader, a press of its own, it is written once.
        a.clock.advance(1'000);
        QTest::keyClick(a.composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QCOMPARE(a.hostTurns("s1"), 3);
        QCOMPARE(QString::fromStdString(a.hostLastMove("s1")), lampMove);
        QVERIFY(a.composer()->text().isEmpty());
    }

    void aMoveThatEndsUnwrittenComesBackToTheComposer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cut off") << QStringLiteral("cut off");
        QTest::newRow("quit before the host took it") << QStringLiteral("quit");
        QTest::newRow("killed before the host took it") << QStringLiteral("killed");
        QTest::newRow("quit, and the story moved on meanwhile") << QStringLiteral("moved on");
    }
    // The move's answer is cut off, or the app quits or is killed while the
    // host holds the move, and the host wrote nothing: the move stands in
    // the composer as sent (after the relaunch too), and "Try again" sends
    // what the composer shows, once.
    void aMoveThatEndsUnwrittenComesBackToTheComposer()
    {
        QFETCH(QString, how);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        std::shared_ptr<storyhost::HeldAnswer> held;
        if (how != QStringLiteral("cut off")) {
            // Held until the app has gone, then refused: nothing is written.
            a.host->script("POST", keptMovesTurns, storyhost::Response::error(503, "unavailable", "Not now."));
            held = a.host->hold("POST", keptMovesTurns);
        } else {
            a.host->script("POST", keptMovesTurns, storyhost::faults::dropConnection());
        }
        a.typeAndSend(lampMove);
        if (held) {
            QTRY_COMPARE(held->arrived(), 1);
            if (how == QStringLiteral("killed")) {
                a.killAndRelaunch();
            } else {
                a.quit();
                if (how == QStringLiteral("moved on")) {
                    // Another device's move is written while the app is away.
                    auto guard = a.host->lock();
                    storyhost::Json* story = storyhost::findStory(a.host->state(), "s1");
                    (*story)["turns"].push_back(
                        storyhost::makeTurn(3, "act", "Ring the bell", "The bell rings over the harbour."));
                    (*story)["revision"] = (*story)["revision"].get<int>() + 1;
                }
                a.relaunch();
            }
            held->release();
            QVERIFY(a.openRow(QStringLiteral("s1")));
        }
        const int written = how == QStringLiteral("moved on") ? 3 : 2;
        if (how == QStringLiteral("moved on"))
            QTRY_VERIFY(a.store().lastFailure() &&
                        a.store().lastFailure()->message.startsWith(QStringLiteral("The story moved on")));
        Notice* again = nullptr;
        QTRY_VERIFY((a.clock.advance(500), again = a.footNotice(QStringLiteral("Try again"))));
        QTRY_COMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.composer()->mode(), Domain::ActionMode::act);
        QCOMPARE(a.hostTurns("s1"), written);
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);

        // The reader changes it where it stands; "Try again" sends it so.
        QTextEdit* field = a.composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(" at dusk"));
        again->actionButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(again->actionButton(), Qt::Key_Space);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == written + 1);
        QCOMPARE(QString::fromStdString(a.hostLastMove("s1")), lampMove + QStringLiteral(" at dusk"));
        QVERIFY(a.composer()->text().isEmpty());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesTurns), 2);
    }

    void stoppingTheWaitLosesNoMove_data()
    {
        QTest::addColumn<bool>("direction");
        QTest::addColumn<bool>("written");
        QTest::newRow("a move the host wrote after all") << false << true;
        QTest::newRow("a move the host never wrote") << false << false;
        QTest::newRow("a direction the host wrote after all") << true << true;
        QTest::newRow("a direction the host never wrote") << true << false;
    }
    // The host holds the move without a word and the reader stops waiting:
    // the move is back at once where it was written, a direction on its
    // page and never in the composer. A move the host then writes leaves it
    // once the story is read again; one it never writes stays there. It was
    // sent once.
    void stoppingTheWaitLosesNoMove()
    {
        QFETCH(bool, direction);
        QFETCH(bool, written);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        // The answer, held back, is chosen as the move arrives.
        if (!written)
            a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "Stopped."));
        auto held = a.host->hold("POST", keptMovesTurns);
        if (direction)
            QVERIFY(a.typeAndDirect(fogDirection));
        else
            a.typeAndSend(lampMove);
        QTRY_COMPARE(held->arrived(), 1);
        EmberButton* stop = a.composer()->stopButton();
        QTRY_VERIFY(stop->isVisible() && stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY(!a.store().isGenerating());
        if (direction) {
            QCOMPARE(a.shownDirection(), fogDirection);
            QVERIFY(a.composer()->text().isEmpty());
        } else {
            QTRY_COMPARE(a.composer()->text(), lampMove);
        }

        held->release();
        QTRY_COMPARE(a.host->count("POST", keptMovesTurns), 1);
        QTRY_COMPARE(a.hostTurns("s1"), written ? 3 : 2);
        testsupport::finish(a.store().refreshStory());
        QTRY_COMPARE(a.store().story()->turns.size(), written ? 3 : 2);
        if (direction) {
            QCOMPARE(a.directionCopy(QStringLiteral("s1")).has_value(), !written);
            QCOMPARE(a.shownDirection(), written ? QString() : fogDirection);
        } else {
            QTRY_COMPARE(a.composer()->text(), written ? QString() : lampMove);
        }
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);
    }

    void aDirectionNotWrittenWaitsOnItsPage_data() { aMoveNotWrittenWaitsInItsComposer_data(); }
    // As a move from the composer, a direction the host did not write waits
    // on its own story's direction page, never in the composer, whatever the
    // reader does next; it goes again only when the reader sends it, once.
    void aDirectionNotWrittenWaitsOnItsPage()
    {
        QFETCH(QString, next);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        QVERIFY(a.typeAndDirect(fogDirection));
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);

        a.doInstead(next, [&] { return a.shownDirection().isEmpty(); });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.composer()->text().isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesTurns), next == QStringLiteral("relaunch") ? 2 : 1);
        QCOMPARE(a.hostTurns("s1"), 2);

        // Sent by the reader, it is written once, and the page is empty again.
        QDialog* sheet = a.openDirections();
        QVERIFY(sheet);
        QCOMPARE(KeptMovesApp::directionField(sheet)->toPlainText(), fogDirection);
        auto* stay = sheet->findChild<QAbstractButton*>(QStringLiteral("author.direct.stay"));
        QTRY_VERIFY(stay->isEnabled());
        // A press of its own, past the double-press window of the first move.
        a.clock.advance(1'000);
        QTest::mouseClick(stay, Qt::LeftButton);
        QTRY_VERIFY(!KeptMovesApp::powersSheet());
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QCOMPARE(a.hostTurns("s1"), 3);
        QCOMPARE(QString::fromStdString(a.hostLastMove("s1")), fogDirection);
        QCOMPARE(QString::fromStdString(a.hostLastMove("s1", "director")), QStringLiteral("stay"));
        QCOMPARE(a.shownDirection(), QString());
        QVERIFY(!a.directionCopy(QStringLiteral("s1")));
    }

    // Words the reader typed on the page after a direction went out are
    // never written over by that direction when the store gives it up.
    void aDirectionHandedBackNeverWritesOverNewWords()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        QVERIFY(a.typeAndDirect(fogDirection));
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));

        const QString since = QStringLiteral("Bring the keeper home");
        QDialog* sheet = a.openDirections();
        QVERIFY(sheet);
        QTextEdit* field = KeptMovesApp::directionField(sheet);
        QCOMPARE(field->toPlainText(), QString());
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, since);
        QVERIFY(KeptMovesApp::closeSheet(sheet));

        QVERIFY(a.openRow(QStringLiteral("s2")));
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QCOMPARE(a.shownDirection(), since);
        QVERIFY(a.composer()->text().isEmpty());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
    }

    // A direction typed and not sent is still there when the page opens
    // again, after a relaunch too; it is the story's own.
    void aDirectionTypedIsKeptWithItsStory()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QDialog* sheet = a.openDirections();
        QVERIFY(sheet);
        QTextEdit* field = KeptMovesApp::directionField(sheet);
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, fogDirection);
        QVERIFY(KeptMovesApp::closeSheet(sheet));
        QCOMPARE(a.shownDirection(), fogDirection);

        a.relaunch();
        QVERIFY(a.openRow(QStringLiteral("s2")));
        QCOMPARE(a.shownDirection(), QString());
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QCOMPARE(a.shownDirection(), fogDirection);
    }
    // The host refuses the key while a direction is half written on the
    // page: the sheet closes, and signed in again the same reader finds it
    // on the page, nothing sent.
    void anEndedSessionKeepsATypedDirectionForTheSameReader()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QDialog* sheet = a.openDirections();
        QVERIFY(sheet);
        QTextEdit* field = KeptMovesApp::directionField(sheet);
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, fogDirection);

        a.host->script("GET", "/v1/stories", storyhost::Response::error(401, "unauthorized", "Sign in again."));
        testsupport::finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!KeptMovesApp::powersSheet());

        a.host->clearScripts();
        testsupport::finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesTurns), 0);
    }

    // The host refuses a direction for want of a plan: nothing is written
    // and no "Try again" offers it, so the page has it back, and the
    // composer does not.
    void aDirectionRefusedForWantOfAPlanComesBackToItsPage()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesTurns, storyhost::Response::error(402, "plan", "Your plan has run out."));
        QVERIFY(a.typeAndDirect(fogDirection));
        QTRY_VERIFY(a.store().lastFailure() && a.store().lastFailure()->needsPlan);
        // Settled once the saved story shows nothing written.
        QTRY_VERIFY(!a.store().isGenerating() && a.directionCopy(QStringLiteral("s1")));
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.composer()->text().isEmpty());
        QCOMPARE(a.hostTurns("s1"), 2);
    }
    void aPrivateNoteNotSavedIsKeptForTheSameReader_data()
    {
        QTest::addColumn<bool>("relaunch");
        QTest::newRow("the host refused the key") << false;
        QTest::newRow("the app started again") << true;
    }
    // A private note typed on the pause page and not saved: the session ends
    // (or the app starts again), and the same reader finds it on the page of
    // its story, nothing sent.
    void aPrivateNoteNotSavedIsKeptForTheSameReader()
    {
        QFETCH(bool, relaunch);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QDialog* sheet = a.openDirections();
        QVERIFY(sheet);
        QTextEdit* note = KeptMovesApp::openNote(sheet);
        QVERIFY(note);
        const QString typed = QStringLiteral("The keeper's name was Ada");
        QTest::mouseClick(note->viewport(), Qt::LeftButton);
        QTest::keyClicks(note, typed);

        if (relaunch) {
            a.relaunch();
        } else {
            a.host->script("GET", "/v1/stories", storyhost::Response::error(401, "unauthorized", "Sign in again."));
            testsupport::finish(a.store().refreshLibrary());
            QVERIFY(a.store().requiresSignIn());
            QTRY_VERIFY(!KeptMovesApp::powersSheet());
            a.host->clearScripts();
            testsupport::finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        }
        QVERIFY(a.openRow(QStringLiteral("s2")));
        sheet = a.openDirections();
        QVERIFY(sheet);
        QVERIFY((note = KeptMovesApp::openNote(sheet)));
        QCOMPARE(note->toPlainText(), QString());
        QVERIFY(KeptMovesApp::closeSheet(sheet));

        QVERIFY(a.openRow(QStringLiteral("s1")));
        sheet = a.openDirections();
        QVERIFY(sheet);
        QVERIFY((note = KeptMovesApp::openNote(sheet)));
        QCOMPARE(note->toPlainText(), typed);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 0);
    }

    void aRewriteNotWrittenWaitsOnItsPage_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another story opened") << QStringLiteral("another story");
        QTest::newRow("a plain rewrite asked for") << QStringLiteral("rewrite");
        QTest::newRow("the same reader signed in again") << QStringLiteral("sign in");
    }
    // A rewrite asked for with a direction, which the host did not write:
    // "Try again" offers it. The reader does something else instead; back
    // in the story, the direction is on the page, nothing offers it twice,
    // and it goes again only when the reader asks for the rewrite, once.
    void aRewriteNotWrittenWaitsOnItsPage()
    {
        QFETCH(QString, next);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesRetry, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        QVERIFY(a.typeAndDirect(fogDirection, QStringLiteral("retone")));
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesRetry), 1);

        a.doInstead(next, [&] { return a.shownDirection().isEmpty(); });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.composer()->text().isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        const int asked = next == QStringLiteral("rewrite") ? 2 : 1;
        QCOMPARE(a.host->count("POST", keptMovesRetry), asked);
        QCOMPARE(a.host->count("POST", keptMovesTurns), 0);
        const int versions = a.hostVersions("s1");

        // Asked for again, the rewrite is written once, and the page is empty.
        QVERIFY(a.typeAndDirect(QString(), QStringLiteral("retone")));
        QTRY_VERIFY(!a.store().isGenerating() &&
                    a.store().story()->turns.last().variants.size() == versions + 1);
        QCOMPARE(a.host->count("POST", keptMovesRetry), asked + 1);
        QCOMPARE(a.hostVersions("s1"), versions + 1);
        QCOMPARE(a.shownDirection(), QString());
        QVERIFY(!a.directionCopy(QStringLiteral("s1")));
    }

    void stoppingTheWaitLosesNoRewrite_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("a rewrite the host wrote after all") << true;
        QTest::newRow("a rewrite the host never wrote") << false;
    }
    // The host holds a rewrite asked for with a direction, and the reader
    // stops waiting: the direction is back on its page at once. Once the
    // story is read again, a rewrite the host wrote leaves it; one it never
    // wrote stays there. It was asked for once.
    void stoppingTheWaitLosesNoRewrite()
    {
        QFETCH(bool, written);
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        if (!written)
            a.host->script("POST", keptMovesRetry, storyhost::Response::error(500, "server_error", "Stopped."));
        auto held = a.host->hold("POST", keptMovesRetry);
        QVERIFY(a.typeAndDirect(fogDirection, QStringLiteral("retone")));
        QTRY_COMPARE(held->arrived(), 1);
        EmberButton* stop = a.composer()->stopButton();
        QTRY_VERIFY(stop->isVisible() && stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY(!a.store().isGenerating());
        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.composer()->text().isEmpty());

        held->release();
        QTRY_COMPARE(a.hostVersions("s1"), written ? 2 : 1);
        testsupport::finish(a.store().refreshStory());
        QTRY_COMPARE(a.store().story()->turns.last().variants.size(), written ? 2 : 1);
        QCOMPARE(a.directionCopy(QStringLiteral("s1")).has_value(), !written);
        QCOMPARE(a.shownDirection(), written ? QString() : fogDirection);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesRetry), 1);
    }

    // The host refuses the key while it is asked for a rewrite with a
    // direction: signed in again, the same reader finds the direction on the
    // page of its story, nothing sent again.
    void aRewriteCutByAnEndedSessionWaitsOnItsPage()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesRetry, storyhost::Response::error(401, "unauthorized", "Sign in again."));
        QVERIFY(a.typeAndDirect(fogDirection, QStringLiteral("retone")));
        QTRY_VERIFY(a.store().requiresSignIn());

        a.host->clearScripts();
        testsupport::finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QCOMPARE(a.shownDirection(), fogDirection);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", keptMovesRetry), 1);
        QCOMPARE(a.hostVersions("s1"), 1);
    }

    // The reader erases a move typed while "Try again" offers the last one,
    // and at once, the keyboard still in the composer, asks for a rewrite:
    // the move given up comes back into the empty composer, and no copy of
    // the words erased, written a moment later, takes its place.
    void aMoveHandedBackAsTypingIsErasedStaysInTheComposer()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        a.typeAndSend(lampMove);
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));
        QTextEdit* field = a.composer()->field();
        QVERIFY(field->hasFocus());
        // The move is back in the field; the reader writes another over it.
        QTRY_COMPARE(a.composer()->text(), lampMove);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);

        const QString typed = QStringLiteral("Wait by the door");
        QTest::keyClicks(field, typed);
        a.clock.advance(RecoveryCopy::pauseMs);
        QTRY_COMPARE(a.composerCopy(QStringLiteral("s1")), typed);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(a.composer()->text().isEmpty());
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", keptMovesRetry), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.last().variants.size() == 2);

        a.clock.advance(RecoveryCopy::longestWaitMs);
        QTRY_COMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.composerCopy(QStringLiteral("s1")), lampMove);
        QVERIFY(a.openRow(QStringLiteral("s2")));
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QCOMPARE(a.composer()->text(), lampMove);
        QCOMPARE(a.host->count("POST", keptMovesTurns), 1);
    }

    // A second launch of the app, on the same computer, sends a move of its
    // own in the story while the first offers "Try again" for the reader's
    // move there: that move stays the first window's, and when the reader
    // opens another story there instead, it waits in the story's composer,
    // not sent again; the other window's move is not offered twice.
    void aMoveNotWrittenOutlastsAMoveFromASecondLaunch()
    {
        KeptMovesApp a;
        QVERIFY(a.openRow(QStringLiteral("s1")));
        apptesting::SecondLaunch other(a, [](AppServices& services) { services.runningBuild = 1'000'000; });
        testsupport::finish(other.store().open(QStringLiteral("s1")));
        QTRY_VERIFY(other.store().story() && !other.store().openingStoryID());

        a.host->script("POST", keptMovesTurns, storyhost::Response::error(500, "server_error", "The writer stumbled."));
        a.typeAndSend(lampMove);
        QTRY_VERIFY(a.footNotice(QStringLiteral("Try again")));
        QTRY_VERIFY(!a.store().isGenerating() && a.store().lastFailedOrigin());

        const QString theirs = QStringLiteral("Walk down to the pier");
        other.store().send(Domain::ActionMode::act, theirs);
        QTRY_VERIFY(!other.store().isGenerating() && other.store().story()->turns.size() == 3);
        QCOMPARE(a.host->count("POST", keptMovesTurns), 2);
        QVERIFY(!other.store().lastFailure());

        QVERIFY(a.openRow(QStringLiteral("s2")));
        QVERIFY(a.openRow(QStringLiteral("s1")));
        QTRY_COMPARE(a.composer()->text(), lampMove);
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.footNotice(QStringLiteral("Try again")));
        QCOMPARE(a.host->count("POST", keptMovesTurns), 2);
        QCOMPARE(a.hostTurns("s1"), 3);
        QVERIFY(!other.store().lastFailedOrigin());
    }
};

QTEST_MAIN(TestKeptMoves)
#include "tst_keptmoves.moc"
