// The composer as a reader uses it: the send rule, sending, the recovery copy
// of an unsent move, the keyboard, the caret's blink redrawing only the caret,
// and stopping a passage being written.

#include "caretblink.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "emberbutton.h"
#include "faults.h"
#include "heldwriter.h"
#include "inkfield.h"
#include "reading/activitystrip.h"
#include "drafting/composerdraft.h"
#include "readingtesting.h"
#include "scrollpane.h"
#include "selectchip.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

using namespace readingtesting;
using Mode = Domain::ActionMode;
using storyhost::Json;

Q_DECLARE_METATYPE(Domain::ActionMode)

namespace {

std::optional<ComposerDraft> copyOf(Reading& r)
{
    return r.store().draftStore().read<ComposerDraft>(r.store().draftIdentity(), QStringLiteral("s1"),
                                                      DraftEditor::composer);
}

} // namespace

class TestComposer : public QObject {
    Q_OBJECT

private slots:
    void canCommit_data()
    {
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("can");
        QTest::newRow("writing") << true << true << Mode::act << "go" << false;
        QTest::newRow("not ready") << false << false << Mode::continue_ << "" << false;
        QTest::newRow("continue, empty") << false << true << Mode::continue_ << "" << true;
        QTest::newRow("continue, blank") << false << true << Mode::continue_ << "  \n" << true;
        QTest::newRow("speak, blank") << false << true << Mode::speak << " \n\t" << false;
        QTest::newRow("narrate, text") << false << true << Mode::narrate << " rain " << true;
    }
    void canCommit()
    {
        QFETCH(bool, generating);
        QFETCH(bool, ready);
        QFETCH(Mode, mode);
        QFETCH(QString, text);
        QTEST(ComposerView::canCommit(generating, ready, mode, text), "can");
    }

    // Asked on every change of a field that may hold a megabyte, the button
    // reads the field's blocks, not its whole text, by the same rule: held
    // long, texts are broken into blocks at spaces and between characters.
    void theSendButtonFollowsWhetherTheFieldHoldsWriting_data()
    {
        QTest::addColumn<QString>("text");
        const QString spaces = QString(20000, u' ');
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << QStringLiteral(" \n\n\t\n ");
        QTest::newRow("other spaces") << QStringLiteral("\u3000\u00a0\u2028\u2003");
        QTest::newRow("long blank") << spaces + QStringLiteral("\n") + spaces;
        QTest::newRow("long blank, then a letter") << spaces + QStringLiteral("\n") + spaces + QStringLiteral("x");
        QTest::newRow("a letter, then long blank") << QStringLiteral("\n x") + spaces;
        QTest::newRow("long token") << QString(30000, u'k');
        QTest::newRow("long ideographs, spaced") << QString(20000, QChar(0x4e00)) + QStringLiteral("\u3000");
    }
    void theSendButtonFollowsWhetherTheFieldHoldsWriting()
    {
        QFETCH(QString, text);
        Reading r(2);
        r.composer->field()->setText(text);
        QCOMPARE(r.composer->text(), text);
        QCOMPARE(r.composer->commitButton()->isEnabled(), ComposerView::canCommit(false, true, Mode::act, text));
        // And as typed after it.
        r.composer->field()->setFocus();
        r.composer->field()->moveCursor(QTextCursor::End);
        QTest::keyClick(r.composer->field(), Qt::Key_Space);
        QCOMPARE(r.composer->commitButton()->isEnabled(),
                 ComposerView::canCommit(false, true, Mode::act, text + QStringLiteral(" ")));
        QTest::keyClick(r.composer->field(), Qt::Key_Q);
        QVERIFY(r.composer->commitButton()->isEnabled());
    }

