// One story open in two copies of the app on one host, and a session that
// ends while the reader has text in hand: nothing the reader typed is lost,
// and nothing is sent twice.

#include "apptesting.h"
#include "editorsheets.h"
#include "cast/casteditorview.h"
#include "common/changedelsewhere.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storymemoryview.h"
#include "inspector/storynoteseditor.h"
#include "reading/composerview.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "drafting/storydraft.h"
#include "rootview.h"
#include "reading/passageeditorview.h"
#include "reading/readerview.h"
#include "reading/passageview.h"
#include "powers/readerpowerstarget.h"
#include "root/readerpowersholder.h"
#include "faults.h"
#include "notice.h"
#include "pastedtext.h"
#include "hoststate.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using storyhost::Response;
using testsupport::finish;
using editorsheets::OpenEditor;
using editorsheets::openEditor;

namespace {

void typeMove(ReaderView* reader, const QString& move)
{
    QTextEdit* field = reader->composer()->field();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, move);
}

int hostTurns(apptesting::RunningApp& a)
{
    auto guard = a.host->lock();
    return int(storyhost::findStory(a.host->state(), "s1")->at("turns").size());
}

// The sheet of the reader's powers, as shown.
QDialog* powersSheet()
{
    for (QWidget* top : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(top);
        if (sheet && sheet->isVisible() && sheet->objectName() == QStringLiteral("sheet.powers"))
            return sheet;
    }
    return nullptr;
}

// The host takes the next move as it arrives, as written by `action`;
// the stream of its answer is the test's to send or break.
void writeMovesOnArrival(storyhost::StoryHost& host, const std::shared_ptr<storyhost::faults::StreamControl>& control,
                         bool live)
{
    host.onArrival("POST", "/v1/stories/:id/turns", [&host, live](const storyhost::Request& request) {
        const storyhost::Json body = request.json();
        auto guard = host.lock();
        storyhost::Json& story = *storyhost::findStory(host.state(), "s1");
        const std::string text = body.value("text", std::string());
        const std::string prose = "You knock, and the door swings open on the lamp room.";
        if (live) {
            // Still being written: a rewrite or another move is refused meanwhile.
            host.state().livePassages["s1"] = storyhost::HostState::LivePassage{
                false, prose, false, storyhost::Json{{"mode", "act"}, {"text", text}}};
            return;
        }
        story["turns"].push_back(storyhost::makeTurn(int(story["turns"].size()) + 1, "act", text, prose));
        story["revision"] = story["revision"].get<int64_t>() + 1;
    });
    host.script("POST", "/v1/stories/:id/turns",
                storyhost::faults::commanded(control, 200, {{"Content-Type", "application/x-ndjson"}}));
}

// The other copy of the story sends `move`, which the host begins to write
// and holds open, refusing a rewrite or another move meanwhile: its stream
// is `control`'s to send on or break. False when the host never began it.
bool sendAMoveHeldOpen(apptesting::RunningApp& a, apptesting::OtherProfile& b, ReaderView* theirs,
                       const std::shared_ptr<storyhost::faults::StreamControl>& control, const QString& move)
{
    writeMovesOnArrival(*a.host, control, true);
    typeMove(theirs, move);
    QTest::keyClick(theirs->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
    control->send("{\"type\":\"phase\",\"phase\":\"writing\"}\n");
    return QTest::qWaitFor(
        [&] { return b.store().generation() && a.host->count("POST", "/v1/stories/:id/turns") == 1; });
}

// The notice under the reading column whose words hold `words`, as shown.
Notice* noticeSaying(ReaderView* reader, const QString& words)
{
    for (Notice* notice : reader->findChildren<Notice*>()) {
        const QString said = notice->messageLabel()->text() +
                             (notice->detailLabel() ? notice->detailLabel()->text() : QString());
        if (notice->isVisible() && said.contains(words))
            return notice;
    }
    return nullptr;
}

int shownPassages(ReaderView* reader, const QString& turnID)
{
    int shown = 0;
    for (PassageView* passage : reader->findChildren<PassageView*>())
        if (passage->isVisible() && passage->turnID() == turnID)
            ++shown;
    return shown;
}

} // namespace

