// The passage editor: its recovery copy, when Save is possible, saving and
// failing to save against the stand-in host, and the character count.

#include "common/changedelsewhere.h"
#include "drafting/recoverycopy.h"
#include "drafting/draftstore.h"
#include "faults.h"
#include "fieldbox.h"
#include "hoststate.h"
#include "inklabel.h"
#include "openedstory.h"
#include "reading/passageeditorview.h"
#include "reading/readerview.h"
#include "readingtesting.h"
#include "root/readerpowersholder.h"
#include "sheetbar.h"
#include "stories.h"
#include "storystore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

using readingtesting::finish;
using storyhost::Json;

namespace {

// The one route pattern given with "PATCH" to the host's hold, script, onArrival and requests, so
// a test holds, answers and counts the same saves.
const std::string variantRoute = "/v1/stories/:id/variants/:variantId";

// Story "s1" of three passages, open.
struct Editing : testsupport::OpenedStory {
    // Three passages give indexes 0 to 2 with sequences 1 to 3, so edit() is titled "Passage 3"
    // and edit(1) "Passage 2".
    Editing() : OpenedStory({.turns = 3}) {}
    // Built from the story as the store has it now, so a call made after a save carries the saved
    // text. The index is not checked and must be 0 to 2.
    PassageEdit edit(int index = 2)
    {
        const Domain::Turn& turn = store().story()->turns[index];
        return {.variantID = turn.selectedVariant()->id,
                .sequence = turn.sequence,
                .quillmere = turn.selectedVariant()->quillmere};
    }
    // Reads the store's recovery copy directly, without going through a sheet. The result is empty
    // when there is no copy, so a test that uses -> on it relies on the copy being there.
    std::optional<PassageDraft> copy(const QString& variantID)
    {
        return store().draftStore().read<PassageDraft>(store().draftIdentity(), variantID,
                                                       DraftEditor::passage);
    }
    // Gives only the draft's text. The second field, the text the copy was made against, keeps its
    // default, unlike in a copy the sheet writes itself.
    void keep(const QString& variantID, const QString& text)
    {
        store().draftStore().save(store().draftIdentity(), variantID, DraftEditor::passage,
                                  PassageDraft{text});
    }
    // The caller owns the sheet, which lets a test destroy it with reset() while a save is still
    // held at the host. It is shown at once because many checks ask isVisible(), which is false
    // for any widget inside an unshown window.
    std::unique_ptr<PassageEditorView> open(const PassageEdit& edit)
    {
        auto sheet = std::make_unique<PassageEditorView>(store(), edit);
        sheet->show();
        return sheet;
    }
};

// Replaces the whole document in one step instead of sending keys. setPlainText leaves the caret
// at the start, so a test that goes on typing must first move it to the end.
void type(PassageEditorView& sheet, const QString& text)
{
    sheet.editor()->setPlainText(text);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Tests that need a story build their own Editing, so saves and copies do not carry
// over; the clipboard is shared, so a test that pastes sets it first.
class TestPassageEditor : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the rule: no save is running, the text has something besides blanks, and it
    // differs from the original once blanks at both ends are left out.
    void canSaveTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("can");
        QTest::newRow("changed") << "New words."
                                 << "Old words." << false << true;
        QTest::newRow("unchanged") << "Old words."
                                   << "Old words." << false << false;
        // Without its two leading spaces and two breaks the text is "Old words." again, so there
        // is nothing to save.
        QTest::newRow("blank ends only") << "  Old words.\n\n"
                                         << "Old words." << false << false;
        QTest::newRow("empty") << ""
                               << "Old words." << false << false;
        QTest::newRow("blanks and breaks") << " \n\t \n"
                                           << "Old words." << false << false;
        // The text differs and could be saved, so only the running save turns the answer to false.
        QTest::newRow("while saving") << "New words."
                                      << "Old words." << true << false;
        // Only the ends are trimmed: a second space between the words is a real change.
        QTest::newRow("inner change") << "Old  words."
                                      << "Old words." << false << true;
    }
    void canSaveTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, original);
        QFETCH(bool, editing);
        QFETCH(bool, can);
        QCOMPARE(PassageEditorView::canSave(text, original, editing), can);
    }

    // The sheet asks the same question of its document, read block by block:
    // a long passage is held as several blocks, and each break between them
    // stands for what it replaced (a space, or nothing).
    void theSheetOffersSaveByTheRule_data()
    {
        // There is no column for the expected answer. The test takes it from canSave, whose own
        // results canSaveTable checks, so these rows only ask whether the sheet agrees with it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("original");
        QString longText;
        // Each round adds six characters, so the loop stops after 1500 rounds at exactly 9000. The
        // last line adds ten more with its break, which makes 9010 and passes the size check in
        // the test.
        for (int i = 0; longText.size() < 9000; ++i)
            longText += QStringLiteral("word%1 ").arg(i % 10);
        longText += QStringLiteral("\nlast line");
        QTest::newRow("changed") << "New words." << "Old words.";
        QTest::newRow("unchanged") << "Old words." << "Old words.";
        QTest::newRow("blank ends only") << "  Old words.\n\n" << "Old words.";
        QTest::newRow("original with blank ends") << "Old words." << "\n Old words. ";
        QTest::newRow("empty") << "" << "Old words.";
        QTest::newRow("blanks and breaks") << " \n\t \n" << "Old words.";
        QTest::newRow("inner change") << "Old  words." << "Old words.";
        QTest::newRow("longer") << "Old words. More" << "Old words.";
        QTest::newRow("shorter") << "Old word" << "Old words.";
        QTest::newRow("long unchanged") << longText << longText;
        QTest::newRow("long with blank end") << longText + QStringLiteral(" \n") << longText;
        QTest::newRow("long, a space taken") << QString(longText).remove(5000, 1) << longText;
        // Position 4500 is a multiple of six, so the letter replaced is the "w" of a word. The
        // length stays 9010, and the change can be found only by comparing the contents.
        QTest::newRow("long, one letter changed") << QString(longText).replace(4500, 1, u'X') << longText;
        // The text is a pure prefix of the original, so every character matches up to its end and
        // only the missing rest makes it differ. At 8000 characters it also skips the block check.
        QTest::newRow("long, cut short") << longText.left(8000) << longText;
    }
    void theSheetOffersSaveByTheRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, original);
        Editing e;
        PassageEdit edit = e.edit();
        // Only the original text is swapped; the version's ID stays a real one. No copy has been
        // kept for it, so the sheet opens on this text.
        edit.quillmere = original;
        auto sheet = e.open(edit);
        QVERIFY(!sheet->saveButton()->isEnabled());
        // The text goes in by selecting all and pasting, the way a reader would do it, so the
        // editor's own paste handling splits a long text into blocks. An empty text has nothing to
        // paste, so the selection is deleted instead.
        sheet->editor()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
        } else {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(sheet->editor(), Qt::Key_V, Qt::ControlModifier);
        }
        // The text must come back exactly, blank ends included. A block break that was put in only
        // to split a long paragraph must not show up as a line break.
        QCOMPARE(sheet->text(), text);
        if (text.size() > 9000) // a long paragraph held as two blocks, then the last line
            QVERIFY(sheet->editor()->document()->blockCount() >= 3);
        QCOMPARE(sheet->saveButton()->isEnabled(), PassageEditorView::canSave(text, original, false));
    }

    void characterCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks and breaks count") << " a\nb " << 5;
        QTest::newRow("composed accent is one") << QString::fromUtf8("e\u0301te\u0301") << 3;
        // Woman, joiner and rocket take five UTF-16 units and count as one; the "!" makes two.
        QTest::newRow("emoji is one") << QString::fromUtf8("\U0001F469\u200D\U0001F680!") << 2;
        QTest::newRow("crlf is one") << QStringLiteral("a\r\nb") << 3;
        // U+0300 is the first combining mark and U+02FF the code point just before it, so this
        // pair sits on the border between characters that stand alone and marks that join.
        QTest::newRow("a mark after the last plain letter joins it") << QStringLiteral("\u02FF\u0300") << 1;
        // Tab, "a", delete, soft hyphen, space and "b" make six: none of the controls joins a
        // neighbour.
        QTest::newRow("controls count alone") << QStringLiteral("\ta\u007F\u00AD b") << 6;
        QTest::newRow("signs with no joiner count alone") << QStringLiteral("\u00A9\u00AE") << 2;
        // An ordinary sentence with two letters from beyond ASCII at its end. Spaces and signs
        // count too: 19 up to "keys", then ";", space, "~", space and the two letters give 25.
        QTest::newRow("plain letters count one each") << QStringLiteral("Mara keeps the keys; ~ \u00E9\u02B0") << 25;
    }
    void characterCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(PassageEditorView::characterCount(text), count);
    }

    void aLongPassageIsCountedAsWritten()
    {
        // A passage past the long-paragraph limit is held as several blocks
        // (words broken at a space, ideographs and emoji between clusters):
        // the count is the one of the text as written, before and after keys
        // typed at a block's edge, and each key counts again only its block.
        QString text;
        for (int i = 0; text.size() < 9000; ++i)
            text += QStringLiteral("word%1 ").arg(i % 10);
        // Every third round adds an emoji of five units and an accented letter of two; the others
        // add one ideograph. The run has no spaces, so it can be split only between clusters. With
        // the words and the last line, the text has 16514 units but 12344 characters.
        for (int i = 0; i < 2500; ++i)
            text += i % 3 ? QStringLiteral("\u65e5") : QStringLiteral("\U0001F469\u200D\U0001F680e\u0301");
        text += QStringLiteral("\nlast line");
        Editing e;
        PassageEdit edit = e.edit();
        edit.quillmere = text;
        auto sheet = e.open(edit);
        QVERIFY(sheet->editor()->document()->blockCount() > 3);
        QCOMPARE(sheet->text(), text);
        QCOMPARE(sheet->countLabel()->text(), QString::number(PassageEditorView::characterCount(text)));
        QTextCursor cursor = sheet->editor()->textCursor();
        // Block numbers start at 0, so this is the start of the third block, where a key changes
        // the text right beside a break.
        cursor.setPosition(sheet->editor()->document()->findBlockByNumber(2).position());
        sheet->editor()->setTextCursor(cursor);
        QTest::keyClicks(sheet->editor(), QStringLiteral("ab"));
        QTest::keyClick(sheet->editor(), Qt::Key_Return);
        QCOMPARE(sheet->countLabel()->text(), QString::number(PassageEditorView::characterCount(sheet->text())));
        // "a", "b" and the typed break add three. Comparing with the first text as well as with
        // the sheet's present text shows that no break between blocks was counted by mistake.
        QCOMPARE(sheet->countLabel()->text(), QString::number(PassageEditorView::characterCount(text) + 3));
        QTest::keyClick(sheet->editor(), Qt::Key_Backspace);
        // Backspace takes the typed break out and joins its two blocks again, so the count must
        // follow a merge as well as a split.
        QCOMPARE(sheet->countLabel()->text(), QString::number(PassageEditorView::characterCount(sheet->text())));
    }

    // The editor stands in the kit's field box, its text and caret as far
    // from the edge as every field's, never against the border.
    void theTextKeepsTheFieldsInset()
    {
        Editing e;
        auto sheet = e.open(e.edit());
        // Positions are measured below, and the layout is settled only once the window is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        auto* box = sheet->findChild<FieldBox*>(QStringLiteral("passage.editor.box"));
        QVERIFY(box);
        QCOMPARE(box->outline(), Ink::hairlineLit);
        QPlainTextEdit* editor = sheet->editor();
        QCOMPARE(editor->parentWidget(), box);
        editor->moveCursor(QTextCursor::Start);
        // The caret's rectangle is in viewport coordinates. mapTo needs the box to be an ancestor
        // of the viewport, which the parent check above makes sure of.
        const QPoint caret = editor->viewport()->mapTo(box, editor->cursorRect().topLeft());
        QVERIFY2(qAbs(caret.x() - FieldBox::textInset) <= 1, qPrintable(QString::number(caret.x())));
        QVERIFY(caret.y() >= FieldBox::sideInset);
    }

    void firstOpeningWritesTheText()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Passage 3"));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->text(), edit.quillmere);
        QVERIFY(!sheet->isRecovered());
        QVERIFY(!sheet->findChild<QWidget*>("passage.save.recovered")->isVisible());
        QVERIFY(!sheet->saveButton()->isEnabled());
        // The kit's bar: Cancel leads, Save is the filled main action, the title between.
        auto* bar = sheet->findChild<SheetBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->leadingButton(), sheet->cancelButton());
        QCOMPARE(bar->primaryButton(), sheet->saveButton());
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Passage 3"));
        // Opening already writes a copy, with the text and the text it was made against both equal
        // to the version's.
        QCOMPARE(e.copy(edit.variantID), std::optional<PassageDraft>(PassageDraft{edit.quillmere, edit.quillmere}));
        QCOMPARE(sheet->countLabel()->text(),
                 QString::number(PassageEditorView::characterCount(edit.quillmere)));
        QCOMPARE(sheet->countLabel()->accessibleName(),
                 QString::number(PassageEditorView::characterCount(edit.quillmere)) +
                     QStringLiteral(" characters"));
        // A change is kept once typing pauses, not on every keystroke.
        QTest::keyClicks(sheet->editor(), QStringLiteral(" More."));
        QCOMPARE(e.copy(edit.variantID)->text, edit.quillmere);
        // The store's pause runs on the test clock, so moving it by pauseMs ends the pause without
        // real waiting. Just before, the copy still held the opened text.
        e.h.clock().advance(RecoveryCopy::pauseMs);
        QCOMPARE(e.copy(edit.variantID)->text, sheet->text());
        QVERIFY(sheet->saveButton()->isEnabled());
    }

    void aDifferingCopyIsRestored_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("savable");
        QTest::newRow("edited") << " And then the rain stopped." << true;
        // Restoring compares the texts exactly, while Save ignores blank ends. A copy that differs
        // only by two spaces and a break is therefore restored with its note, yet leaves Save off.
        QTest::newRow("blanks only") << "  \n" << false;
    }
    void aDifferingCopyIsRestored()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, savable);
        Editing e;
        const PassageEdit edit = e.edit();
        // The copy has to be there before the sheet opens, since opening is when it is compared
        // with the version's text.
        e.keep(edit.variantID, edit.quillmere + suffix);
        auto sheet = e.open(edit);
        QCOMPARE(sheet->text(), edit.quillmere + suffix);
        QVERIFY(sheet->isRecovered());
        auto* note = sheet->findChild<QLabel*>("passage.save.recovered");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QStringLiteral("Recovered your unsaved edits. They are not saved yet."));
        QCOMPARE(sheet->saveButton()->isEnabled(), savable);
        // The note stays, even once the text is the version's again.
        type(*sheet, edit.quillmere);
        QVERIFY(note->isVisible());
    }

    void cancelKeepsTheCopy()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        {
            // The clock is not moved in this test, so the new text reaches the copy without a
            // typing pause. The block ends the first sheet's life before the second one reads the
            // copy.
            auto sheet = e.open(edit);
            type(*sheet, QStringLiteral("Rewritten by hand."));
            sheet->cancelButton()->click();
            QVERIFY(!sheet->isVisible());
        }
        auto again = e.open(edit);
        QCOMPARE(again->text(), QStringLiteral("Rewritten by hand."));
        QVERIFY(again->isRecovered());
    }

    void saveSucceeds()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("  Rewritten by hand.  "));
        // The hold is set before Save is pressed; otherwise the answer could arrive before the
        // buttons are checked.
        auto held = e.h.host().hold("PATCH", variantRoute);
        sheet->saveButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // While the store saves, Save waits and Cancel still works.
        QVERIFY(!sheet->saveButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        held->release();
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        // A successful save removes the copy, which is why the sheet opened again below shows no
        // recovery note.
        QVERIFY(!e.copy(edit.variantID));
        const auto sent = e.h.host().requests("PATCH", variantRoute);
        QCOMPARE(sent.size(), size_t(1));
        // The blanks typed at both ends are not sent: the body holds the trimmed text.
        QCOMPARE(QString::fromStdString(Json::parse(sent.front().body).value("quillmere", "")),
                 QStringLiteral("Rewritten by hand."));
        // Opened again: the saved text, no note.
        auto again =
            e.open({.variantID = edit.variantID,
                    .sequence = 3,
                    .quillmere = e.store().story()->turns[2].selectedVariant()->quillmere});
        QVERIFY(!again->isRecovered());
    }

    void failureKeepsTextAndCopy()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("Rewritten by hand."));
        // The scripted answer serves one request. The second save below meets no script and
        // succeeds.
        e.h.host().script("PATCH", variantRoute,
                          storyhost::Response::error(500, "internal", "Broken."));
        sheet->saveButton()->click();
        auto* problem = sheet->findChild<QLabel*>("passage.save.error");
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(),
                 QStringLiteral("The passage could not be saved. Your edits are still here."));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->text(), QStringLiteral("Rewritten by hand."));
        QCOMPARE(e.copy(edit.variantID)->text, QStringLiteral("Rewritten by hand."));
        // A second save clears the message as it starts and closes on success.
        auto held = e.h.host().hold("PATCH", variantRoute);
        sheet->saveButton()->click();
        // The held request keeps the answer back, so the message can only have been cleared by the
        // start of the save.
        QVERIFY(!problem->isVisible());
        held->release();
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(!e.copy(edit.variantID));
    }

    void aLateSaveStillRemovesTheCopy()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("Rewritten by hand."));
        auto held = e.h.host().hold("PATCH", variantRoute);
        sheet->saveButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // The sheet is destroyed with its request still at the host. Removing the copy therefore
        // cannot depend on the sheet, and the test waits on the store's busy state instead.
        sheet.reset();
        held->release();
        QTRY_VERIFY(!e.store().isBusy(StoryStore::Busy::editing));
        QVERIFY(!e.copy(edit.variantID));

        // A late failure touches no widget either.
        auto sheet2 = e.open(e.edit(1));
        type(*sheet2, QStringLiteral("Another."));
        e.h.host().script("PATCH", variantRoute,
                          storyhost::Response::error(500, "internal", "Broken."));
        // The script sets what the answer will be and the hold sets when it is given, so the
        // failure arrives only after the sheet is gone.
        auto held2 = e.h.host().hold("PATCH", variantRoute);
        sheet2->saveButton()->click();
        QTRY_COMPARE(held2->arrived(), 1);
        sheet2.reset();
        held2->release();
        QTRY_VERIFY(!e.store().isBusy(StoryStore::Busy::editing));
        QCOMPARE(e.copy(e.edit(1).variantID)->text, QStringLiteral("Another."));
    }

    // Words typed while a save is on its way are no part of it: the save
    // goes out once, with the text Save was pressed on, and the later words
    // stay, in the sheet while it is open and in the copy, which is now made
    // against the saved version, so nothing reads as changed elsewhere.
    void textTypedWhileSavingStays_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the sheet stays open") << "open";
        QTest::newRow("Cancel meanwhile") << "cancel";
        QTest::newRow("the sheet taken down meanwhile") << "gone";
    }
    void textTypedWhileSavingStays()
    {
        QFETCH(QString, then);
        Editing e;
        const PassageEdit edit = e.edit();
        const QString saved = QStringLiteral("Rewritten by hand.");
        const QString typed = saved + QStringLiteral(" And more.");
        auto sheet = e.open(edit);
        type(*sheet, saved);
        auto held = e.h.host().hold("PATCH", variantRoute);
        sheet->saveButton()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // The text was set with setPlainText, which leaves the caret at the start; without this
        // move the new words would go in front.
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), QStringLiteral(" And more."));
        QCOMPARE(sheet->text(), typed);
        // Cancel only hides the sheet, while reset() leaves the pointer null. That is why the
        // sheet is looked at again only in the "open" case.
        if (then == QLatin1String("cancel"))
            sheet->cancelButton()->click();
        else if (then == QLatin1String("gone"))
            sheet.reset();
        held->release();
        // The copy made against the saved version is the barrier: it is
        // written once the save's answer is in.
        QTRY_COMPARE(e.copy(edit.variantID).value_or(PassageDraft{}).opened, std::optional<QString>(saved));
        QCOMPARE(e.copy(edit.variantID)->text, typed);
        QCOMPARE(e.store().story()->turns[2].selectedVariant()->quillmere, saved);
        const auto sent = e.h.host().requests("PATCH", variantRoute);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(Json::parse(sent.front().body).value("quillmere", "")), saved);
        if (then == QLatin1String("open")) {
            QVERIFY(sheet->isVisible());
            QCOMPARE(sheet->text(), typed);
            // The saved text is now the one to compare with, and the later words differ from it,
            // so Save is possible again.
            QVERIFY(sheet->saveButton()->isEnabled());
            QVERIFY(!sheet->changedElsewhere()->other());
        }
        // Opened again, the later words come back, and nothing was changed elsewhere.
        sheet.reset();
        auto again = e.open({.variantID = edit.variantID, .sequence = 3, .quillmere = saved});
        QCOMPARE(again->text(), typed);
        QVERIFY(again->isRecovered());
        QVERIFY(!again->changedElsewhere()->other());
    }

    // A save waits first for an erase still held for its undo; Save stays
    // off all that while, so a second press sends nothing more.
    void aSecondSaveWhileAnEraseGoesFirstSendsNothing()
    {
        Editing e;
        const PassageEdit edit = e.edit(1);
        // The erase is only pending here. Its request goes out when Save is pressed, ahead of the
        // passage's own.
        e.store().beginErase();
        QVERIFY(e.store().pendingErase());
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("Rewritten by hand."));
        auto erasing = e.h.host().hold("POST", "/v1/stories/:id/erase");
        sheet->saveButton()->click();
        QTRY_COMPARE(erasing->arrived(), 1);
        // The sheet counts as saving although only the erase has reached the host, so the wait for
        // it is covered too.
        QVERIFY(sheet->isSaving());
        QVERIFY(!sheet->saveButton()->isEnabled());
        sheet->saveButton()->click();
        QTest::keyClick(sheet->saveButton(), Qt::Key_Space);
        erasing->release();
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        // A later read of the story is the barrier: anything a second press
        // had started would have reached the host before it.
        finish(e.store().refreshStory());
        QCOMPARE(e.h.host().requests("PATCH", variantRoute).size(), size_t(1));
        QVERIFY(!e.copy(edit.variantID));
    }

    // A save the host applied whose answer never came: the version read
    // again holds the reader's text, so the save is made, once, and the
    // sheet closes as saved.
    void aSaveWhoseAnswerWasLostIsMadeOnce()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("Rewritten by hand."));
        storyhost::StoryHost& host = e.h.host();
        // The host's story is changed as the request arrives, before the connection is dropped:
        // the save takes effect and only its answer is lost. The revision rises with the text,
        // under the host's lock.
        host.onArrival("PATCH", variantRoute, [&host](const storyhost::Request&) {
            auto guard = host.lock();
            Json& story = *storyhost::findStory(host.state(), "s1");
            story["turns"].back()["variants"].back()["quillmere"] = "Rewritten by hand.";
            story["revision"] = story["revision"].get<int64_t>() + 1;
        });
        host.script("PATCH", variantRoute, storyhost::faults::dropConnection());
        sheet->saveButton()->click();
        QTRY_VERIFY(!sheet->isVisible());
        host.clearArrivalChecks();
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
        finish(e.store().refreshStory());
        // One request shows that the lost answer was settled by reading the version again, not by
        // sending the text a second time.
        QCOMPARE(host.requests("PATCH", variantRoute).size(), size_t(1));
        QCOMPARE(e.store().story()->turns[2].selectedVariant()->quillmere, QStringLiteral("Rewritten by hand."));
        QVERIFY(!e.copy(edit.variantID));
    }

    // A version gone from the story (erased elsewhere) is said to be gone;
    // nothing is sent, and the text stays in the sheet and its copy.
    void aVersionGoneFromTheStoryIsSaidSo()
    {
        Editing e;
        const PassageEdit edit = e.edit();
        auto sheet = e.open(edit);
        type(*sheet, QStringLiteral("Rewritten by hand."));
        {
            // The block releases the host's lock before Save is pressed, so it is not held while
            // the host answers.
            auto guard = e.h.host().lock();
            Json& story = *storyhost::findStory(e.h.host().state(), "s1");
            // The passage goes from the host's story only. The sheet was opened while it was still
            // there and learns of the loss when it tries to save.
            story["turns"].erase(story["turns"].end() - 1);
            story["revision"] = story["revision"].get<int64_t>() + 1;
        }
        sheet->saveButton()->click();
        auto* problem = sheet->findChild<QLabel*>("passage.save.error");
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("This passage was removed elsewhere. Your edits are still here."));
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->saveButton()->isEnabled());
        QCOMPARE(sheet->text(), QStringLiteral("Rewritten by hand."));
        QVERIFY(!sheet->changedElsewhere()->other());
        // No save reached the host, so the loss was found by reading the story and not from a
        // refused request.
        QVERIFY(e.h.host().requests("PATCH", variantRoute).empty());
        sheet.reset();
        QCOMPARE(e.copy(edit.variantID)->text, QStringLiteral("Rewritten by hand."));
    }

    void awkwardVersionIDsStayInTheDraftsFolder()
    {
        Editing e;
        for (const QString& id :
             {QStringLiteral("../../escape"), QStringLiteral("a/b"), QStringLiteral("..")}) {
            // Opening the sheet is enough to write the copy, even for an ID that no version in the
            // story has.
            auto sheet =
                e.open({.variantID = id, .sequence = 1, .quillmere = QStringLiteral("Text.")});
            const QString path = e.store().draftStore().copyPath(e.store().draftIdentity(), id,
                                                                 DraftEditor::passage);
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            const QString root = QDir(e.store().draftStore().directory()).canonicalPath();
            // The canonical path has links and ".." resolved, so it shows where the file really
            // is. The added slash keeps a neighbour such as "drafts2" from passing as inside
            // "drafts".
            QVERIFY(QFileInfo(path).canonicalFilePath().startsWith(root + QLatin1Char('/')));
        }
    }

    void pastedMarkupStaysPlain()
    {
        Editing e;
        auto sheet = e.open(e.edit());
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>Bold</b> <a href=\"x\">words</a>"));
        data->setText(QStringLiteral("Bold words"));
        // The clipboard takes ownership of the data, so the test must not delete it. It offers the
        // words both as markup and as plain text.
        QGuiApplication::clipboard()->setMimeData(data);
        sheet->editor()->clear();
        sheet->editor()->paste();
        QCOMPARE(sheet->text(), QStringLiteral("Bold words"));
        QTextCursor cursor(sheet->editor()->document());
        // A cursor's format is that of the character before it, so it moves past the "B", which
        // the markup had made bold.
        cursor.movePosition(QTextCursor::NextCharacter);
        QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);
        QVERIFY(!cursor.charFormat().isAnchor());
    }

    void pastingWithoutClipboardDataInsertsNothing()
    {
        // The copying application has gone: the clipboard names formats and
        // delivers none, or holds nothing at all. Ctrl+V changes nothing.
        class Ownerless : public QMimeData
        {
        public:
            QStringList formats() const override { return {"text/plain", "text/html"}; }

        protected:
            // An invalid value for every format stands for a source that no longer answers, though
            // formats() still names two.
            QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
        };
        Editing e;
        auto sheet = e.open(e.edit());
        const QString before = sheet->text();
        sheet->editor()->setFocus();
        QGuiApplication::clipboard()->setMimeData(new Ownerless);
        QTest::keySequence(sheet->editor(), QKeySequence::Paste);
        QCOMPARE(sheet->text(), before);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(sheet->editor(), QKeySequence::Paste);
        QCOMPARE(sheet->text(), before);
        // Rich text alone arrives as its words.
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<i>Only</i> rich"));
        QGuiApplication::clipboard()->setMimeData(rich);
        // The caret goes to the end so that the pasted words follow the old text, as the
        // comparison expects.
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keySequence(sheet->editor(), QKeySequence::Paste);
        QCOMPARE(sheet->text(), before + QStringLiteral("Only rich"));
    }

    void theScreenOpensOneSheetPerVersion()
    {
        Editing e;
        // Declared before the screen, which is given a pointer to it, so it is destroyed after the
        // screen.
        ReaderPowersHolder powers;
        ReaderView screen(
            {.store = &e.store(), .storyID = QStringLiteral("s1"), .powers = &powers});
        screen.resize(800, 700);
        screen.show();
        screen.setEditing(e.edit());
        // A QPointer turns null if its sheet is destroyed, so the later comparisons never hold a
        // dangling address.
        QPointer<PassageEditorView> first = screen.passageEditor();
        QVERIFY(first);
        screen.setEditing(e.edit());
        QCOMPARE(screen.passageEditor(), first.data());
        // Another version gets a sheet of its own in place of the first, while asking for the same
        // version again kept the one already open.
        screen.setEditing(e.edit(1));
        QVERIFY(screen.passageEditor() != first.data());
        QCOMPARE(screen.passageEditor()->windowTitle(), QStringLiteral("Passage 2"));
        screen.passageEditor()->cancelButton()->click();
        QTRY_VERIFY(!screen.editing());
    }
};

// Makes the main function with a QApplication, which the widgets need. The .moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPassageEditor)
#include "tst_passageeditor.moc"
