/*
 * Drives the story commands through a real main window and a test host. Key presses and triggered
 * actions go in at the window; the tests then read the store's state, the actions' enabled flags
 * and the requests the host has counted. The Window fixture ties one store to both the commands
 * and the view, and by default opens a seeded story first. Requests travel asynchronously, so
 * counts are waited for, and a count that must not grow is read only after a later request has
 * been answered.
 */
#include "compositing.h"
#include "contrast.h"
#include "ink.h"
#include "mainwindow.h"
#include "laterrequest.h"
#include "pendingtask.h"
#include "rootview.h"
#include "storeharness.h"
#include "storycommands.h"
#include "theme.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QScopeGuard>
#include <QMenuBar>
#include <QTest>

using testsupport::Pending;
using testsupport::StoreHarness;

namespace {

// The host counts by route pattern, so this stands for the turns of whichever story is open, "s1"
// here.
const std::string kTurns = "/v1/stories/:id/turns";

// A field that keeps Ctrl+Return for itself, as the reading composer does.
class ClaimingField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override
    {
        // Qt offers a key to the focused widget as ShortcutOverride before it looks for a matching
        // shortcut. Accepting it sends the key on as an ordinary press, and the menu command does
        // not fire.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Control is tested as a bit, so the keypad's Enter, which may carry the keypad
            // modifier as well, still matches.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

// A host, store, commands and window for one test. The order of the members matters: commands and
// window are built from the store in h, and destruction runs the other way, so the window goes
// before what it uses.
struct Window {
    StoreHarness h;
    StoryCommands commands{h.store()};
    MainWindow window{new RootView(h.store(), {}), commands};

    explicit Window(bool open = true)
    {
        if (open) {
            {
                // The lock is held only for the seeding and let go at the end of this block,
                // before the store asks the host for the story.
                auto guard = h.host().lock();
                storyhost::seedStory(h.host().state(), "s1", 3);
            }
            Pending<void> opening(h.store().open(QStringLiteral("s1")));
            // A QVERIFY here would only return from the constructor and let the test go on with a
            // half-made window; qFatal ends the run.
            if (!opening.waitUntilDone() || !h.store().story())
                qFatal("The story did not open.");
        }
        window.show();
        window.activateWindow();
        // Window shortcuts fire only in the active window, so a key sent earlier could be lost.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("The window did not become active.");
        // Forgets the requests made by opening the story, so that a test can expect exact counts
        // from its own actions.
        h.host().clearRequests();
    }
    StoryCommands::Enabled enabledNow() const
    {
        // Read from the actions themselves, not from StoryCommands::enabled, so a comparison also
        // covers the wiring between the store and the menu.
        return {.newStory = commands.newStory()->isEnabled(),
                .continueStory = commands.continueStory()->isEnabled(),
                .rewrite = commands.rewrite()->isEnabled(),
                .erase = commands.erase()->isEnabled(),
                .reconnect = commands.reconnect()->isEnabled()};
    }
};

} // namespace

// Lets the struct travel through addColumn and QFETCH. The macro has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(StoryCommands::Enabled)

// The menu commands and their shortcuts.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void enabledStates_data()
    {
        QTest::addColumn<bool>("storyOpen");
        QTest::addColumn<bool>("lastTurn");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<StoryCommands::Enabled>("expected");
        using E = StoryCommands::Enabled;
        // A field that a row does not name keeps the struct's own default.
        QTest::newRow("nothing open, not ready") << false << false << false << false << E{};
        QTest::newRow("nothing open, ready") << false << false << false << true << E{.newStory = true};
        QTest::newRow("open, no turns") << true << false << false << true << E{.newStory = true, .continueStory = true};
        // Not being ready takes away New Story only; the moves on an open story stay.
        QTest::newRow("open with turns") << true << true << false << false
                                         << E{.continueStory = true, .rewrite = true, .erase = true};
        // The reverse: writing takes away the three moves even though there is a last turn, and
        // leaves New Story.
        QTest::newRow("writing") << true << true << true << true << E{.newStory = true};
    }
    void enabledStates()
    {
        QFETCH(bool, storyOpen);
        QFETCH(bool, lastTurn);
        QFETCH(bool, writing);
        QFETCH(bool, ready);
        QFETCH(StoryCommands::Enabled, expected);
        QCOMPARE(StoryCommands::enabled(storyOpen, lastTurn, writing, ready), expected);
    }