    // The mode chips stand on one line at every width the page takes: one
    // width each where there is room, their own widths and then compact in
    // the page a least-wide window leaves beside the inspector, never
    // wrapped; the move field beside "Do it" keeps most of the row.
    void theModeChipsStandOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneWidth");
        QTest::newRow("beside the inspector at the least window") << 378 << false;
        QTest::newRow("a little wider") << 420 << false;
        QTest::newRow("a roomy page") << 700 << true;
    }
    void theModeChipsStandOnOneLine()
    {
        QFETCH(int, width);
        QFETCH(bool, oneWidth);
        Reading r(2, QSize(width, 640));
        QTRY_COMPARE(r.composer->width(), width);
        const auto modes = {Mode::speak, Mode::act, Mode::narrate, Mode::continue_};
        SelectChip* act = r.composer->chip(Mode::act);
        QTRY_VERIFY([&] {
            for (Mode mode : modes)
                if (r.composer->chip(mode)->y() != act->y())
                    return false;
            return true;
        }());
        int right = 0;
        for (Mode mode : modes) {
            SelectChip* chip = r.composer->chip(mode);
            QVERIFY(chip->isVisible());
            right = qMax(right, chip->geometry().right());
            // Each chip whole: its title is never cut.
            QVERIFY(chip->width() >= chip->naturalWidth());
            if (oneWidth)
                QCOMPARE(chip->width(), act->width());
        }
        QVERIFY(right < act->parentWidget()->width());
        QVERIFY(r.composer->findChild<QWidget*>(QStringLiteral("composer.well"))->width() >= width - 160);
    }

    void theModeChipsAreOneStopThatArrowsCrossWithoutChoosing()
    {
        Reading r(2);
        QCOMPARE(r.composer->mode(), Mode::act);
        SelectChip* act = r.composer->chip(Mode::act);
        // The four chips share one width and read as radio buttons.
        for (Mode mode : {Mode::speak, Mode::narrate, Mode::continue_}) {
            QCOMPARE(r.composer->chip(mode)->width(), act->width());
            QCOMPARE(QAccessible::queryAccessibleInterface(r.composer->chip(mode))->role(), QAccessible::RadioButton);
        }
        act->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), r.composer->chip(Mode::narrate));
        QCOMPARE(r.composer->mode(), Mode::act);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), r.composer->chip(Mode::continue_));
        QCOMPARE(r.composer->mode(), Mode::act);
        // Tab leaves the row from there in one press, and comes back to the chosen chip.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (Mode mode : {Mode::speak, Mode::act, Mode::narrate, Mode::continue_})
            QVERIFY(QApplication::focusWidget() != r.composer->chip(mode));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), act);
        // Space chooses, as a click does: the mode, then the field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), r.composer->chip(Mode::speak));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(r.composer->mode(), Mode::speak);
        QVERIFY(r.composer->field()->hasFocus());
        // So does the chip's accessible action.
        QAccessible::queryAccessibleInterface(r.composer->chip(Mode::narrate))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(r.composer->mode(), Mode::narrate);
        QVERIFY(r.composer->chip(Mode::narrate)->isOn());
        QVERIFY(!r.composer->chip(Mode::speak)->isOn());
    }

    void aSendTakesTheTextAndKeepsTheMode()
    {
        Reading r(2);
        QTest::mouseClick(r.composer->chip(Mode::speak), Qt::LeftButton);
        QVERIFY(r.composer->field()->hasFocus());
        QTest::keyClicks(r.composer->field(), QStringLiteral("  Hello there  "));
        r.h.clock().advance(RecoveryCopy::pauseMs);
        QCOMPARE(copyOf(r)->text, QStringLiteral("  Hello there  "));
        QCOMPARE(copyOf(r)->mode, Mode::speak);
        QVERIFY(r.composer->commitButton()->isEnabled());
        QCOMPARE(r.composer->commitButton()->text(), QStringLiteral("Say it"));
        QTest::mouseClick(r.composer->commitButton(), Qt::LeftButton);
        QVERIFY(r.composer->text().isEmpty());
        QCOMPARE(r.composer->mode(), Mode::speak);
        QVERIFY(!copyOf(r)); // no copy until the reader types again
        QVERIFY(r.store().generation());
        QTRY_COMPARE(r.host().count("POST", turnsRoute), 1);
        const auto body =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.host().requests("POST", turnsRoute)[0].body)).object();
        QCOMPARE(body.value("mode").toString(), QStringLiteral("speak"));
        QCOMPARE(body.value("text").toString(), QStringLiteral("Hello there"));
        QTRY_VERIFY(!r.store().generation());
    }

    void aPastedMegabyteIsTypedIntoAndSentWhole_data()
    {
        QTest::addColumn<bool>("paragraphs");
        QTest::newRow("in paragraphs") << true;
        QTest::newRow("one paragraph") << false;
    }

    void aPastedMegabyteIsTypedIntoAndSentWhole()
    {
        QFETCH(bool, paragraphs);
        Reading r(2);
        QString page;
        for (int i = 0; page.size() < 1024 * 1024; ++i)
            page += QStringLiteral("word%1 ").arg(i) +
                    (paragraphs && i % 60 == 59 ? QStringLiteral("\n\n") : QString());
        auto* data = new QMimeData;
        data->setText(page);
        QGuiApplication::clipboard()->setMimeData(data);
        r.composer->field()->setFocus();
        QTest::keySequence(r.composer->field(), QKeySequence::Paste);
        QTest::keyClicks(r.composer->field(), QStringLiteral("!"));
        QCOMPARE(r.composer->text(), page + QStringLiteral("!"));
        // The field grows to its six lines and scrolls beyond them.
        QCOMPARE(r.composer->field()->visibleLines(), 6);
        r.host().script(
            "POST", turnsRoute,
            storyhost::faults::chunks({Json{{"type", "done"}, {"revision", 4}}.dump() + "\n"}));
        QTest::mouseClick(r.composer->commitButton(), Qt::LeftButton);
        // A megabyte crosses to the host and is read there: on a loaded
        // machine under the sanitizers that takes more than the usual wait.
        QTRY_COMPARE_WITH_TIMEOUT(r.host().count("POST", turnsRoute), 1, 60'000);
        const auto body =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(r.host().requests("POST", turnsRoute)[0].body))
                .object();
        QCOMPARE(body.value("text").toString(), (page + QStringLiteral("!")).trimmed());
    }

    void theCopyIsRestoredOnceAndWrittenAtOnce()
    {
        Reading fresh(1);
        QCOMPARE(copyOf(fresh), (ComposerDraft{.text = QString(), .mode = Mode::act}));
        QCOMPARE(fresh.composer->mode(), Mode::act);

        testsupport::StoreHarness& h = fresh.h;
        h.store().draftStore().save(h.store().draftIdentity(), QStringLiteral("s1"), DraftEditor::composer,
                                    ComposerDraft{.text = QStringLiteral("Sing"), .mode = Mode::narrate});
        RecordingAnnouncer announcer;
        ComposerView again(h.store(), announcer);
        QCOMPARE(again.mode(), Mode::narrate);
        QCOMPARE(again.text(), QStringLiteral("Sing"));
        QVERIFY(!again.isPromptShown());
        QVERIFY(again.chip(Mode::narrate)->isOn());
        // A chip saves nothing by itself.
        QTest::mouseClick(again.chip(Mode::continue_), Qt::LeftButton);
        QCOMPARE(copyOf(fresh)->mode, Mode::narrate);
        again.show();
        QTest::keyClicks(again.field(), QStringLiteral("!"));
        QCOMPARE(again.text(), QStringLiteral("Sing!"));
        // Kept after a pause in typing.
        QCOMPARE(copyOf(fresh)->text, QStringLiteral("Sing"));
        h.clock().advance(RecoveryCopy::pauseMs);
        QCOMPARE(copyOf(fresh), (ComposerDraft{.text = QStringLiteral("Sing!"), .mode = Mode::continue_}));
    }

    void aLongMoveIsCopiedAfterAPauseAndWhenTheFieldLosesFocus()
    {
        // A megabyte in the field: keystrokes write no copy, the pause does,
        // and leaving the field writes what is pending at once.
        Reading r(1);
        r.screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.screen.get()));
        QString text;
        for (int i = 0; text.size() < 1024 * 1024; ++i)
            text += QStringLiteral("word%1 ").arg(i);
        auto* data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        r.composer->field()->setFocus();
        QTRY_VERIFY(r.composer->field()->hasFocus());
        QTest::keySequence(r.composer->field(), QKeySequence::Paste);
        QTest::keyClicks(r.composer->field(), QStringLiteral("abc"));
        QCOMPARE(copyOf(r)->text, QString());
        r.h.clock().advance(RecoveryCopy::pauseMs);
        QCOMPARE(copyOf(r)->text, text + QStringLiteral("abc"));

        QTest::keyClicks(r.composer->field(), QStringLiteral("de"));
        QCOMPARE(copyOf(r)->text, text + QStringLiteral("abc"));
        r.column->pane()->setFocus();
        QTRY_VERIFY(!r.composer->field()->hasFocus());
        QCOMPARE(copyOf(r)->text, text + QStringLiteral("abcde"));
    }

    // A story opened with no copy, and a pasted megabyte after a pause, have
    // their copies encoded and written by the background writer: held there,
    // the copy reads back at once while nothing reaches the disk; let go,
    // both land, and a restart finds the newest.
    void theCopyIsWrittenOffTheWindowsThread()
    {
        testsupport::OpenedStory o({.probed = false});
        testsupport::StoreHarness& h = o.h;
        DraftStore& drafts = h.store().draftStore();
        const QString identity = h.store().draftIdentity();
        const QString path = drafts.copyPath(identity, QStringLiteral("s1"), DraftEditor::composer);
        const auto copied = [&] {
            return h.store().draftStore().read<ComposerDraft>(identity, QStringLiteral("s1"), DraftEditor::composer);
        };
        QVERIFY(!QFile::exists(path));
        testsupport::HeldWriter held(drafts);
        QString text;
        for (int i = 0; text.size() < 1024 * 1024; ++i)
            text += QStringLiteral("word%1 ").arg(i);
        {
            RecordingAnnouncer announcer;
            ComposerView composer(h.store(), announcer);
            QCOMPARE(copied(), (ComposerDraft{.text = QString(), .mode = Mode::act}));
            QVERIFY(!QFile::exists(path));

            auto* data = new QMimeData;
            data->setText(text);
            QGuiApplication::clipboard()->setMimeData(data);
            QTest::keySequence(composer.field(), QKeySequence::Paste);
            QCOMPARE(composer.text(), text);
            h.clock().advance(RecoveryCopy::pauseMs);
            QCOMPARE(copied(), (ComposerDraft{.text = text, .mode = Mode::act}));
            QVERIFY(!QFile::exists(path));
        }
        held.letGo();
        StoryStore& store = h.restart();
        QCOMPARE(store.draftStore().read<ComposerDraft>(identity, QStringLiteral("s1"), DraftEditor::composer),
                 (ComposerDraft{.text = text, .mode = Mode::act}));
    }

    void aRestartRestoresTextAndMode()
    {
        testsupport::OpenedStory o({.probed = false});
        testsupport::StoreHarness& h = o.h;
        {
            RecordingAnnouncer announcer;
            ComposerView composer(h.store(), announcer);
            QTest::mouseClick(composer.chip(Mode::speak), Qt::LeftButton);
            QTest::keyClicks(composer.field(), QStringLiteral("Wait for me"));
        }
        StoryStore& store = h.restart();
        finish(store.open(QStringLiteral("s1")));
        RecordingAnnouncer announcer;
        ComposerView composer(store, announcer);
        QCOMPARE(composer.mode(), Mode::speak);
        QCOMPARE(composer.text(), QStringLiteral("Wait for me"));
    }

    // A composer follows the store to another story while its screen is on
    // its way out: what it held stays the first story's and never becomes
    // the next one's.
    void wordsTypedStayWithTheirStory()
    {
        testsupport::OpenedStory o({.seed = [](storyhost::HostState& host) {
            storyhost::seedStory(host, "s1", 2);
            storyhost::seedStory(host, "s2", 2, "The Salt Road");
            return std::string("s1");
        }});
        StoryStore& store = o.h.store();
        RecordingAnnouncer announcer;
        ComposerView composer(store, announcer);
        composer.show();
        QTest::keyClicks(composer.field(), QStringLiteral("Climb to the lamp room"));

        finish(store.open(QStringLiteral("s2")));
        QCOMPARE(store.story()->id, QStringLiteral("s2"));
        QCOMPARE(composer.text(), QString());
        QVERIFY(composer.isPromptShown());
        const auto copyOfS2 = [&] {
            return store.draftStore().read<ComposerDraft>(store.draftIdentity(), QStringLiteral("s2"),
                                                          DraftEditor::composer);
        };
        QVERIFY(!copyOfS2() || copyOfS2()->text.isEmpty());

        finish(store.open(QStringLiteral("s1")));
        QCOMPARE(composer.text(), QStringLiteral("Climb to the lamp room"));
        QVERIFY(!copyOfS2() || copyOfS2()->text.isEmpty());
    }

    void ctrlReturnBelongsToTheFocusedField()
    {
        Reading r(2);
        int continues = 0;
        auto* action = new QAction(QStringLiteral("Continue"), r.screen.get());
        action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
        action->setShortcutContext(Qt::WindowShortcut);
        r.screen->addAction(action);
        connect(action, &QAction::triggered, [&] { ++continues; });
        r.screen->activateWindow();
        r.composer->field()->setFocus();
        QTRY_VERIFY(r.composer->field()->hasFocus());
        // Disabled (blank act): nothing is sent, nothing fires.
        QTest::keyClicks(r.composer->field(), QStringLiteral("   "));
        QTest::keyClick(r.composer->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(continues, 0);
        QVERIFY(!r.store().generation());
        QCOMPARE(r.composer->text(), QStringLiteral("   ")); // no line was added either
        // Return alone makes a new line.
        QTest::keyClick(r.composer->field(), Qt::Key_Return);
        QCOMPARE(r.composer->text(), QStringLiteral("   \n"));
        QTest::keyClicks(r.composer->field(), QStringLiteral("Go"));
        QTest::keyClick(r.composer->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(continues, 0);
        QVERIFY(r.store().generation());
        QTRY_VERIFY(!r.store().generation());
        // With the focus elsewhere the window's action has the key.
        r.column->pane()->setFocus();
        QTRY_VERIFY(!r.composer->field()->hasFocus());
        QTest::keyClick(r.screen.get(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(continues, 1);
    }

    // On the reading screen, with the passages above it, a blink of the
    // caret in the composer redraws the caret and nothing around it.
    void aCaretBlinkRepaintsTheCaretAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty, under the prompt") << QString();
        QTest::newRow("written in") << QStringLiteral("I light the lamp");
    }
    void aCaretBlinkRepaintsTheCaretAlone()
    {
        QFETCH(QString, text);
        Reading r(2);
        r.composer->field()->setFocus();
        QTRY_VERIFY(r.composer->field()->hasFocus());
        QTest::keyClicks(r.composer->field(), text);
        QCOMPARE(r.composer->isPromptShown(), text.isEmpty());
        QHash<QWidget*, QRegion> painted;
        QVERIFY(testsupport::paintsOfABlink(r.screen.get(), r.composer->field(), painted));
        const QString whyNot = testsupport::caretAloneOrWhyNot(r.composer->field(), painted);
        QVERIFY2(whyNot.isEmpty(), qPrintable(whyNot + QStringLiteral(" (all painted: ") +
                                              testsupport::PaintTally::namesOf(painted) + u')'));
    }

    void stopWaitingCancelsThenRereads()
    {
        Reading r(2);
        auto stream = r.commandNextTurn();
        QTest::mouseClick(r.composer->chip(Mode::continue_), Qt::LeftButton);
        QTest::mouseClick(r.composer->commitButton(), Qt::LeftButton);
        QVERIFY(r.store().generation());
        QVERIFY(r.composer->strip());
        QVERIFY(!r.composer->chip(Mode::act)->isEnabled());
        QTest::mouseClick(r.composer->strip()->header(), Qt::LeftButton);
        QVERIFY(r.composer->trailOpen());
        r.h.settings().sync();
        QVERIFY(r.h.settings().contains(QStringLiteral("story.pendingAction")));
        const int reads = r.host().count("GET", turnsRoute);
        QTest::mouseClick(r.composer->stopButton(), Qt::LeftButton);
        QVERIFY(!r.store().generation());
        QVERIFY(!r.composer->strip());
        QVERIFY(r.composer->commitButton()->isVisible());
        r.h.settings().sync();
        QVERIFY(!r.h.settings().contains(QStringLiteral("story.pendingAction")));
        QTRY_COMPARE(r.host().count("GET", turnsRoute), reads + 1);
        QCOMPARE(r.composer->mode(), Mode::continue_);
        // The next passage's trail starts closed.
        QVERIFY(!r.composer->trailOpen());
        stream->drop();
        auto next = r.commandNextTurn();
        // A press of its own, past the double-press window of the first.
        r.h.clock().advance(1'000);
        QTest::mouseClick(r.composer->commitButton(), Qt::LeftButton);
        QTRY_VERIFY(r.composer->strip());
        QVERIFY(!r.composer->strip()->isExpanded());
        next->end();
        QTRY_VERIFY(!r.store().generation());
    }
};

QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
