// The reading screen in real use, in the whole application on the stand-in
// host: a story opened from the library row, read, paged, searched, erased,
// refused and retried with the reader's own clicks and keys, and what the
// reader can still read and what the host received afterwards.

#include "apptesting.h"
#include "faults.h"
#include "hoststate.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "stampedkeys.h"
#include "readerhome.h"
#include "quillmereapp.h"
#include "rootview.h"
#include "stories.h"
#include "storystore.h"
#include "testsupport.h"

#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "reading/readerview.h"
#include "reading/readingcolumn.h"
#include "reading/readingplace.h"
#include "reading/readerfoot.h"
#include "reading/passageview.h"
#include "reading/passagecontrols.h"

#include "drafting/composerdraft.h"
#include "reading/composerview.h"

#include "reading/passagecompareview.h"
#include "reading/passageeditorview.h"
#include "reading/playermove.h"
#include "reading/storysearchbar.h"
#include "reading/variantstepper.h"
#include "studio/draftstudioview.h"

#include "disclosure.h"
#include "emberbutton.h"
#include "focustrail.h"
#include "glyphbutton.h"
#include "heardwords.h"
#include "proseview.h"
#include "selectchip.h"
#include "softbreaks.h"
#include "inkfield.h"
#include "notice.h"
#include "scrollpane.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

namespace {

const std::string turnsRoute = "/v1/stories/:id/turns";

// Passages of several lines each, so the column has room to scroll.
void lengthen(storyhost::Json& story)
{
    for (auto& turn : story["turns"])
        turn["variants"][0]["quillmere"] =
            turn["variants"][0]["quillmere"].get<std::string>() +
            " Rain worked at the glass of the lamp room, and below the harbour bells counted the hour while the"
            " last ferry pulled away. The gears caught with a sound like a held breath, and light spilled over"
            " the water in a long and golden arm.";
}

// The whole application, signed in, on a loopback host holding story "s1".
struct Journey : apptesting::RunningApp {
    // Passages of several lines each, or of one line as the host writes them.
    explicit Journey(int turns, bool longPassages = true)
        : RunningApp(
              [&](storyhost::Json&, storyhost::HostState& state) {
                  storyhost::Json& story = storyhost::seedStory(state, "s1", turns);
                  if (longPassages)
                      lengthen(story);
              },
              // The build the host's manifest names: no update is offered over the screen.
              [](AppServices& services) { services.runningBuild = 1; })
    {
    }
    QWidget* window() { return app->mainWindow(); }
    ReaderView* reader() { return window()->findChild<ReaderView*>(); }
    ReadingColumn* column() { return reader() ? reader()->column() : nullptr; }

    bool start()
    {
        app->show();
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()))
            return false;
        return libraryShown();
    }
    // The same reader signs in again after the host refused the key, and the
    // library is back.
    bool signInAgain()
    {
        testsupport::finish(store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        return libraryShown();
    }
    bool libraryShown()
    {
        return QTest::qWaitFor([&] { return store().connection().isReady() && store().library().size() >= 1; },
                               QUILLMERE_TEST_PATIENCE_MS);
    }
    // The reader clicks the story's row in the library.
    bool openFromLibrary(const QString& id = QStringLiteral("s1"))
    {
        auto* sidebar = window()->findChild<LibraryView*>();
        if (!sidebar)
            return false;
        QListView* list = sidebar->list();
        const int row = sidebar->model()->rowOf(id);
        if (row < 0 || !QTest::qWaitFor([&] { return list->visualRect(sidebar->model()->index(row)).height() > 0; }))
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sidebar->model()->index(row)).center());
        return QTest::qWaitFor(
            [&] {
                return store().story() && store().story()->id == id && column() && column()->anchorLoaded() &&
                       column()->isVisible();
            },
            QUILLMERE_TEST_PATIENCE_MS);
    }
    // Every scroll the column was asked for has been made.
    bool scrolled()
    {
        return QTest::qWaitFor(
            [&] {
                const auto& request = column()->window().scrollRequest();
                return !request || column()->performedSerial() >= request->serial;
            },
            QUILLMERE_TEST_PATIENCE_MS);
    }
    // The passage of `turnID` as drawn now: a row or the foot passage.
    PassageView* passage(const QString& turnID)
    {
        if (PassageView* row = column()->row(turnID))
            return row;
        PassageView* foot = column()->foot()->footPassage();
        return foot && foot->turnID() == turnID ? foot : nullptr;
    }
    QMessageBox* question(const QString& button)
    {
        for (QMessageBox* box : window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == button)
                        return box;
        return nullptr;
    }
    QAbstractButton* buttonOf(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    ComposerView* composer() { return reader()->composer(); }
    QScrollBar* bar() { return column()->pane()->verticalScrollBar(); }
    int top(QWidget* widget) { return widget->mapTo(column()->content(), QPoint(0, 0)).y(); }
    // The focus is where the reader reads: in the column or the composer.
    static QString focusName()
    {
        QString chain;
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            chain += QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
                     QStringLiteral(" < ");
        return chain.isEmpty() ? QStringLiteral("nothing") : chain;
    }
    bool focusInReadingScreen()
    {
        QWidget* focused = QApplication::focusWidget();
        return focused && (column()->isAncestorOf(focused) || focused == column() ||
                           composer()->isAncestorOf(focused));
    }
    // The reader searches the story for `query` with the toolbar's Search.
    StorySearchBar* search(const QString& query)
    {
        QTest::mouseClick(reader()->toolbarButton(QStringLiteral("reader.search")), Qt::LeftButton);
        StorySearchBar* bar = reader()->searchBar();
        // The field has the focus, its last query selected: typing replaces it.
        if (!QTest::qWaitFor([&] { return bar->isVisible() && QApplication::focusWidget() == bar->field()->entry(); }))
            return nullptr;
        QTest::keyClicks(bar->field()->entry(), query);
        return bar;
    }
    // The reader clicks into the composer, writes `move` and sends it with Ctrl+Return.
    void sendMove(const QString& move)
    {
        QTextEdit* field = composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, move);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    }
    Notice* notice(const QString& action)
    {
        for (Notice* n : column()->foot()->notices())
            if (n->actionButton() && n->actionButton()->text() == action)
                return n;
        return nullptr;
    }
    void saveReadingPlace(const ReadingPlace& place)
    {
        store().draftStore().save(store().draftIdentity(), QStringLiteral("s1"), DraftEditor::readingAnchor, place);
    }
};

