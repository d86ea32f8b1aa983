// Keyboard journeys over the whole application: a button that goes busy
// keeps the focus, so a second press of Space, however quick, never lands on
// the control after it (counted in what the stand-in host received); a new
// story opens with the focus in its idea, and a sheet that edits a story's
// text with the focus in that text.

#include "apptesting.h"
#include "editorsheets.h"
#include "emberbutton.h"
#include "heardwords.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "powers/tabletoppage.h"
#include "quillmereapp.h"
#include "inkfield.h"
#include "reading/composerview.h"
#include "reading/readerview.h"
#include "selectchip.h"
#include "root/readerpowersholder.h"
#include "rootview.h"
#include "stampedkeys.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

using storyhost::Json;
using testsupport::finish;
using testsupport::stampedKey;

namespace {

// Activates a widget's window the moment the widget is first shown, as a
// window manager may while the app is still in that turn.
class ActivateOnShow final : public QObject {
public:
    explicit ActivateOnShow(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    bool activated = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!activated && event->type() == QEvent::Show && watched->objectName() == m_name) {
            activated = true;
            // Not active until now, as a window the window manager is slow to raise.
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(static_cast<QWidget*>(watched)->window());
        }
        return false;
    }

private:
    QString m_name;
};

const std::string gameRoute = "/v1/stories/:id/game";
const std::string rollsRoute = "/v1/stories/:id/rolls";
const std::string settingsRoute = "/v1/stories/:id/settings";

// Story "s1" in tabletop mode with one saved sheet, open in the running app.
struct KeysApp : apptesting::RunningApp {
    KeysApp()
        : RunningApp(
              apptesting::seedTabletop,
              // The newest build: no update notice takes the keyboard.
              [](AppServices& services) { services.runningBuild = 1'000'000; })
    {
    }

    // The tabletop page in the reader-powers sheet, the sheet active.
    TabletopPage* openTabletop()
    {
        finish(store().open(QStringLiteral("s1")));
        root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::tabletop});
        TabletopPage* page = nullptr;
        [&] {
            QTRY_VERIFY((page = sheet() ? sheet()->findChild<TabletopPage*>() : nullptr) != nullptr);
            sheet()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(sheet()));
            QTRY_VERIFY(page->isVisible());
        }();
        host->clearRequests();
        return page;
    }
    static QDialog* sheet()
    {
        for (QWidget* top : QApplication::allWidgets())
            if (top->objectName() == QLatin1String("sheet.powers") && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }
    template <class T = EmberButton> static T* find(const QString& name)
    {
        return testsupport::control<T>(sheet(), name);
    }
    void focus(QWidget* control)
    {
        QVERIFY(control);
        QWidget* window = control->window();
        window->raise();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }
};