    void titlesShortcutsAndMenus()
    {
        Window w(false);
        QCOMPARE(w.commands.newStory()->text(), QStringLiteral("New Story"));
        QCOMPARE(w.commands.erase()->text(), QStringLiteral("Erase Last Passage…"));
        // Return and the keypad's Enter are different keys to Qt, so each needs its own sequence.
        QCOMPARE(w.commands.continueStory()->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}));
        QCOMPARE(w.commands.erase()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
        QCOMPARE(w.commands.rewrite()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(w.commands.reconnect()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
        QStringList menus;
        for (QAction* menu : w.window.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{"&File", "&Story"}));
        for (QAction* action : {w.commands.newStory(), w.commands.continueStory(), w.commands.rewrite(),
                                w.commands.erase(), w.commands.reconnect()})
            QVERIFY(action->objectName().isEmpty());
        // Nothing open: only Reconnect (and New Story once ready).
        QCOMPARE(w.enabledNow(), StoryCommands::Enabled{});
        // The probe makes the store ready, which enables New Story. Ctrl+N below depends on it,
        // since a disabled action ignores its shortcut.
        Pending<bool> probe(w.h.store().probe({}));
        QVERIFY(probe.waitUntilDone());
        QCOMPARE(w.enabledNow(), StoryCommands::Enabled{.newStory = true});
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w.h.store().isCreatingStory());
    }

    // The File and Story menus wear the picker list's dress: the raised
    // surface rounded at the corners with the lit edge, in both schemes;
    // their wording stays.
    void theMenusAreDressedAsThePickersList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("composited");
        for (const char* name : {"menu.file", "menu.story"}) {
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true << true;
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false << true;
            QTest::addRow("%s light, no compositor", name) << QString::fromLatin1(name) << false << false;
        }
    }
    void theMenusAreDressedAsThePickersList()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(bool, composited);
        Theme::instance().setPreferredDark(dark);
        Compositing::setOverride(composited);
        // Runs even when a failed check returns early, so the override does not reach the next
        // row.
        const auto back = qScopeGuard([] { Compositing::setOverride(std::nullopt); });
        Window w;
        auto* menu = w.window.findChild<QMenu*>(name);
        QVERIFY(menu);
        QCOMPARE(menu->testAttribute(Qt::WA_TranslucentBackground), composited);
        // popup returns at once, where exec would block until the menu closed.
        menu->popup(w.window.mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu->isVisible());
        QImage image(menu->size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from clear, an alpha of 0 afterwards means that the menu painted nothing there.
        image.fill(Qt::transparent);
        menu->render(&image, {}, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        // Clear outside the rounded corner where a compositor blends it;
        // without one, square to the corner, where clear would show black.
        // The raised surface inside, the lit hairline on the edge.
        QCOMPARE(image.pixelColor(0, 0).alpha(), composited ? 0 : 255);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), composited ? 0 : 255);
        if (!composited)
            QCOMPARE(image.pixelColor(1, 1).rgb(), Ink::raised.resolve(dark).rgb());
        // The middle of the top row, well away from the rounded corners.
        const QColor edge = image.pixelColor(image.width() / 2, 0);
        // The hairline is laid over the raised surface to get the colour actually seen on the
        // edge.
        const QColor expectedEdge = Contrast::over(Ink::hairlineLit.resolve(dark), Ink::raised.resolve(dark));
        // The red channel may be off by up to 24: an expected 60 passes from 36 to 84. The alpha
        // check keeps a nearly clear pixel from passing on its red alone.
        QVERIFY2(qAbs(edge.red() - expectedEdge.red()) <= 24 && edge.alpha() > 200, qPrintable(edge.name()));
        QCOMPARE(image.pixelColor(2, image.height() / 2).rgb(), Ink::raised.resolve(dark).rgb());
        // The rows stand inside the rounding.
        const QRect first = menu->actionGeometry(menu->actions().first());
        QVERIFY(first.top() >= 4 && first.left() >= 4);
        menu->close();
        Theme::instance().setPreferredDark(true);
    }

    void continueOncePerPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void continueOncePerPress()
    {
        QFETCH(int, key);
        Window w;
        // An ordinary field does not claim Ctrl+Return, so the shortcut must work while the
        // reader's focus is in it.
        auto* plain = new QLineEdit(w.window.root());
        plain->show();
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(w.h.host().count("POST", kTurns), 1);
        const auto body = w.h.host().requests("POST", kTurns).front().json();
        QCOMPARE(body.value("mode", std::string()), std::string("continue"));
        // The "?" fallback tells a missing text from an empty one: the field has to be sent, and
        // be empty.
        QCOMPARE(body.value("text", std::string("?")), std::string());
        QTRY_VERIFY(!w.h.store().isGenerating());
        // A second turn sent by the same press would have reached the host by the time this later
        // request is answered, so the count below is final.
        QVERIFY(testsupport::laterRequestAnswered(w.h.store()));
        QCOMPARE(w.h.host().count("POST", kTurns), 1);
    }

    void aFieldThatClaimsTheKeyKeepsIt()
    {
        Window w;
        auto* composer = new ClaimingField(w.window.root());
        composer->show();
        composer->setFocus();
        QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(composer, Qt::Key_Enter, Qt::ControlModifier);
        // Straight after the key presses a count of 0 would prove nothing, as a request might
        // still be on its way.
        QVERIFY(testsupport::laterRequestAnswered(w.h.store()));
        QCOMPARE(w.h.host().count("POST", kTurns), 0);
    }

    void eraseOnlyRaisesTheFlagAndReconnectProbes()
    {
        Window w;
        QCOMPARE(w.enabledNow().erase, true);
        QTest::keyClick(&w.window, Qt::Key_Backspace, Qt::ControlModifier);
        // The shortcut only asks: the confirming flag is up, but no erase is pending. Lowering the
        // flag again must send nothing.
        QVERIFY(w.h.store().isConfirmingErase());
        QVERIFY(!w.h.store().pendingErase());
        w.h.store().setConfirmingErase(false);
        QVERIFY(testsupport::laterRequestAnswered(w.h.store()));
        QCOMPARE(w.h.host().count("POST", "/v1/stories/:id/erase"), 0);

        // Both counts are taken as a baseline, because the steps above may already have caused
        // reads.
        const int before = w.h.host().count("GET", "/v1/health");
        const int libraryReads = w.h.host().count("GET", "/v1/stories");
        w.commands.reconnect()->trigger();
        QTRY_COMPARE(w.h.host().count("GET", "/v1/health"), before + 1);
        // With catch-up: the library is read even though the host was ready.
        QTRY_VERIFY(w.h.host().count("GET", "/v1/stories") > libraryReads);
        // The erase question took the focus for a moment; the window has it back.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // The same command by its shortcut, measured from the same baseline: one probe from the
        // trigger and one from the keys make before + 2.
        QTest::keyClick(&w.window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(w.h.host().count("GET", "/v1/health"), before + 2);
    }

    void movesWaitWhileAPassageIsWritten()
    {
        Window w;
        // Holding the answer keeps the store generating until release, so the checks between
        // cannot race with the end of the passage.
        auto held = w.h.host().hold("POST", kTurns);
        w.commands.continueStory()->trigger();
        QTRY_VERIFY(w.h.store().isGenerating());
        QCOMPARE(w.enabledNow().continueStory, false);
        QCOMPARE(w.enabledNow().rewrite, false);
        QCOMPARE(w.enabledNow().erase, false);
        // Reconnect is not a move on the story and stays available while a passage is written.
        QVERIFY(w.enabledNow().reconnect);
        held->release();
        QTRY_VERIFY(!w.h.store().isGenerating());
        QCOMPARE(w.enabledNow().continueStory, true);
        QCOMPARE(w.enabledNow().erase, true);
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output is included below it, where the full
// class is known.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