// Words drawn where the reader looks: the marks of another shade than the
// page's in a picture of `viewport`, every other pixel.
int inkedMarks(QWidget* viewport)
{
    const QImage shot = viewport->grab().toImage();
    const QRgb page = shot.pixel(1, 1);
    int marks = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (qAbs(qGray(shot.pixel(x, y)) - qGray(page)) > 40)
                ++marks;
    return marks;
}

} // namespace

class TestReadingJourney : public QObject {
    Q_OBJECT

private slots:
    // The saved place is older than the latest passage, so the story opens at
    // the new one; erasing it retires the passage the column scrolled to
    // while its rows still settle.
    void erasingThePassageItOpenedAtKeepsTheColumn()
    {
        Journey j(5);
        QVERIFY(j.start());
        j.saveReadingPlace({.turnID = QStringLiteral("turn_2"), .latestTurnID = QStringLiteral("turn_4")});
        QVERIFY(j.openFromLibrary());
        QCOMPARE(j.column()->readingAnchor(), std::optional<QString>(QStringLiteral("turn_5")));
        QVERIFY(j.scrolled());
        PassageView* latest = j.passage(QStringLiteral("turn_5"));
        QVERIFY(latest && latest->controls());
        GlyphButton* erase = nullptr;
        QTRY_VERIFY((erase = latest->controls()->control(QStringLiteral("passage.erase"))) && erase->isVisible());
        QTest::mouseClick(erase, Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = j.question(QStringLiteral("Erase it"))));
        QTest::mouseClick(j.buttonOf(box, QStringLiteral("Erase it")), Qt::LeftButton);
        QTRY_VERIFY(j.store().pendingErase());
        // The rows settle after the passage left: nothing of it is reached again.
        QVERIFY(j.scrolled());
        testsupport::settle(200);
        QVERIFY(!j.passage(QStringLiteral("turn_5")));
        QVERIFY(j.passage(QStringLiteral("turn_4")));
        QVERIFY(j.column()->isVisible());
    }

    // A long story without a saved place: "Earlier passages" twice, the
    // second after the first scroll has settled, retires the row the first
    // one scrolled to.
    void earlierPassagesTwiceKeepsTheColumn()
    {
        Journey j(30);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        QAbstractButton* earlier = j.column()->earlierButton();
        QTRY_VERIFY(earlier->isVisible());
        QTest::mouseClick(earlier, Qt::LeftButton);
        QTRY_COMPARE(j.column()->window().drawn().count, 6);
        QVERIFY(j.scrolled());
        testsupport::settle(200);
        const QString firstTarget = j.column()->window().scrollRequest()->target;
        QTRY_VERIFY(earlier->isVisible() && earlier->isEnabled());
        QTest::mouseClick(earlier, Qt::LeftButton);
        QTRY_VERIFY(!j.column()->row(firstTarget));
        QVERIFY(j.scrolled());
        testsupport::settle(200);
        QVERIFY(j.column()->isVisible());
        QCOMPARE(j.column()->window().drawn().count, 6);
    }

    // Space on "Earlier passages" about once a second, down to the first
    // passage: the pages fetched on the way never take the focus from it to
    // a passage's control, so no Space opens "Edit by hand" or any other.
    void spaceOnEarlierPassagesKeepsTheFocusThere()
    {
        Journey j(70, false);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        QAbstractButton* earlier = j.column()->earlierButton();
        QTRY_VERIFY(earlier->isVisible());
        earlier->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), earlier);
        const int reads = j.host->count("GET", "/v1/stories/:id/turns");
        quint64 at = 7'000'000;
        for (int press = 0; press < 60 && earlier->isVisible(); ++press) {
            testsupport::stampedKey(Qt::Key_Space, at += 1000);
            QTRY_VERIFY(!j.store().isLoadingEarlierTurns());
            QVERIFY(j.scrolled());
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused == earlier || (!earlier->isVisible() && focused == j.column()),
                     qPrintable(Journey::focusName()));
        }
        QVERIFY(!earlier->isVisible());
        QVERIFY(j.host->count("GET", "/v1/stories/:id/turns") > reads);
        QVERIFY(!j.window()->findChild<PassageEditorView*>());
        // The reader's next Space lands nowhere.
        testsupport::stampedKey(Qt::Key_Space, at += 1000);
        QVERIFY(!j.window()->findChild<PassageEditorView*>());
        QCOMPARE(QApplication::focusWidget(), j.column());
    }

    // Ctrl+Backspace in a text field deletes the word before the cursor
    // (the composer, the library's search) and asks to erase nothing; where
    // no text field has the keyboard it is "Erase Last Passage…" again.
    void ctrlBackspaceInATextFieldDeletesAWord()
    {
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QTextEdit* field = j.composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("Knock on the door"));
        QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(j.composer()->text(), QStringLiteral("Knock on the "));
        QVERIFY(!j.store().isConfirmingErase());

        auto* search = j.window()->findChild<QWidget*>(QStringLiteral("library.search"))->findChild<QLineEdit*>();
        QVERIFY(search);
        search->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyClicks(search, QStringLiteral("Lantern road"));
        QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(search->text(), QStringLiteral("Lantern "));
        QVERIFY(!j.store().isConfirmingErase());
        QVERIFY(!j.question(QStringLiteral("Erase it")));

        // Out of the fields, the shortcut asks about the last passage.
        j.column()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), j.column());
        QTest::keyClick(j.column(), Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_VERIFY(j.question(QStringLiteral("Erase it")));
    }

    // The host refuses the move for want of a plan: the move is still in the
    // composer and in its recovery copy, and the notice offers the plans
    // and says nothing of a retry that is not offered.
    void aPlanRefusalKeepsTheMoveInTheComposer()
    {
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        j.host->script("POST", turnsRoute,
                       storyhost::Response::error(402, "plan", "Your plan has run out of passages."));
        j.sendMove(QStringLiteral("Knock on the lighthouse door"));
        Notice* plans = nullptr;
        QTRY_VERIFY((plans = j.notice(QStringLiteral("See plans"))));
        QTRY_COMPARE(j.composer()->text(), QStringLiteral("Knock on the lighthouse door"));
        QCOMPARE(j.composer()->mode(), Domain::ActionMode::act);
        // The check of the saved story has ended: the detail says what is so.
        QTRY_COMPARE(j.store().lastFailure()->suggestion, std::optional<QString>(QStringLiteral("Your story is as you left it.")));
        QTRY_VERIFY((plans = j.notice(QStringLiteral("See plans"))) && plans->detailLabel());
        QCOMPARE(plans->detailLabel()->text(), QStringLiteral("Your story is as you left it."));
        QVERIFY(!j.notice(QStringLiteral("Try again")));
        // The copy is written once the composer has been still for a pause.
        j.clock.advance(RecoveryCopy::pauseMs);
        const auto copied = [&j] {
            return j.store().draftStore().read<ComposerDraft>(j.store().draftIdentity(), QStringLiteral("s1"),
                                                              DraftEditor::composer);
        };
        QTRY_VERIFY(copied());
        QCOMPARE(copied()->text, QStringLiteral("Knock on the lighthouse door"));
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
        // The reader goes to the plans; the move stays where it was written.
        QTest::mouseClick(plans->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(j.store().showsAccount());
        QCOMPARE(j.composer()->text(), QStringLiteral("Knock on the lighthouse door"));
    }

    // The host refuses the move's own request with 401: the reader is signed
    // out, and the move waits in the story's recovery copy; signed in again
    // and back in the story, it is in the composer, with its mode.
    void aMoveRefusedFor401WaitsForTheSameReader()
    {
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        const QString identity = j.store().draftIdentity();
        j.host->script("POST", turnsRoute, storyhost::Response::error(401, "unauthorized", "Sign in again."));
        j.sendMove(QStringLiteral("Knock on the lighthouse door"));
        QTRY_VERIFY(j.store().requiresSignIn());
        QTRY_VERIFY(!j.reader());
        const auto copied = [&j, &identity] {
            return j.store().draftStore().read<ComposerDraft>(identity, QStringLiteral("s1"), DraftEditor::composer);
        };
        QVERIFY(copied());
        QCOMPARE(copied()->text, QStringLiteral("Knock on the lighthouse door"));
        QCOMPARE(j.host->count("POST", turnsRoute), 1);

        QVERIFY(j.signInAgain());
        QCOMPARE(j.store().draftIdentity(), identity);
        QVERIFY(j.openFromLibrary());
        QTRY_COMPARE(j.composer()->text(), QStringLiteral("Knock on the lighthouse door"));
        QCOMPARE(j.composer()->mode(), Domain::ActionMode::act);
        QVERIFY(j.laterRequestAnswered());
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
    }

    // The app is killed while the host writes the reader's move, and the
    // host writes on: the next launch follows the passage to its end as the
    // reader's own move, sends nothing again and shows no trouble.
    void aMoveBeingWrittenWhenTheAppIsKilledIsFollowedAfterRelaunch()
    {
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        j.host->script("POST", turnsRoute, storyhost::faults::commanded(control, 200,
                                                                        {{"Content-Type", "application/x-ndjson"}}));
        j.sendMove(QStringLiteral("Climb to the lamp room"));
        control->send("{\"type\":\"phase\",\"phase\":\"writing\"}\n");
        control->send("{\"type\":\"delta\",\"delta\":\"You climb \"}\n");
        QTRY_VERIFY(j.store().generation() && j.store().generation()->prose.revealed.contains(QStringLiteral("You climb")));
        {
            // The host goes on writing the move without the app.
            auto guard = j.host->lock();
            storyhost::Json action = {{"mode", "act"}, {"text", "Climb to the lamp room"}};
            j.host->state().livePassages["s1"] =
                storyhost::HostState::LivePassage{false, "You climb to the lamp room, and the light turns.", false, action};
        }
        j.relaunch();
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QTRY_VERIFY(j.store().story()->turns.size() == 4 && !j.store().isGenerating());
        QCOMPARE(j.store().story()->turns.last().action.text, QStringLiteral("Climb to the lamp room"));
        QVERIFY(!j.store().lastFailure());
        QVERIFY(!j.store().lastFailedOrigin());
        QVERIFY(j.composer()->text().isEmpty());
        QVERIFY(j.laterRequestAnswered());
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
    }

    void aMoveWhoseAnswerWasCutOffIsWrittenAndShownOnce_data()
    {
        // Frames of the passage sent before the drop; -1: not a byte of answer.
        QTest::addColumn<int>("framesBeforeDrop");
        QTest::addColumn<bool>("hostWritesOn");
        QTest::newRow("no answer at all") << -1 << false;
        QTest::newRow("cut off after the headers") << 0 << false;
        QTest::newRow("cut off mid-passage") << 3 << false;
        QTest::newRow("cut off while the host writes on") << 2 << true;
    }
    // The host takes the move and the connection drops before its answer
    // has ended: once the app has recovered, the passage is in the story and
    // on screen once, the composer is empty, nothing is offered again, and
    // the move was sent once.
    void aMoveWhoseAnswerWasCutOffIsWrittenAndShownOnce()
    {
        QFETCH(int, framesBeforeDrop);
        QFETCH(bool, hostWritesOn);
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        const QString move = QStringLiteral("Climb to the lamp room");
        if (framesBeforeDrop < 0) {
            // The host writes the passage as the request arrives; its answer never leaves.
            storyhost::StoryHost& host = *j.host;
            host.onArrival("POST", turnsRoute, [&host](const storyhost::Request&) {
                auto guard = host.lock();
                storyhost::Json& story = *storyhost::findStory(host.state(), "s1");
                const int sequence = int(story["turns"].size()) + 1;
                story["turns"].push_back(storyhost::makeTurn(sequence, "act", "Climb to the lamp room",
                                                             "You climb to the lamp room, and the light turns."));
                story["revision"] = story["revision"].get<int64_t>() + 1;
            });
            host.script("POST", turnsRoute, storyhost::faults::dropConnection());
        } else {
            using Dropped = storyhost::HostState::DroppedPassage;
            auto guard = j.host->lock();
            j.host->state().turnFaults["s1"].push_back(storyhost::HostState::TurnFault{
                framesBeforeDrop, hostWritesOn ? Dropped::stillWriting : Dropped::finished, false});
        }
        j.sendMove(move);
        QTRY_VERIFY(j.store().story() && j.store().story()->turns.size() == 4 && !j.store().isGenerating());
        QCOMPARE(j.store().story()->turns.last().action.text, move);
        QTRY_VERIFY(j.passage(QStringLiteral("turn_4")));
        int shown = 0;
        for (PassageView* passage : j.reader()->findChildren<PassageView*>())
            if (passage->isVisible() && passage->turnID() == QStringLiteral("turn_4"))
                ++shown;
        QCOMPARE(shown, 1);
        QVERIFY(j.composer()->text().isEmpty());
        QVERIFY(!j.store().lastFailure());
        QVERIFY(!j.store().lastFailedOrigin());
        QVERIFY(!j.notice(QStringLiteral("Try again")));
        QVERIFY(j.laterRequestAnswered());
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
        j.host->clearArrivalChecks();
        // A relaunch finds nothing to settle and sends nothing.
        j.relaunch();
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.laterRequestAnswered());
        QVERIFY(!j.store().lastFailedOrigin());
        QCOMPARE(j.store().story()->turns.size(), 4);
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
    }

    void aSessionEndingMidPassageLosesNoMoveAndOffersNoneTwice_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("the host wrote the move") << true;
        QTest::newRow("the host wrote nothing") << false;
    }
    // The stream breaks off mid-passage and the host refuses the key as the
    // app asks after it: signed in again and back in the story, a move the
    // host wrote is in the story and not in the composer; one it did not
    // write is in the composer; either way it was sent once.
    void aSessionEndingMidPassageLosesNoMoveAndOffersNoneTwice()
    {
        QFETCH(bool, written);
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        {
            auto guard = j.host->lock();
            j.host->state().turnFaults["s1"].push_back(storyhost::HostState::TurnFault{
                3, written ? storyhost::HostState::DroppedPassage::finished : storyhost::HostState::DroppedPassage::nothing,
                false});
        }
        j.host->script("GET", "/v1/stories/:id/live", storyhost::Response::error(401, "unauthorized", "Sign in again."), 5);
        j.sendMove(QStringLiteral("Climb to the lamp room"));
        QTRY_VERIFY(j.store().requiresSignIn());
        QTRY_VERIFY(!j.reader());

        j.host->clearScripts();
        QVERIFY(j.signInAgain());
        QVERIFY(j.openFromLibrary());
        QTRY_VERIFY(!j.store().isGenerating());
        QCOMPARE(j.store().story()->turns.size(), written ? 4 : 3);
        if (written) {
            QCOMPARE(j.store().story()->turns.last().action.text, QStringLiteral("Climb to the lamp room"));
            QVERIFY(j.composer()->text().isEmpty());
        } else {
            QCOMPARE(j.composer()->text(), QStringLiteral("Climb to the lamp room"));
        }
        QVERIFY(j.laterRequestAnswered());
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
    }

    // The host refuses the key while a move is half typed and its copy not
    // yet written (the reader typed a moment ago): signed in again and back
    // in the story, every letter typed is in the composer, and nothing was sent.
    void aMoveTypedAsTheSessionEndsWaitsForTheSameReader()
    {
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        const QString identity = j.store().draftIdentity();
        QTextEdit* field = j.composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("Climb to the lamp room"));

        j.host->script("GET", "/v1/stories", storyhost::Response::error(401, "unauthorized", "Sign in again."));
        testsupport::finish(j.store().refreshLibrary());
        QVERIFY(j.store().requiresSignIn());
        QTRY_VERIFY(!j.reader());
        const auto copied = [&j, &identity] {
            return j.store().draftStore().read<ComposerDraft>(identity, QStringLiteral("s1"), DraftEditor::composer);
        };
        QVERIFY(copied());
        QCOMPARE(copied()->text, QStringLiteral("Climb to the lamp room"));

        j.host->clearScripts();
        QVERIFY(j.signInAgain());
        QCOMPARE(j.store().draftIdentity(), identity);
        QVERIFY(j.openFromLibrary());
        QTRY_COMPARE(j.composer()->text(), QStringLiteral("Climb to the lamp room"));
        QVERIFY(j.laterRequestAnswered());
        QCOMPARE(j.host->count("POST", turnsRoute), 0);
    }

    // After "Earlier passages" the passage that was first is at the top of
    // the view once the rows around it have measured themselves.
    void earlierPassagesPutsTheOldFirstAtTheTop_data()
    {
        QTest::addColumn<bool>("longPassages");
        QTest::newRow("passages of several lines") << true;
        QTest::newRow("passages of one line: little follows the old first") << false;
    }
    void earlierPassagesPutsTheOldFirstAtTheTop()
    {
        QFETCH(bool, longPassages);
        Journey j(30, longPassages);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        const QString first = *j.column()->window().firstDrawnID();
        QTest::mouseClick(j.column()->earlierButton(), Qt::LeftButton);
        QTRY_COMPARE(j.column()->window().drawn().count, 6);
        QVERIFY(j.scrolled());
        PassageView* row = j.column()->row(first);
        QVERIFY(row);
        QTRY_COMPARE(j.bar()->value(), j.top(row));
        testsupport::settle(300);
        QTRY_COMPARE(j.bar()->value(), j.top(row));
    }

    // A search jump to an old passage: arrow keys move between the hits,
    // Return takes one, the focus stays in the reading column (a Space
    // starts no new story), the passage is at the top of the view, and the
    // toolbar offers the way back to the latest passage.
    void aSearchJumpKeepsTheFocusAndOffersTheLatest()
    {
        Journey j(10);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        GlyphButton* latest = j.reader()->toolbarButton(QStringLiteral("reader.latest"));
        QVERIFY(!latest->isVisible());
        StorySearchBar* bar = j.search(QStringLiteral("the road bends"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->hits().size(), 10);
        QLineEdit* field = bar->field()->entry();
        QTRY_VERIFY(bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.turn_10")) &&
                    bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.turn_10"))->isVisible());
        QTest::keyClick(field, Qt::Key_Down);
        QTRY_VERIFY2(QApplication::focusWidget() &&
                         QApplication::focusWidget()->objectName() == QStringLiteral("reader.search.hit.turn_10"),
                     qPrintable(j.focusName()));
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("reader.search.hit.turn_2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("reader.search.hit.turn_3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY2(j.focusInReadingScreen(), qPrintable(j.focusName()));
        QTRY_COMPARE(j.column()->window().firstDrawnID(), std::optional<QString>(QStringLiteral("turn_2")));
        QVERIFY(j.scrolled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(j.focusInReadingScreen());
        QVERIFY(!j.window()->findChild<DraftStudioView*>());
        QTRY_COMPARE(j.bar()->value(), j.top(j.column()->row(QStringLiteral("turn_2"))));
        // The foot is not in view: "Latest passage" takes the reader there.
        QTRY_VERIFY(latest->isVisible());
        QTest::mouseClick(latest, Qt::LeftButton);
        QTRY_VERIFY(j.column()->window().drawsLatest());
        QVERIFY(j.scrolled());
        QTRY_VERIFY(j.passage(QStringLiteral("turn_10")));
        QTRY_COMPARE(j.bar()->value(), j.bar()->maximum());
        QTRY_VERIFY(!latest->isVisible());

        // A hit clicked with the mouse keeps the focus in the column too.
        bar = j.search(QStringLiteral("Passage 9:"));
        QVERIFY(bar);
        QAbstractButton* hit = nullptr;
        QTRY_VERIFY((hit = bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.turn_9"))) &&
                    hit->isVisible());
        QTest::mouseClick(hit, Qt::LeftButton);
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(j.focusInReadingScreen());
    }

    // The story opens at the one passage written since the saved place, the
    // latest: a passage shown is drawn with the two after it, and none
    // follows. Erasing it leaves a window whose start is gone, which falls
    // back to the latest three.
    void openingAtANewPassageThenErasingIt()
    {
        Journey j(6);
        QVERIFY(j.start());
        j.saveReadingPlace({.turnID = QStringLiteral("turn_2"), .latestTurnID = QStringLiteral("turn_5")});
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        QCOMPARE(j.column()->window().drawn(), (PassageWindow::Range{5, 1}));
        QVERIFY(j.column()->earlierButton()->isVisible());
        PassageView* latest = j.passage(QStringLiteral("turn_6"));
        QVERIFY(latest);
        GlyphButton* erase = nullptr;
        QTRY_VERIFY((erase = latest->controls()->control(QStringLiteral("passage.erase"))) && erase->isVisible());
        QTest::mouseClick(erase, Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = j.question(QStringLiteral("Erase it"))));
        QTest::mouseClick(j.buttonOf(box, QStringLiteral("Erase it")), Qt::LeftButton);
        QTRY_VERIFY(j.store().pendingErase());
        QTRY_COMPARE(j.column()->window().drawn(), (PassageWindow::Range{2, 3}));
        QVERIFY(j.passage(QStringLiteral("turn_3")) && j.passage(QStringLiteral("turn_4")) &&
                j.passage(QStringLiteral("turn_5")));
    }

    void tryAnotherVersionKeepsTheKeyboardOnThePassage_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << true;
        QTest::newRow("refused") << false;
    }
    // "Try another version" pressed from the keyboard on the latest passage:
    // while the host writes, and once the new version stands (or the host
    // refused it), the keyboard stays on that passage's controls, never
    // dropped to the column or the story's head; the version now shown is told.
    void tryAnotherVersionKeepsTheKeyboardOnThePassage()
    {
        QFETCH(bool, written);
        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        PassageView* latest = nullptr;
        GlyphButton* retry = nullptr;
        QTRY_VERIFY((latest = j.passage(QStringLiteral("turn_3"))) &&
                    (retry = latest->controls()->control(QStringLiteral("passage.retry"))) && retry->isVisible() &&
                    retry->isEnabled());
        retry->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(retry));
        testsupport::HeardWords heard;
        testsupport::FocusTrail trail;
        if (!written)
            j.host->script("POST", "/v1/stories/:id/retry",
                           storyhost::Response::error(500, "server_error", "The writer stumbled."));
        QTest::keyClick(retry, Qt::Key_Space);
        QTRY_COMPARE(j.host->count("POST", "/v1/stories/:id/retry"), 1);
        QTRY_VERIFY(!j.store().isGenerating() &&
                    j.store().story()->turns.last().variants.size() == (written ? 2 : 1) &&
                    (written || j.store().lastFailure()));
        QVERIFY(j.scrolled());
        QTRY_VERIFY((latest = j.passage(QStringLiteral("turn_3"))) != nullptr);
        QWidget* now = QApplication::focusWidget();
        QVERIFY2(now && latest->isAncestorOf(now), qPrintable(j.focusName()));
        for (QWidget* reached : trail.widgets())
            QVERIFY2(reached == j.composer() || j.composer()->isAncestorOf(reached) ||
                         j.column()->content()->isAncestorOf(reached),
                     qPrintable(reached->objectName() + QStringLiteral(" ") + reached->accessibleName()));
        if (written)
            QTRY_VERIFY2(heard.texts.contains(QStringLiteral("Version 2 of 2")), qPrintable(heard.texts.join(" | ")));
    }

    // The host's story went back to an older revision: the refused move
    // (409) shows the story as the host now has it and says so, and "Try
    // again", pressed from the keyboard, sends against that revision once;
    // the focus stays in the reading screen.
    void aConflictShowsTheHostsStoryAndTryAgainSendsOnce()
    {
        Journey j(5);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        {
            auto guard = j.host->lock();
            lengthen(storyhost::seedStory(j.host->state(), "s1", 4));
        }
        j.sendMove(QStringLiteral("Light the lamp"));
        Notice* again = nullptr;
        QTRY_VERIFY((again = j.notice(QStringLiteral("Try again"))));
        QTRY_COMPARE(j.store().story()->turns.size(), 4);
        QCOMPARE(j.store().story()->revision, 5);
        QTRY_VERIFY(!j.passage(QStringLiteral("turn_5")));
        QVERIFY(j.passage(QStringLiteral("turn_4")));
        QTRY_VERIFY((again = j.notice(QStringLiteral("Try again"))));
        QCOMPARE(again->messageLabel()->text(), QStringLiteral("The story moved on before your last move was written."));
        QCOMPARE(j.host->count("POST", turnsRoute), 1);
        again->actionButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(again->actionButton(), Qt::Key_Space);
        QTRY_COMPARE(j.host->count("POST", turnsRoute), 2);
        QTRY_VERIFY(!j.notice(QStringLiteral("Try again")));
        QVERIFY2(j.focusInReadingScreen(), qPrintable(j.focusName()));
        QTRY_VERIFY(!j.store().generation() && j.store().story()->turns.size() == 5);
        const auto posts = j.host->requests("POST", turnsRoute);
        QCOMPARE(posts[1].json().value("expectedRevision", -1), 5);
        QCOMPARE(posts[1].json().value("text", std::string()), std::string("Light the lamp"));
        QVERIFY(!j.store().lastFailure());
        QVERIFY2(j.focusInReadingScreen(), qPrintable(j.focusName()));
    }

    // Three versions compared: the right column moves to Version 1 and the
    // left one is washed for the new difference.
    void theComparisonWashesBothSidesOfTheDiffShown()
    {
        Journey j(2);
        {
            auto guard = j.host->lock();
            storyhost::Json& turn = storyhost::findStory(j.host->state(), "s1")->at("turns").back();
            turn["variants"] = storyhost::Json::array(
                {storyhost::makeVariant("v1", "The lamp burned low and the keeper slept by the stair."),
                 storyhost::makeVariant("v2", "The lamp burned high and the keeper watched the sea."),
                 storyhost::makeVariant("v3", "The lamp burned high and the keeper read by the window.")});
            turn["selectedVariantId"] = "v2";
        }
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        PassageView* latest = j.passage(QStringLiteral("turn_2"));
        QVERIFY(latest);
        GlyphButton* compare = nullptr;
        QTRY_VERIFY((compare = latest->findChild<GlyphButton*>(QStringLiteral("passage.compare"))) &&
                    compare->isVisible());
        QTest::mouseClick(compare, Qt::LeftButton);
        PassageCompareView* sheet = nullptr;
        QTRY_VERIFY((sheet = j.window()->findChild<PassageCompareView*>()) && sheet->isVisible());
        QCOMPARE(sheet->leading(), 1);
        QCOMPARE(sheet->trailing(), 2);
        // Every washed word of a column, in order.
        const auto washed = [](QWidget* side) {
            QString words;
            auto* prose = side->findChild<ProseView*>();
            for (QTextBlock block = prose->document()->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().background().style() != Qt::NoBrush)
                        words += it.fragment().text() + QLatin1Char('|');
            return words;
        };
        QWidget* left = sheet->findChild<QWidget*>(QStringLiteral("compare.leading"));
        QVERIFY2(washed(left).contains(QStringLiteral("watched")), qPrintable(washed(left)));
        QVERIFY(!washed(left).contains(QStringLiteral("high")));
        QTest::mouseClick(sheet->findChild<SelectChip*>(QStringLiteral("compare.trailing.version.1")), Qt::LeftButton);
        QCOMPARE(sheet->trailing(), 0);
        QVERIFY(sheet->changes());
        // Version 2 against Version 1 now: "high" is among the left's washed words.
        QTRY_VERIFY2(washed(left).contains(QStringLiteral("high")), qPrintable(washed(left)));
        QWidget* right = sheet->findChild<QWidget*>(QStringLiteral("compare.trailing"));
        QVERIFY2(washed(right).contains(QStringLiteral("low")), qPrintable(washed(right)));
    }

    // A move of a page of text wraps over all its lines in the passage.
    void aLongMoveShowsAllItsLines()
    {
        Journey j(2);
        QString move;
        for (int i = 0; i < 40; ++i)
            move += QStringLiteral("I climb the stair and count the steps aloud, number %1, ").arg(i);
        move += QStringLiteral("and at the top I knock.");
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        // Pasted into the composer, as a page of text is.
        QGuiApplication::clipboard()->setText(move);
        QTextEdit* field = j.composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(j.composer()->text(), move);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(j.store().story()->turns.size() == 3 && !j.store().generation());
        PassageView* passage = nullptr;
        QTRY_VERIFY((passage = j.passage(QStringLiteral("turn_3"))));
        auto* words = passage->move()->findChild<QTextEdit*>(QStringLiteral("passage.move"));
        QVERIFY(words);
        QTRY_VERIFY(words->isVisible());
        QCOMPARE(SoftBreaks::text(words->document()), move);
        // As tall as all its lines: nothing scrolls inside it.
        QTRY_VERIFY(words->height() >= int(words->document()->size().height()));
        QCOMPARE(words->verticalScrollBar()->maximum(), 0);
        QVERIFY(words->height() > 20 * QFontMetrics(words->document()->defaultFont()).lineSpacing());
    }

    // The reader rewrites the latest passage by hand: one long paragraph
    // pasted in, then words dragged in from another program and dropped into
    // its last lines. The editor shows them, and the host keeps them, as
    // dropped: a drop came inside Qt's own edit block, where the text keeper
    // crashed moving the cursor and took its own breaks for line breaks.
    void aDropIntoThePassageEditorIsSavedAsDropped()
    {
        Journey j(2);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        PassageView* latest = nullptr;
        QTRY_VERIFY((latest = j.passage(QStringLiteral("turn_2"))) && latest->controls() &&
                    latest->controls()->control(QStringLiteral("passage.edit")));
        latest->controls()->control(QStringLiteral("passage.edit"))->click();
        PassageEditorView* sheet = nullptr;
        QTRY_VERIFY((sheet = j.window()->findChild<PassageEditorView*>()) && sheet->isVisible());
        QPlainTextEdit* editor = sheet->editor();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QString paragraph;
        for (int i = 0; paragraph.size() < 8190; ++i)
            paragraph += QStringLiteral("wave%1 ").arg(i % 97);
        paragraph.truncate(8190);
        QGuiApplication::clipboard()->setText(paragraph);
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keySequence(editor, QKeySequence::Paste);
        QTRY_COMPARE(sheet->text(), paragraph);
        QString dropped;
        for (int i = 0; dropped.size() < 300; ++i)
            dropped += QStringLiteral("gull%1 ").arg(i);
        dropped.truncate(300);
        // Into its last lines, as drawn now.
        QTextCursor place(editor->document());
        place.setPosition(8100);
        editor->setTextCursor(place);
        const QPoint point = editor->cursorRect(place).center();
        const int at = editor->cursorForPosition(point).position();
        QMimeData data;
        data.setText(dropped);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(point), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        const QString expected = paragraph.left(at) + dropped + paragraph.mid(at);
        QCOMPARE(sheet->text(), expected);
        QCoreApplication::processEvents(); // any pass of the text keeper's after an edit
        QCOMPARE(sheet->text(), expected);
        QTRY_VERIFY(sheet->saveButton()->isEnabled());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        const std::string route = "/v1/stories/:id/variants/:variantId";
        QTRY_COMPARE(j.host->count("PATCH", route), 1);
        const auto patches = j.host->requests("PATCH", route);
        QCOMPARE(QString::fromStdString(patches.front().json().value("quillmere", std::string())), expected);
    }

    // A paragraph of ideographs pasted into the composer is held as two
    // pieces; Return at the start of the second, taken back with Backspace,
    // then undone: the line break is back on screen, and the host gets it.
    void aLineBreakBroughtBackByUndoIsSent()
    {
        Journey j(2);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QString ideographs;
        for (int i = 0; i < 3000; ++i)
            ideographs += QChar(0x4e00 + (i * 37) % 5000);
        QGuiApplication::clipboard()->setText(ideographs);
        QTextEdit* field = j.composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keySequence(field, QKeySequence::Paste);
        QTRY_COMPARE(j.composer()->text(), ideographs);
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 1537; ++i)
            QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(j.composer()->text(), ideographs);
        QTest::keySequence(field, QKeySequence::Undo);
        const QString broken = ideographs.left(SoftBreaks::shortRun) + u'\n' + ideographs.mid(SoftBreaks::shortRun);
        QCOMPARE(j.composer()->text(), broken);
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X);
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(j.host->count("POST", turnsRoute), 1);
        const auto posts = j.host->requests("POST", turnsRoute);
        QCOMPARE(QString::fromStdString(posts.front().json().value("text", std::string())), broken + u'x');
    }

    // Passages are read out as the reader sees them: no emphasis marks in
    // the name, and a very long paragraph's text with its own spaces.
    void screenReadersReadThePassageAsShown()
    {
        Journey j(2);
        QString longParagraph;
        while (longParagraph.size() < 20000)
            longParagraph += QStringLiteral("The tide comes in over the stones and goes out again ");
        {
            auto guard = j.host->lock();
            auto& turns = storyhost::findStory(j.host->state(), "s1")->at("turns");
            turns[0]["variants"][0]["quillmere"] = "We leave *tomorrow*, at **first light**.";
            turns[1]["variants"][0]["quillmere"] = longParagraph.toStdString();
        }
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        PassageView* first = j.passage(QStringLiteral("turn_1"));
        QVERIFY(first && first->prose());
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(first->prose());
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("We leave tomorrow, at first light."));
        QVERIFY(named->textInterface());
        QCOMPARE(named->textInterface()->text(0, named->textInterface()->characterCount()),
                 QStringLiteral("We leave tomorrow, at first light."));
        PassageView* second = j.passage(QStringLiteral("turn_2"));
        QVERIFY(second && second->prose());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(second->prose());
        QVERIFY(read && read->textInterface());
        QCOMPARE(read->textInterface()->characterCount(), int(longParagraph.size()));
        QCOMPARE(read->textInterface()->text(0, read->textInterface()->characterCount()), longParagraph);
        QCOMPARE(read->text(QAccessible::Value), longParagraph);
        QVERIFY(!read->textInterface()->text(8000, 8500).contains(QLatin1Char('\n')));
    }

    // A story whose latest passage holds about a megabyte (a pasted page sent
    // as a move, which the host wrote back) opens at that passage's end with
    // its words on screen, and two pages up still shows words; Ctrl+End in
    // the passage brings its last words into view. The passage was cut short
    // where a layout stops giving height, and the column below it was empty.
    void aMegabytePassageOpensWithItsWordsInView()
    {
        Journey j(2, false);
        QString huge;
        for (int i = 0; huge.size() < 1024 * 1024; ++i)
            huge += QStringLiteral("The lantern answers with a steadier light, and the harbour road bends again %1.\n")
                        .arg(i);
        const QString last = QStringLiteral("At the end of it all the gate stands open.");
        huge += last;
        {
            auto guard = j.host->lock();
            auto& turns = storyhost::findStory(j.host->state(), "s1")->at("turns");
            turns[1]["variants"][0]["quillmere"] = huge.toStdString();
        }
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        PassageView* latest = nullptr;
        QTRY_VERIFY((latest = j.passage(QStringLiteral("turn_2"))) && latest->prose());
        ProseView* prose = latest->prose();
        QWidget* viewport = j.column()->pane()->viewport();
        // Words are drawn where the reader looks.
        const auto inked = [&] { return inkedMarks(viewport); };
        const auto inView = [&] {
            return QRect(prose->mapTo(viewport, QPoint(0, 0)), prose->size()).intersects(viewport->rect());
        };
        QTRY_VERIFY(inView());
        QTRY_VERIFY2(inked() > 200, qPrintable(QString::number(inked())));
        // The reader clicks into the passage where it shows and goes to its end.
        const QPoint shown = prose->viewport()->mapFrom(viewport, QPoint(viewport->width() / 2, 10));
        QVERIFY(prose->viewport()->rect().contains(shown));
        QTest::mouseClick(prose->viewport(), Qt::LeftButton, {}, shown);
        QTest::keyClick(prose->viewport(), Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(prose->textCursor().position(), prose->document()->characterCount() - 1);
        QCOMPARE(prose->textCursor().block().text().right(last.size()), last);
        const auto caretInView = [&] {
            const QRect caret = prose->cursorRect();
            return prose->viewport()->rect().contains(caret) &&
                   QRect(prose->viewport()->mapTo(viewport, caret.topLeft()), caret.size()).intersects(viewport->rect());
        };
        QTRY_VERIFY(caretInView());
        QTRY_VERIFY2(inked() > 200, qPrintable(QString::number(inked())));
        // Two pages up, as the scroll bar's track clicked above its handle does.
        j.bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        j.bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QVERIFY(inView());
        QTRY_VERIFY2(inked() > 200, qPrintable(QString::number(inked())));
    }

    // Another version of the newest passage, a megabyte long, chosen with
    // the stepper's arrow: its text goes in without being laid out whole
    // there and then (it is laid out in slices, the window answering
    // meanwhile), and its words come into view where the reader reads.
    void aMegabyteVersionGoesInWithoutHoldingTheWindow()
    {
        Journey j(2, false);
        QString huge;
        for (int i = 0; huge.size() < 1024 * 1024; ++i)
            huge += QStringLiteral("The tide turns under the pier and the bell answers it %1.\n").arg(i);
        {
            auto guard = j.host->lock();
            storyhost::Json& turn = storyhost::findStory(j.host->state(), "s1")->at("turns").back();
            turn["variants"] =
                storyhost::Json::array({storyhost::makeVariant("v1", "The lamp burned low by the stair."),
                                        storyhost::makeVariant("v2", huge.toStdString())});
            turn["selectedVariantId"] = "v1";
        }
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        QVERIFY(j.scrolled());
        PassageView* latest = nullptr;
        QTRY_VERIFY((latest = j.passage(QStringLiteral("turn_2"))) && latest->prose());
        VariantStepper* stepper = nullptr;
        QTRY_VERIFY((stepper = latest->findChild<VariantStepper*>()) && stepper->nextButton()->isVisible());
        QTextDocument* document = latest->prose()->document();
        // How much of the text Qt had laid out as it went in.
        int laidOutAsItWentIn = -1;
        int blocks = 0;
        connect(document, &QTextDocument::contentsChanged, this, [&] {
            if (laidOutAsItWentIn >= 0 || document->characterCount() < huge.size())
                return;
            blocks = document->blockCount();
            laidOutAsItWentIn = 0;
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
                laidOutAsItWentIn += b.layout()->lineCount() > 0 ? 1 : 0;
        });
        QTest::mouseClick(stepper->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(laidOutAsItWentIn >= 0);
        QVERIFY2(laidOutAsItWentIn < blocks / 20,
                 qPrintable(QStringLiteral("%1 of %2").arg(laidOutAsItWentIn).arg(blocks)));
        QCOMPARE(j.passage(QStringLiteral("turn_2")), latest);
        QWidget* viewport = j.column()->pane()->viewport();
        QTRY_VERIFY2(inkedMarks(viewport) > 200, qPrintable(QString::number(inkedMarks(viewport))));
    }

    // The open story exported from the reading screen's toolbar: the chooser
    // opens in the reader's home folder (they keep no Documents folder), not
    // in the folder the program was started from, proposing the story's file;
    // Return saves the package there.
    void aStoryIsExportedIntoTheReadersFolder()
    {
        const testsupport::ReaderHome home;
        QVERIFY(QDir::currentPath() != QDir(home.path()).canonicalPath());

        Journey j(3);
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        auto* transfer = j.window()->findChild<GlyphButton*>(QStringLiteral("reader.transfer"));
        QVERIFY(transfer);
        QTest::mouseClick(transfer, Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = j.window()->findChild<QFileDialog*>(QStringLiteral("reading.exportDialog"))) &&
                    dialog->isVisible());
        QCOMPARE(dialog->directory().canonicalPath(), QDir(home.path()).canonicalPath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QVERIFY(name->text().endsWith(QStringLiteral(".quillmere.zip")));
        const QString saved = QDir(home.path()).filePath(name->text());
        QTRY_VERIFY(QApplication::focusWidget() == name);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(QFileInfo(saved).isFile() && QFileInfo(saved).size() > 0);
    }

    // A file that is not a story package, imported while a story is open:
    // the library tells of it, the story's column does not.
    void aRefusedImportIsToldInTheLibrary()
    {
        Journey j(3);
        const QString path = j.sandbox.filePath(QStringLiteral("notes.zip"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("These are my notes, not a story.");
        }
        QVERIFY(j.start());
        QVERIFY(j.openFromLibrary());
        auto* import = j.window()->findChild<GlyphButton*>(QStringLiteral("library.importTransfer"));
        QVERIFY(import);
        QTest::mouseClick(import, Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = j.window()->findChild<QFileDialog*>(QStringLiteral("library.importDialog"))) &&
                    dialog->isVisible());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTRY_VERIFY(QApplication::focusWidget() == name);
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = j.window()->findChild<QMessageBox*>(QStringLiteral("library.importError"))) &&
                    alert->isVisible());
        QTRY_COMPARE(j.host->count("POST", "/v1/stories/import"), 1);
        QVERIFY(!j.store().isBusy(StoryStore::Busy::transferring));
        QVERIFY(j.column()->foot()->notices().isEmpty());
        QVERIFY(!j.store().lastFailure());
        QVERIFY(qobject_cast<LibraryView*>(alert->parentWidget()));
    }
};

QTEST_MAIN(TestReadingJourney)
#include "tst_readingjourney.moc"