class TestSharedStory : public QObject
{
    Q_OBJECT

private slots:
    // One copy sends a move while the other has erased the latest passage:
    // the move is refused as made against another revision; the reader is
    // told calmly, the move stays to hand, and it was sent once.
    void aMoveAfterAnEraseElsewhereIsKeptAndSentOnce()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        apptesting::OtherProfile b(a);
        b.openStory();
        b.store().beginErase();
        QVERIFY(finish(b.store().flushPendingErase()));
        QCOMPARE(hostTurns(a), 1);

        const QString move = QStringLiteral("Knock on the lighthouse door");
        typeMove(mine, move);
        QTest::keyClick(mine->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().lastFailure()
                    && a.store().lastFailure()->suggestion != std::optional<QString>(QStringLiteral("Checking your saved story…")));
        QCOMPARE(a.store().lastFailure()->message, QStringLiteral("The story moved on before your last move was written."));
        QVERIFY(a.store().lastFailure()->calm);
        QVERIFY(a.store().lastFailedOrigin());
        QCOMPARE(a.store().lastFailedOrigin()->asAction()->text, move);
        QCOMPARE(a.store().story()->turns.size(), 1);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);
    }

    // The move refused because the story moved on comes back into the
    // composer, where the reader reads, edits and copies it; "Try again"
    // sends what the composer shows, once, and the composer empties.
    void aMoveTheStoryMovedPastComesBackToTheComposer()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        apptesting::OtherProfile b(a);
        b.openStory();
        b.store().beginErase();
        QVERIFY(finish(b.store().flushPendingErase()));

        const QString move = QStringLiteral("Knock on the lighthouse door");
        typeMove(mine, move);
        QTest::keyClick(mine->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        Notice* again = nullptr;
        QTRY_VERIFY((again = noticeSaying(mine, QStringLiteral("The story moved on before your last move was written."))));
        QCOMPARE(again->detailLabel()->text(),
                 QStringLiteral("Read the latest passage, then send it again if you still want it."));
        QCOMPARE(again->actionButton()->text(), QStringLiteral("Try again"));
        ComposerView* composer = mine->composer();
        QTRY_COMPARE(composer->text(), move);
        QCOMPARE(composer->mode(), Domain::ActionMode::act);
        QVERIFY(composer->field()->isVisible());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);

        // The reader changes the move where it stands.
        QTest::mouseClick(composer->field()->viewport(), Qt::LeftButton);
        QTest::keyClick(composer->field(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(composer->field(), QStringLiteral(" twice"));
        again->actionButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(again->actionButton(), Qt::Key_Space);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 2);
        QTRY_VERIFY(!a.store().isGenerating() && !a.store().lastFailure());
        const auto posts = a.host->requests("POST", "/v1/stories/:id/turns");
        QCOMPARE(posts[1].json().value("text", std::string()), std::string("Knock on the lighthouse door twice"));
        QTRY_COMPARE(hostTurns(a), 2);
        QVERIFY(composer->text().isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 2);
    }

    // The passage being edited by hand is erased in the other copy: Save
    // cannot put the text anywhere, says so without sending it, and the
    // sheet keeps it.
    void anEditOfAPassageErasedElsewhereStaysInItsSheet()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        QAbstractButton* edit = nullptr;
        QTRY_VERIFY([&] {
            for (QAbstractButton* button : mine->findChildren<QAbstractButton*>(QStringLiteral("passage.edit")))
                if (button->isVisible() && button->accessibleName() == QStringLiteral("Edit by hand"))
                    edit = button;
            return edit != nullptr;
        }());
        QTest::mouseClick(edit, Qt::LeftButton);
        PassageEditorView* sheet = nullptr;
        QTRY_VERIFY((sheet = mine->passageEditor()) != nullptr && sheet->isVisible());
        sheet->editor()->selectAll();
        sheet->editor()->insertPlainText(QStringLiteral("The road ends in snow."));

        apptesting::OtherProfile b(a);
        b.openStory();
        b.store().beginErase();
        QVERIFY(finish(b.store().flushPendingErase()));
        QCOMPARE(hostTurns(a), 1);

        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QVERIFY(a.laterRequestAnswered());
        QTRY_VERIFY(sheet->saveButton()->isEnabled());
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->text(), QStringLiteral("The road ends in snow."));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("passage.save.error"))->text(),
                 QStringLiteral("This passage was removed elsewhere. Your edits are still here."));
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/variants/:variantId"), 0);
    }

    // One copy erases its latest passage after the other wrote a move on:
    // the host refuses the erase as made against an older story; the story
    // is read again, so the reader sees the other window's passage, and an
    // erase asked for then is taken.
    void anEraseRefusedAsStaleShowsWhatTheOtherWindowWrote()
    {
        apptesting::RunningApp a;
        a.openStory();
        apptesting::OtherProfile b(a);
        ReaderView* theirs = b.openStory();
        typeMove(theirs, QStringLiteral("Knock on the lighthouse door"));
        QTest::keyClick(theirs->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!b.store().isGenerating() && b.store().story()->turns.size() == 3);
        QCOMPARE(hostTurns(a), 3);
        QCOMPARE(a.store().story()->turns.size(), 2);

        a.store().beginErase();
        QVERIFY(!finish(a.store().flushPendingErase()));
        QCOMPARE(hostTurns(a), 3);
        QVERIFY(a.store().lastFailure());
        QTRY_COMPARE(a.store().story()->turns.size(), 3);
        QCOMPARE(a.store().story()->turns.last().action.text, QStringLiteral("Knock on the lighthouse door"));

        a.store().beginErase();
        QVERIFY(finish(a.store().flushPendingErase()));
        QCOMPARE(hostTurns(a), 2);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/erase"), 2);
    }

    // A path asked for while a passage streams is refused (its button
    // waits); the stream breaks off, and once the passage is read back as
    // written the path is made, once, with the move in it; the story it
    // came from holds the move once, and nothing is offered again.
    void aPathMadeAsAPassageBreaksOffHoldsTheMoveOnce()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        writeMovesOnArrival(*a.host, control, false);
        const QString move = QStringLiteral("Knock on the lighthouse door");
        typeMove(mine, move);
        QTest::keyClick(mine->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        control->send("{\"type\":\"phase\",\"phase\":\"writing\"}\n");
        control->send("{\"type\":\"delta\",\"delta\":\"You knock \"}\n");
        QTRY_VERIFY(a.store().generation() && a.store().generation()->prose.revealed.contains(QStringLiteral("You knock")));

        a.root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::fork});
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = powersSheet()) != nullptr);
        QAbstractButton* create = nullptr;
        QTRY_VERIFY((create = sheet->findChild<QAbstractButton*>(QStringLiteral("fork.create"))) && create->isVisible());
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);

        control->drop();
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QTRY_VERIFY(create->isEnabled());
        QVERIFY(!a.store().lastFailedOrigin());
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY(a.store().story() && a.store().story()->id == QStringLiteral("s1_path_1"));
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/fork"), 1);
        QCOMPARE(a.store().story()->turns.size(), 3);
        QCOMPARE(a.store().story()->turns.last().action.text, move);

        a.host->clearArrivalChecks();
        QTRY_VERIFY(!powersSheet());
        a.store().setShowsPaths(false);
        mine = a.openStory();
        QTRY_VERIFY(a.store().story()->id == QStringLiteral("s1") && !a.store().isGenerating());
        QCOMPARE(a.store().story()->turns.size(), 3);
        QCOMPARE(a.store().story()->turns.last().action.text, move);
        QVERIFY(!a.store().lastFailure());
        QVERIFY(!a.store().lastFailedOrigin());
        QVERIFY(mine->composer()->text().isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(hostTurns(a), 3);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/fork"), 1);
    }

    // One copy asks for another version of the latest passage while the
    // host writes a move sent from the other copy: the rewrite is refused
    // and the first copy follows the other's passage to its end, showing it
    // once; the other copy settles its move as written. Each request went
    // once, and the host holds the move once.
    void aRewriteRacedByAMoveElsewhereShowsThatMoveOnce()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        apptesting::OtherProfile b(a);
        ReaderView* theirs = b.openStory();
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        const QString move = QStringLiteral("Knock on the lighthouse door");
        QVERIFY(sendAMoveHeldOpen(a, b, theirs, control, move));

        QAbstractButton* retry = nullptr;
        QTRY_VERIFY([&] {
            for (QAbstractButton* button : mine->findChildren<QAbstractButton*>(QStringLiteral("passage.retry")))
                if (button->isVisible() && button->isEnabled())
                    retry = button;
            return retry != nullptr;
        }());
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QCOMPARE(a.store().story()->turns.last().action.text, move);
        QTRY_COMPARE(shownPassages(mine, QStringLiteral("turn_3")), 1);
        QCOMPARE(a.store().story()->turns[1].variants.size(), 1);

        control->drop();
        QTRY_VERIFY(!b.store().isGenerating() && b.store().story()->turns.size() == 3);
        QTRY_COMPARE(shownPassages(theirs, QStringLiteral("turn_3")), 1);
        QVERIFY(!b.store().lastFailedOrigin());
        QVERIFY(theirs->composer()->text().isEmpty());
        a.host->clearArrivalChecks();
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(hostTurns(a), 3);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 1);
    }

    // One copy asks for a rewrite with a direction while the host writes a
    // move sent from the other copy: the rewrite is refused, and once the
    // first copy has followed the other's passage to its end the direction
    // is shown, calmly, with "Try again", which sends it once over the story
    // as it is now.
    void aRewriteDirectionRefusedForAMoveElsewhereIsKept()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        apptesting::OtherProfile b(a);
        ReaderView* theirs = b.openStory();
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        const QString move = QStringLiteral("Knock on the lighthouse door");
        QVERIFY(sendAMoveHeldOpen(a, b, theirs, control, move));

        a.root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = powersSheet()) != nullptr);
        QTextEdit* direction = nullptr;
        QTRY_VERIFY((direction = sheet->findChild<QTextEdit*>(QStringLiteral("author.direction"))) &&
                    direction->isVisible());
        const QString typed = QStringLiteral("Let the keeper be afraid of the dark");
        QTest::mouseClick(direction->viewport(), Qt::LeftButton);
        QTest::keyClicks(direction, typed);
        auto* rewrite = sheet->findChild<QAbstractButton*>(QStringLiteral("author.direct.retone"));
        QVERIFY(rewrite);
        QTRY_VERIFY(rewrite->isEnabled());
        QTest::mouseClick(rewrite, Qt::LeftButton);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == 3);
        QCOMPARE(a.store().story()->turns.last().action.text, move);
        Notice* told = nullptr;
        QTRY_VERIFY((told = noticeSaying(mine, typed)) != nullptr);
        QVERIFY(a.store().lastFailure() && a.store().lastFailure()->calm);
        QVERIFY(told->actionButton());
        QCOMPARE(told->actionButton()->text(), QStringLiteral("Try again"));

        // The other passage is done; the direction goes again, once.
        control->drop();
        QTRY_VERIFY(!b.store().isGenerating() && b.store().story()->turns.size() == 3);
        QTest::mouseClick(told->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 2);
        QTRY_VERIFY(!a.store().isGenerating() && !a.store().lastFailure());
        QTRY_COMPARE(a.store().story()->turns.last().variants.size(), 2);
        const auto retries = a.host->requests("POST", "/v1/stories/:id/retry");
        QCOMPARE(QString::fromStdString(retries.back().json().value("text", std::string())), typed);
        a.host->clearArrivalChecks();
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/retry"), 2);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);
        QCOMPARE(hostTurns(a), 3);
    }

    // A passage edited by hand in one copy while the other copy's move is
    // written: the edit is saved once, and the first copy then shows both
    // the edit and the other's passage.
    void anEditRacedByAMoveElsewhereKeepsBoth()
    {
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        OpenEditor open = openEditor(mine, QStringLiteral("passage"));
        QVERIFY(open.sheet);
        const QString typed = QStringLiteral("The road ends in snow.");
        open.type(typed);
        QTRY_VERIFY(open.save->isEnabled());

        apptesting::OtherProfile b(a);
        ReaderView* theirs = b.openStory();
        const QString move = QStringLiteral("Knock on the lighthouse door");
        typeMove(theirs, move);
        QTest::keyClick(theirs->composer()->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!b.store().isGenerating() && b.store().story()->turns.size() == 3);

        QSignalSpy closed(open.sheet, &QDialog::finished);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QTRY_VERIFY(a.store().story()->turns.size() == 3);
        QCOMPARE(a.store().story()->turns[1].selectedVariant()->quillmere, typed);
        QCOMPARE(a.store().story()->turns.last().action.text, move);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/variants/:variantId"), 1);
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 1);
        QCOMPARE(hostTurns(a), 3);
    }

    // A save the host took whose answer was cut off: Save again closes the
    // sheet as saved, with the host holding the reader's text.
    void aSaveWhoseAnswerWasCutOffEndsSaved_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("route");
        QTest::newRow("notes") << QStringLiteral("notes") << QStringLiteral("/v1/stories/:id/settings");
        QTest::newRow("memory") << QStringLiteral("memory") << QStringLiteral("/v1/stories/:id/memory");
        QTest::newRow("cast") << QStringLiteral("cast") << QStringLiteral("/v1/stories/:id/cast");
    }
    void aSaveWhoseAnswerWasCutOffEndsSaved()
    {
        QFETCH(QString, editor);
        QFETCH(QString, route);
        apptesting::RunningApp a;
        OpenEditor open = openEditor(a.openStory(), editor);
        QVERIFY(open.sheet);
        const QString typed = QStringLiteral("Keeper of the late ferry");
        if (open.field) {
            open.field->selectAll();
            open.field->insertPlainText(typed);
        } else {
            open.role->setText(typed);
        }
        QTRY_VERIFY(open.save->isEnabled());
        a.host->script("PATCH", route.toStdString(), storyhost::faults::dropConnection());
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(a.host->count("PATCH", route.toStdString()), 1);
        QTRY_VERIFY(open.save->isEnabled());
        {
            // What the host did before the answer was lost.
            auto guard = a.host->lock();
            storyhost::Json& story = *storyhost::findStory(a.host->state(), "s1");
            if (editor == QStringLiteral("notes"))
                story["seed"]["direction"] = typed.toStdString();
            else if (editor == QStringLiteral("memory"))
                a.host->state().memories["s1"] = typed.toStdString();
            else
                story["seed"]["protagonist"]["role"] = typed.toStdString();
            story["revision"] = story["revision"].get<int64_t>() + 1;
        }
        QSignalSpy closed(open.sheet, &QDialog::finished);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QVERIFY(a.laterRequestAnswered());
        QTRY_COMPARE(closed.size(), 1);
        {
            auto guard = a.host->lock();
            const storyhost::Json& story = *storyhost::findStory(a.host->state(), "s1");
            std::string held;
            if (editor == QStringLiteral("notes"))
                held = story["seed"].value("direction", std::string());
            else if (editor == QStringLiteral("memory"))
                held = a.host->state().memories["s1"];
            else
                held = story["seed"]["protagonist"].value("role", std::string());
            QCOMPARE(QString::fromStdString(held), typed);
        }
        // The cast and notes editors read the story first and send nothing
        // more; the memory's second save is refused as stale, then read back
        // as the reader's own.
        if (editor != QStringLiteral("memory"))
            QCOMPARE(a.host->count("PATCH", route.toStdString()), 1);
    }

    void aMegabyteSaveCutOffKeepsTheText_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("route");
        QTest::newRow("passage") << QStringLiteral("passage") << QStringLiteral("/v1/stories/:id/variants/:variantId");
        QTest::newRow("notes") << QStringLiteral("notes") << QStringLiteral("/v1/stories/:id/settings");
        QTest::newRow("memory") << QStringLiteral("memory") << QStringLiteral("/v1/stories/:id/memory");
    }
    void aMegabyteSaveCutOffKeepsTheText()
    {
        QFETCH(QString, editor);
        QFETCH(QString, route);
        apptesting::RunningApp a;
        OpenEditor open = openEditor(a.openStory(), editor);
        QVERIFY(open.sheet);
        QString typed = QStringLiteral("Keep the ferry late. ");
        while (typed.size() < 1'000'000)
            typed += typed;
        typed.truncate(1'000'000);
        typed = typed.trimmed();
        auto* field = qobject_cast<PlainTextEditor*>(open.field);
        QVERIFY(field);
        field->selectAll();
        field->insertPlainText(typed);
        QTRY_VERIFY(open.save->isEnabled());
        a.host->script("PATCH", route.toStdString(), storyhost::faults::dropConnection());
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(a.host->count("PATCH", route.toStdString()), 1);
        QTRY_VERIFY(open.save->isEnabled());
        QVERIFY(open.sheet->isVisible());
        QVERIFY(field->text() == typed);

        QSignalSpy closed(open.sheet, &QDialog::finished);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(a.host->count("PATCH", route.toStdString()), 2);
    }

    // The host refuses the key as the memory editor saves: the reader is
    // signed out as any refused key signs them out, and signed in again the
    // editor shows the reader's text, nothing sent again.
    void aMemorySaveMetByARefusedKeyKeepsTheText()
    {
        apptesting::RunningApp a;
        OpenEditor open = openEditor(a.openStory(), QStringLiteral("memory"));
        QVERIFY(open.sheet);
        const QString typed = QStringLiteral("# The ferry\nIt leaves late.");
        open.field->selectAll();
        open.field->insertPlainText(typed);
        QTRY_VERIFY(open.save->isEnabled());
        a.host->script("GET", "/v1/stories/:id/memory", Response::error(401, "unauthorized", "Sign in again."), 3);
        a.host->script("PATCH", "/v1/stories/:id/memory", Response::error(401, "unauthorized", "Sign in again."), 3);
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_VERIFY(a.store().requiresSignIn());

        a.host->clearScripts();
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        open = openEditor(a.openStory(), QStringLiteral("memory"));
        QVERIFY(open.field);
        QTRY_COMPARE(qobject_cast<PlainTextEditor*>(open.field)->text(), typed);
        QVERIFY(a.laterRequestAnswered());
        // The refused save only: nothing was sent again on its own.
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/memory"), 1);
    }

    void anEndedSessionKeepsEachEditorsText_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("size");
        QTest::newRow("passage") << QStringLiteral("passage") << 30;
        QTest::newRow("notes") << QStringLiteral("notes") << 30;
        QTest::newRow("memory") << QStringLiteral("memory") << 30;
        QTest::newRow("passage big") << QStringLiteral("passage") << 1'000'000;
        QTest::newRow("notes big") << QStringLiteral("notes") << 1'000'000;
        QTest::newRow("memory big") << QStringLiteral("memory") << 1'000'000;
    }
    // The sign-in ends while an editor holds unsaved text, a line or a
    // megabyte of it: signed in again, the same editor of the same story
    // shows the text exactly as it was, and nothing was saved meanwhile.
    void anEndedSessionKeepsEachEditorsText()
    {
        QFETCH(QString, editor);
        QFETCH(int, size);
        apptesting::RunningApp a;
        ReaderView* reader = a.openStory();
        QString typed = QStringLiteral("Keep the ferry late. ");
        while (typed.size() < size)
            typed += typed;
        typed.truncate(size);
        auto* field = qobject_cast<PlainTextEditor*>(openEditor(reader, editor).field);
        QVERIFY(field);
        field->selectAll();
        field->insertPlainText(typed);

        a.host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."));
        finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());

        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        field = qobject_cast<PlainTextEditor*>(openEditor(a.openStory(), editor).field);
        QVERIFY(field);
        QTRY_COMPARE(field->text().size(), typed.size());
        QVERIFY(field->text() == typed);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/variants/:variantId"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/settings"), 0);
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/memory"), 0);
    }

    void aSheetClosedUnsavedNeverSavesOverASaveMadeElsewhere_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("typed");
        QTest::newRow("passage, typed") << QStringLiteral("passage") << true;
        QTest::newRow("passage, untouched") << QStringLiteral("passage") << false;
        QTest::newRow("notes, typed") << QStringLiteral("notes") << true;
        QTest::newRow("notes, untouched") << QStringLiteral("notes") << false;
    }
    // One copy of the app opens a text editor and closes it unsaved, typed
    // in or not (its recovery copy stays); the other copy then saves a new
    // text, and the first reads the story again and opens the editor anew.
    // Untouched, it shows the saved text and offers nothing to save; typed
    // in, it shows the reader's words with the saved text beside them, and
    // only a Save made after that saves over it.
    void aSheetClosedUnsavedNeverSavesOverASaveMadeElsewhere()
    {
        QFETCH(QString, editor);
        QFETCH(bool, typed);
        const bool passage = editor == QStringLiteral("passage");
        const std::string route = passage ? "/v1/stories/:id/variants/:variantId" : "/v1/stories/:id/settings";
        apptesting::RunningApp a;
        ReaderView* mine = a.openStory();
        apptesting::OtherProfile b(a);
        ReaderView* theirs = b.openStory();
        const auto closeButton = [&](const OpenEditor& open) -> QAbstractButton* {
            if (passage)
                return static_cast<PassageEditorView*>(open.sheet)->cancelButton();
            return static_cast<StoryNotesEditorView*>(open.sheet)->doneButton();
        };
        const auto shownBeside = [&](const OpenEditor& open) -> std::optional<QString> {
            if (passage)
                return static_cast<PassageEditorView*>(open.sheet)->changedElsewhere()->other();
            return static_cast<StoryNotesEditorView*>(open.sheet)->theirs();
        };
        const auto hostText = [&]() {
            auto guard = a.host->lock();
            const storyhost::Json& story = *storyhost::findStory(a.host->state(), "s1");
            if (passage)
                return QString::fromStdString(
                    story.at("turns").back().at("variants").back().value("quillmere", std::string()));
            return QString::fromStdString(story.at("seed").value("direction", std::string()));
        };

        // The other copy's sheet, closed unsaved.
        OpenEditor other = openEditor(theirs, editor);
        QVERIFY(other.sheet);
        const QString draft = QStringLiteral("The road ends in snow.");
        if (typed)
            other.type(draft);
        QSignalSpy otherClosed(other.sheet, &QDialog::finished);
        QTest::mouseClick(closeButton(other), Qt::LeftButton);
        QTRY_COMPARE(otherClosed.size(), 1);

        // This copy saves.
        OpenEditor open = openEditor(mine, editor);
        QVERIFY(open.sheet);
        const QString saved = QStringLiteral("The road ends at the sea.");
        open.type(saved);
        QSignalSpy closed(open.sheet, &QDialog::finished);
        QTRY_VERIFY(open.save->isEnabled());
        QTest::mouseClick(open.save, Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(hostText(), saved);

        // The other copy reads the story again and opens its editor anew.
        finish(b.store().refreshStory());
        other = openEditor(theirs, editor);
        QVERIFY(other.sheet);
        if (!typed) {
            QTRY_COMPARE(other.shown(), saved);
            QVERIFY(!other.save->isEnabled());
            QVERIFY(a.laterRequestAnswered());
            QCOMPARE(a.host->count("PATCH", route), 1);
            return;
        }
        QCOMPARE(other.shown(), draft);
        QTRY_COMPARE(shownBeside(other), std::optional<QString>(saved));
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", route), 1);
        QCOMPARE(hostText(), saved);

        // Seen, the reader's words are saved over it.
        QSignalSpy otherSaved(other.sheet, &QDialog::finished);
        QTRY_VERIFY(other.save->isEnabled());
        QTest::mouseClick(other.save, Qt::LeftButton);
        QTRY_COMPARE(otherSaved.size(), 1);
        QCOMPARE(a.host->count("PATCH", route), 2);
        QCOMPARE(hostText(), draft);
    }

    void anEndedSessionKeepsTheStudioDraft_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("short") << 40;
        QTest::newRow("big") << 1'000'000;
    }
    // The sign-in ends while the new-story studio holds an idea, short or a
    // megabyte long: signed in again, the studio opens on the same idea.
    void anEndedSessionKeepsTheStudioDraft()
    {
        QFETCH(int, size);
        apptesting::RunningApp a;
        auto openStudio = [&]() -> DraftStudioView* {
            a.store().setCreatingStory(true);
            DraftStudioView* view = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                view = a.root()->findChild<DraftStudioView*>();
                return view && !view->isPreparing() && view->isVisible();
            });
            return shown ? view : nullptr;
        };
        DraftStudioView* view = openStudio();
        QVERIFY(view);
        QString typed = QStringLiteral("A lighthouse that keeps the wrong hours. ");
        while (typed.size() < size)
            typed += typed;
        typed.truncate(size);
        QWidget* premise = view->premiseBlock()->focusTarget();
        premise->setFocus();
        if (size < 100)
            QTest::keyClicks(premise, typed);
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(premise))
            edit->insertPlainText(typed);
        else if (auto* edit = qobject_cast<QTextEdit*>(premise))
            edit->insertPlainText(typed);
        else
            QFAIL("The idea is not a text field.");
        QCOMPARE(view->draft()->premise().size(), typed.size());

        a.host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."));
        finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        view = openStudio();
        QVERIFY(view);
        QCOMPARE(view->draft()->premise().size(), typed.size());
        QVERIFY(view->draft()->premise() == typed);
    }

    // The sign-in ends while a character sheet is changed and not saved:
    // signed in again, the same reader finds the sheet as it was on the
    // tabletop page, nothing saved meanwhile.
    void anEndedSessionKeepsAnUnsavedSheet()
    {
        using storyhost::Json;
        apptesting::RunningApp a(apptesting::seedTabletop);
        const auto openSheetName = [&]() -> QLineEdit* {
            a.root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::tabletop});
            QLineEdit* name = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                QDialog* sheet = powersSheet();
                name = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("sheet.name")) : nullptr;
                return name && name->isVisible();
            });
            return shown ? name : nullptr;
        };
        a.openStory();
        QLineEdit* name = openSheetName();
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral(" Lovelace"));
        QCOMPARE(name->text(), QStringLiteral("Ada Lovelace"));

        a.host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."));
        finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!powersSheet());

        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        a.openStory();
        name = openSheetName();
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Ada Lovelace"));
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/game"), 0);
    }
};

QTEST_MAIN(TestSharedStory)
#include "tst_sharedstory.moc"