quint64 interval()
{
    return quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

const std::string storyTurnsRoute = "/v1/stories/:id/turns";

// Story "s1" open, the composer in Continue mode with the keyboard in its field.
ComposerView* continueIn(apptesting::RunningApp& a)
{
    ReaderView* reader = a.openStory();
    ComposerView* composer = reader->composer();
    QTest::mouseClick(composer->chip(Domain::ActionMode::continue_), Qt::LeftButton);
    if (composer->mode() != Domain::ActionMode::continue_)
        return nullptr;
    QWidget* window = a.app->mainWindow();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    composer->field()->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == composer->field(); }))
        return nullptr;
    if (!QTest::qWaitFor([&] { return composer->findChild<QAbstractButton*>(QStringLiteral("composer.commit"))->isEnabled(); }))
        return nullptr;
    return composer;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Space twice on "Save sheets": one save, and the character stays. Once
    // saved, the keyboard goes to "Add character" at the head of the sheets
    // (not to the page's frame), "Sheets saved." is told, and the press's
    // quick second half lands nowhere.
    void spaceTwiceOnSaveSheets()
    {
        KeysApp a;
        TabletopPage* page = a.openTabletop();
        auto* name = KeysApp::find<QLineEdit>(QStringLiteral("sheet.name"));
        a.focus(name);
        // Reached as Tab reaches it, the field's text is selected: End first, to add to the name.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("a"));
        QVERIFY(page->isDirty());
        EmberButton* save = KeysApp::find(QStringLiteral("game.save"));
        a.focus(save);

        auto held = a.host->hold("PATCH", gameRoute);
        const quint64 at = 1'000'000;
        stampedKey(Qt::Key_Space, at);
        QTRY_COMPARE(a.host->count("PATCH", gameRoute), 1);
        QVERIFY(page->isBusy());
        stampedKey(Qt::Key_Space, at + 90);
        // Busy, Save keeps the focus and ignores the press.
        QCOMPARE(QApplication::focusWidget(), save);
        QVERIFY(save->isBusy());
        testsupport::HeardWords heard;
        held->release();
        QTRY_VERIFY(!page->isBusy());
        // Saved, Save is unavailable; the keyboard is on "Add character", never on "Remove character".
        QVERIFY(!save->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), KeysApp::find(QStringLiteral("game.addCharacter")));
        QTRY_VERIFY2(heard.texts.contains(QStringLiteral("Sheets saved.")), qPrintable(heard.texts.join(" | ")));
        stampedKey(Qt::Key_Space, at + 180);

        QCOMPARE(page->game().sheets.size(), 1);
        QVERIFY(!page->isDirty());
        QCOMPARE(a.store().story()->reader->game->sheets.size(), 1);
        QCOMPARE(a.store().story()->reader->game->sheets.first().name, QStringLiteral("Adaa"));
        // Nothing waits to be sent: a roll, the next request, goes out alone.
        auto* roll = KeysApp::find(QStringLiteral("game.roll"));
        a.focus(roll);
        stampedKey(Qt::Key_Space, at + 10'000);
        QTRY_COMPARE(a.host->count("POST", rollsRoute), 1);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(a.host->count("PATCH", gameRoute), 1);
        QCOMPARE(a.store().story()->reader->game->sheets.size(), 1);
    }

    // The last sheet removed and saved from the keyboard: the empty state's
    // "Save sheets" goes with the change, and the keyboard goes to "Add
    // character", never to the page's frame or the dice below.
    void savingNoSheetsLeavesTheKeyboardOnAddCharacter()
    {
        KeysApp a;
        TabletopPage* page = a.openTabletop();
        EmberButton* remove = KeysApp::find(QStringLiteral("game.removeCharacter"));
        a.focus(remove);
        const quint64 at = 5'000'000;
        stampedKey(Qt::Key_Space, at);
        QTRY_VERIFY(page->isDirty() && page->game().sheets.isEmpty());
        EmberButton* save = nullptr;
        QTRY_VERIFY((save = KeysApp::find(QStringLiteral("game.save"))) && save->isVisible());
        a.focus(save);
        testsupport::HeardWords heard;
        stampedKey(Qt::Key_Space, at + interval() + 500);
        QTRY_COMPARE(a.host->count("PATCH", gameRoute), 1);
        QTRY_VERIFY(!page->isBusy() && !page->isDirty());
        QTRY_COMPARE(QApplication::focusWidget(), KeysApp::find(QStringLiteral("game.addCharacter")));
        QTRY_VERIFY2(heard.texts.contains(QStringLiteral("Sheets saved.")), qPrintable(heard.texts.join(" | ")));
        QVERIFY(a.store().story()->reader->game->sheets.isEmpty());
    }

    // Space twice on "Roll": one roll, and Tabletop stays on.
    void spaceTwiceOnRoll()
    {
        KeysApp a;
        TabletopPage* page = a.openTabletop();
        EmberButton* roll = KeysApp::find(QStringLiteral("game.roll"));
        a.focus(roll);

        auto held = a.host->hold("POST", rollsRoute);
        const quint64 at = 2'000'000;
        stampedKey(Qt::Key_Space, at);
        QTRY_COMPARE(a.host->count("POST", rollsRoute), 1);
        stampedKey(Qt::Key_Space, at + 90);
        QCOMPARE(QApplication::focusWidget(), roll);
        QVERIFY(roll->isBusy());
        held->release();
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(QApplication::focusWidget(), roll);
        // The quick second press after the answer is the first one's echo.
        stampedKey(Qt::Key_Space, at + 180);
        QVERIFY(!page->isBusy());
        QCOMPARE(a.store().story()->reader->rolls.size(), 1);

        // A deliberate press later rolls again; by then anything the echo
        // had started would have gone out first.
        stampedKey(Qt::Key_Space, at + 180 + interval() + 500);
        QTRY_COMPARE(a.host->count("POST", rollsRoute), 2);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(a.host->count("PATCH", settingsRoute), 0);
        QVERIFY(page->isActive());
        QCOMPARE(a.store().story()->settings.gameMode, QStringLiteral("tabletop"));
    }

    // In Continue mode, Ctrl+Return twice 250 ms apart, on a host that
    // refuses the first at once: one request, and the refusal stays shown;
    // a press of its own later sends again.
    void aDoubleSendAfterAQuickRefusalSendsOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("conflict") << 409 << QStringLiteral("conflict");
        QTest::newRow("plan") << 402 << QStringLiteral("plan");
        QTest::newRow("refused") << 422 << QStringLiteral("refused");
    }
    void aDoubleSendAfterAQuickRefusalSendsOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        apptesting::RunningApp a({}, [](AppServices& services) { services.runningBuild = 1'000'000; });
        ComposerView* composer = continueIn(a);
        QVERIFY(composer);
        a.host->script("POST", storyTurnsRoute, storyhost::Response::error(status, code.toStdString(), "Not now."));
        const quint64 at = 3'000'000;
        stampedKey(Qt::Key_Return, at, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().lastFailure());
        stampedKey(Qt::Key_Return, at + 250, Qt::ControlModifier);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", storyTurnsRoute), 1);
        QVERIFY(a.store().lastFailure());

        a.clock.advance(1'000);
        stampedKey(Qt::Key_Return, at + 250 + interval() + 500, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 2);
    }

    // The same on a host that writes the passage before the second press:
    // one passage.
    void aDoubleSendOnAFastHostWritesOnce()
    {
        apptesting::RunningApp a({}, [](AppServices& services) { services.runningBuild = 1'000'000; });
        ComposerView* composer = continueIn(a);
        QVERIFY(composer);
        const qsizetype turns = a.store().story()->turns.size();
        const quint64 at = 4'000'000;
        stampedKey(Qt::Key_Return, at, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == turns + 1);
        stampedKey(Qt::Key_Return, at + 250, Qt::ControlModifier);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", storyTurnsRoute), 1);
    }

    // Story › Continue by its shortcut, pressed twice 250 ms apart where no
    // field takes the key, on a host that writes the passage in between: one passage.
    void theContinueShortcutTwiceWritesOnce()
    {
        apptesting::RunningApp a({}, [](AppServices& services) { services.runningBuild = 1'000'000; });
        ReaderView* reader = a.openStory();
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        reader->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == window);
        QTRY_VERIFY(a.store().connection().isReady());
        const qsizetype turns = a.store().story()->turns.size();
        const quint64 at = 6'000'000;
        testsupport::stampedShortcut(Qt::Key_Return, at, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 1);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().story()->turns.size() == turns + 1);
        testsupport::stampedShortcut(Qt::Key_Return, at + 250, Qt::ControlModifier);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", storyTurnsRoute), 1);
        // A press of its own, later, continues again.
        a.clock.advance(1'000);
        testsupport::stampedShortcut(Qt::Key_Return, at + 250 + interval() + 500, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 2);
    }

    // In Continue mode, Ctrl+Return twice 250 ms apart, the first taken by
    // the composer's field and the second by the window's Continue (where
    // the keyboard is while the first move is written), or the other way
    // round: one move, whether the host refused the first or wrote it before
    // the second press. A press of its own, later, sends again.
    void aDoublePressReachingTheMoveTwoWaysSendsOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fieldFirst");
        QTest::newRow("moved on, field then Continue") << 409 << QStringLiteral("revision_conflict") << true;
        QTest::newRow("no plan, field then Continue") << 402 << QStringLiteral("plan") << true;
        QTest::newRow("written, field then Continue") << 0 << QString() << true;
        QTest::newRow("written, Continue then field") << 0 << QString() << false;
    }
    void aDoublePressReachingTheMoveTwoWaysSendsOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, fieldFirst);
        apptesting::RunningApp a({}, [](AppServices& services) { services.runningBuild = 1'000'000; });
        ComposerView* composer = continueIn(a);
        QVERIFY(composer);
        if (status != 0)
            a.host->script("POST", storyTurnsRoute, storyhost::Response::error(status, code.toStdString(), "Not now."));
        // The composer itself holds the reader's place while a move is written.
        const auto onComposer = [&] {
            composer->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), composer);
        };
        const auto onField = [&] {
            composer->field()->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), composer->field());
        };
        if (!fieldFirst)
            onComposer();
        // Each row's keys come later than the last row's, as the window system stamps them.
        static quint64 rows = 0;
        const quint64 at = 7'000'000 + 100'000 * ++rows;
        testsupport::stampedShortcut(Qt::Key_Return, at, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 1);
        QTRY_VERIFY(!a.store().isGenerating());
        if (fieldFirst)
            onComposer();
        else
            onField();
        testsupport::stampedShortcut(Qt::Key_Return, at + 250, Qt::ControlModifier);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", storyTurnsRoute), 1);

        a.clock.advance(1'000);
        testsupport::stampedShortcut(Qt::Key_Return, at + 250 + interval() + 500, Qt::ControlModifier);
        QTRY_COMPARE(a.host->count("POST", storyTurnsRoute), 2);
    }

    // Ctrl+N opens the studio with the focus in the story idea, ready to type.
    void newStoryStartsInTheIdea()
    {
        KeysApp a;
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        DraftStudioView* studio = nullptr;
        QTRY_VERIFY((studio = window->findChild<DraftStudioView*>()) != nullptr);
        QTRY_VERIFY(!studio->isPreparing());
        QWidget* idea = studio->premiseBlock()->focusTarget();
        studio->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(studio->window()));
        QTRY_COMPARE(QApplication::focusWidget(), idea);
        QVERIFY(!idea->accessibleName().isEmpty());
    }

    // The studio's window may become active in the very turn its page is
    // built, before any later turn: the keyboard still starts in the idea,
    // not on the first chip Qt would pick for a window with no focus.
    void aStudioActivatedAsItsPageIsBuiltStartsInTheIdea()
    {
        KeysApp a;
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        ActivateOnShow activate(QStringLiteral("studio.column"));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        DraftStudioView* studio = nullptr;
        QTRY_VERIFY((studio = window->findChild<DraftStudioView*>()) != nullptr);
        QTRY_VERIFY(!studio->isPreparing());
        QVERIFY(activate.activated);
        QTRY_COMPARE(QApplication::focusWidget(), studio->premiseBlock()->focusTarget());
    }

    void anEditorSheetOpensWithTheKeyboardInItsText_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("the passage editor") << QStringLiteral("passage");
        QTest::newRow("the notes") << QStringLiteral("notes");
        QTest::newRow("the memory") << QStringLiteral("memory");
    }
    // A sheet that edits a story's text opens with the keyboard in that
    // text, where the reader starts typing, not on a button of its bar: the
    // first key typed goes into the text.
    void anEditorSheetOpensWithTheKeyboardInItsText()
    {
        QFETCH(QString, editor);
        apptesting::KeyboardApp a;
        const editorsheets::OpenEditor open = editorsheets::openEditor(a.openStory(), editor);
        QVERIFY(open.sheet && open.field);
        open.sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(open.sheet));
        QTRY_COMPARE(QApplication::focusWidget(), open.field);
        QTest::keyClick(open.field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(open.field, QStringLiteral(" Onward."));
        QVERIFY2(open.shown().endsWith(QStringLiteral(" Onward.")), qPrintable(open.shown()));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
