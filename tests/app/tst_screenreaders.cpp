// What a screen reader hears over the whole application, read back through
// the accessibility interface (names, roles, states, the order of children,
// the events told): sheets named by their titles, focus told only for the
// widget that has it and never left on a nameless box, the column read in
// reading order, pickers named by their labels, the writing phases, the
// foot's notices and an erase's undo bar announced once each, a very long
// move read with its spaces, the comparison sheet's Tab order as it shows,
// every sheet and the inspector walked round by Tab and back by Shift+Tab,
// each stop in view, as are the reading screen with its pictures (each met once, by its
// caption), the studio's groups of
// pickers and its plans sheet, a busy button heard saying so,
// a dice roll, a portrait being drawn and a failed reading aloud heard once,
// the "Signed in" alert, the library and the reading screen with nothing
// nameless in them to stop on,
// and assistive actions and Return doing what a click does (counted in what
// the stand-in host received).

#include "apptesting.h"
#include "sheetof.h"
#include "common/firstcontrol.h"
#include "demo.h"
#include "rootalerts.h"
#include "faults.h"
#include "focustrail.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "inklabel.h"
#include "notice.h"
#include "passagefixtures.h"
#include "sheetbar.h"
#include "heardwords.h"
#include "stampedkeys.h"
#include "stories.h"
#include "voices.h"

#include "powers/keepsakeeditor.h"
#include "powers/keepsakespage.h"
#include "powers/tabletoppage.h"
#include "media/narrator.h"
#include "reading/composerview.h"
#include "reading/eraseundobar.h"
#include "reading/readerfoot.h"
#include "reading/readerview.h"
#include "reading/passagecontrols.h"
#include "reading/passageview.h"
#include "reading/readingcolumn.h"
#include "reading/sceneimageview.h"
#include "reading/variantstepper.h"
#include "root/libraryselection.h"
#include "root/readerpowersholder.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storymemoryview.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

using storyhost::Json;
using testsupport::finish;
using testsupport::FocusTrail;
using testsupport::stampedKey;

namespace {

const std::string readerTurnsRoute = "/v1/stories/:id/turns";
const std::string settingsRoute = "/v1/stories/:id/settings";
const std::string gameRoute = "/v1/stories/:id/game";

QString nameOf(QWidget* widget)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

// Every announcement the status element makes, each as it is made: the
// words are taken and then cleared from it, as a screen reader has spoken
// them, so the same words told again count again.
struct StatusNamesTold : QObject {
    QWidget* status;
    QStringList texts;
    explicit StatusNamesTold(QWidget* watched) : status(watched) { status->installEventFilter(this); }
    ~StatusNamesTold() override { status->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::DynamicPropertyChange)
            return false;
        const QString now = QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name);
        if (!now.isEmpty()) {
            texts << now;
            status->setProperty(static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName(), QVariant());
        }
        return false;
    }
};

QDialog* shownSheet(const QString& name)
{
    for (QWidget* top : QApplication::allWidgets())
        if (top->objectName() == name && top->isVisible())
            return qobject_cast<QDialog*>(top);
    return nullptr;
}

// A story of `turns` passages, its second-to-last with `versions` versions.
Json& seedVersions(storyhost::HostState& state, int turns, int versions)
{
    Json& story = storyhost::seedStory(state, "s1", turns);
    Json& turn = story["turns"][turns - 2];
    for (int v = 2; v <= versions; ++v)
        turn["variants"].push_back(storyhost::makeVariant("variant_" + std::to_string(turns - 1) + "_" +
                                                              std::to_string(v),
                                                          "Version " + std::to_string(v) + ": the road forks."));
    return story;
}

struct App : apptesting::KeyboardApp {
    using KeyboardApp::KeyboardApp;
    // The story chosen in the library, as the reader opens it.
    ReaderView* openFromLibrary()
    {
        root()->selection().set(QStringLiteral("s1"));
        ReaderView* reader = nullptr;
        [&] {
            QTRY_VERIFY((reader = window()->findChild<ReaderView*>()) != nullptr && reader->isVisible() &&
                        reader->isFinished());
            QTRY_VERIFY(store().story() && store().story()->id == QStringLiteral("s1"));
        }();
        return reader;
    }
    QDialog* openSheetFrom(const QString& button, const QString& sheet)
    {
        auto* control = find<QAbstractButton>(button);
        QDialog* dialog = nullptr;
        [&] {
            QVERIFY(control);
            QTRY_VERIFY(control->isVisible() && control->isEnabled());
            QTest::mouseClick(control, Qt::LeftButton);
            QTRY_VERIFY((dialog = shownSheet(sheet)) != nullptr);
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
        }();
        return dialog;
    }
    // The account sheet, opened from the library with its "Sign out" shown
    // and holding the keyboard: the first steps of signing out by keys.
    QDialog* accountWithSignOutFocused()
    {
        QDialog* account = openSheetFrom(QStringLiteral("library.account"), QStringLiteral("sheet.account"));
        [&] {
            QVERIFY(account);
            QWidget* signOut = nullptr;
            QTRY_VERIFY((signOut = account->findChild<QWidget*>(QStringLiteral("account.signOut"))) &&
                        signOut->isVisible() && signOut->isEnabled());
            focus(signOut);
        }();
        return account;
    }
    // The studio of a new story with an idea and pronouns given, ready to begin.
    DraftStudioView* studioReadyToBegin()
    {
        store().setCreatingStory(true);
        DraftStudioView* studio = nullptr;
        [&] {
            QTRY_VERIFY((studio = window()->findChild<DraftStudioView*>()) && !studio->isPreparing() &&
                        studio->isVisible());
            QWidget* premise = studio->premiseBlock()->focusTarget();
            focus(premise);
            QTest::keyClicks(premise, QStringLiteral("A lighthouse that keeps the wrong hours."));
            QTest::mouseClick(studio->findChild<QAbstractButton*>(QStringLiteral("create.pronouns.she/her")),
                              Qt::LeftButton);
        }();
        return studio;
    }
    QDialog* openPowers(ReaderPowerScreen screen)
    {
        finish(store().open(QStringLiteral("s1")));
        root()->powers().setTarget(ReaderPowersTarget{.screen = screen});
        QDialog* dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = shownSheet(QStringLiteral("sheet.powers"))) != nullptr);
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
        }();
        return dialog;
    }
};

void seedKeepsakes(Json& story, storyhost::HostState&)
{
    Json items = Json::array();
    for (const char* id : {"k1", "k2"})
        items.push_back(Json{{"id", id},
                             {"kind", "note"},
                             {"title", std::string("Item ") + id},
                             {"text", "A brass key."},
                             {"note", ""},
                             {"pinned", false},
                             {"turnId", nullptr},
                             {"variantId", nullptr},
                             {"createdAt", "2026-01-01T00:00:00Z"}});
    story["reader"] = Json{{"keepsakes", items}, {"rolls", Json::array()}};
}

void seedPictures(Json& story, storyhost::HostState&)
{
    story["settings"]["visualsEnabled"] = true;
}

// The widget in focus as a failure tells it.
QString focusedName()
{
    QWidget* now = QApplication::focusWidget();
    return now ? now->objectName() + QLatin1Char('(') + now->metaObject()->className() + QLatin1Char(':') +
                     nameOf(now) + QLatin1Char(')')
               : QStringLiteral("no focus");
}

// Where `widget` stands out of the reader's sight: a view that scrolls it
// shows not all of it (or, when it is taller than the view, none of it).
// Empty when it shows.
QString outOfView(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QRect shown = area->viewport()->rect();
        const QRect at(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        const bool fits = at.height() <= shown.height() && at.width() <= shown.width();
        if (fits ? !shown.contains(at) : !shown.intersects(at))
            return QStringLiteral(" -> out of view, at y %1 of a view %2 high").arg(at.y()).arg(shown.height());
    }
    return QString();
}

// One round of Tab over a window from the widget in focus: every stop named,
// in view, none a nameless pane, none outside the window, and the round back where it
// began (no trap); then the same round by Shift+Tab, each stop in the
// reverse order. What went wrong, or nothing.
QString tabRoundFault(QWidget* top, QStringList* stops = nullptr)
{
    // A sheet holds the stops inside it; a window, those of no sheet over it.
    const auto holds = [top](QWidget* w) {
        return qobject_cast<Sheet*>(top) ? apptesting::sheetOf(w) == top : w->window() == top && !apptesting::sheetOf(w);
    };
    QWidget* start = QApplication::focusWidget();
    if (!start || !holds(start))
        return QStringLiteral("the focus is not in the window");
    QStringList round;
    QList<QWidget*> seen{start};
    QList<QWidget*> forward;
    for (int i = 0;; ++i) {
        if (i == 80)
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> no way back");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now)
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> no focus");
        round << now->objectName() + QLatin1Char('(') + now->metaObject()->className() + QLatin1Char(':') +
                     nameOf(now) + QLatin1Char(')');
        if (!holds(now))
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> left the window");
        if (nameOf(now).trimmed().isEmpty())
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> nameless");
        if (!now->isVisible() || !now->isEnabled())
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> hidden or disabled");
        if (const QString away = outOfView(now); !away.isEmpty())
            return round.join(QLatin1Char(' ')) + away;
        if (stops)
            stops->append(now->objectName());
        if (now == start)
            break;
        if (seen.contains(now))
            return round.join(QLatin1Char(' ')) + QStringLiteral(" -> caught in a loop");
        seen << now;
        forward << now;
    }
    // Back by Shift+Tab: the same stops, last first, and the start again.
    QStringList back;
    std::reverse(forward.begin(), forward.end());
    forward << start;
    for (QWidget* expected : std::as_const(forward)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* now = QApplication::focusWidget();
        back << (now ? now->objectName() + QLatin1Char('(') + nameOf(now) + QLatin1Char(')')
                     : QStringLiteral("no focus"));
        if (now != expected)
            return round.join(QLatin1Char(' ')) + QStringLiteral(" || back: ") + back.join(QLatin1Char(' ')) +
                   QStringLiteral(" -> not the way it came");
        if (const QString away = outOfView(now); !away.isEmpty())
            return QStringLiteral("back: ") + back.join(QLatin1Char(' ')) + away;
    }
    return QString();
}

// What a screen reader's review of a window would stop on with nothing to
// say: each shown part without parts of its own that has no name (a text is
// read by its words, so only an empty, nameless one counts). Not counted:
// the quiet live region that speaks announcements and Qt's splitter grip.
// One path a line, or nothing.
QString namelessStops(QWidget* top)
{
    QStringList found;
    const std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* at,
                                                                               const QString& path) {
        if (at->state().invisible || at->state().offscreen)
            return;
        const QObject* object = at->object();
        const QString here = path + QLatin1Char('/') +
                             (!object                          ? QStringLiteral("?")
                              : object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                               : object->objectName());
        const QAccessible::Role role = at->role();
        if (role == QAccessible::StatusBar || role == QAccessible::Grip)
            return;
        if (role == QAccessible::EditableText) {
            if (at->text(QAccessible::Name).trimmed().isEmpty() && at->text(QAccessible::Value).trimmed().isEmpty())
                found << here;
            return;
        }
        if (at->childCount() == 0 && at->text(QAccessible::Name).trimmed().isEmpty())
            found << here;
        for (int i = 0; i < at->childCount(); ++i)
            if (QAccessibleInterface* child = at->child(i))
                walk(child, here);
    };
    walk(QAccessible::queryAccessibleInterface(top), QString());
    return found.join(QLatin1Char('\n'));
}

} // namespace

class TestScreenReaders : public QObject
{
    Q_OBJECT

private slots:
    // The account sheet and the paths sheet are named by their titles, and
    // the account's first Tab stop after "Done" is one of its controls.
    void sheetsAreNamedByTheirTitles()
    {
        App a;
        QDialog* account = a.openSheetFrom(QStringLiteral("library.account"), QStringLiteral("sheet.account"));
        QVERIFY(account);
        QCOMPARE(nameOf(account), QStringLiteral("Account"));
        QCOMPARE(QAccessible::queryAccessibleInterface(account)->role(), QAccessible::Dialog);
        EmberButton* done = account->findChild<SheetBar*>()->leadingButton();
        QWidget* signOut = nullptr;
        QTRY_VERIFY((signOut = account->findChild<QWidget*>(QStringLiteral("account.signOut"))) &&
                    signOut->isVisible());
        a.focus(done);
        QTest::keyClick(done, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != done);
        QVERIFY2(!qobject_cast<QAbstractScrollArea*>(next), next->metaObject()->className());
        QVERIFY(!nameOf(next).isEmpty());
        account->reject();
        QTRY_VERIFY(!shownSheet(QStringLiteral("sheet.account")));

        QDialog* paths = a.openSheetFrom(QStringLiteral("library.paths"), QStringLiteral("sheet.paths"));
        QVERIFY(paths);
        QCOMPARE(nameOf(paths), QStringLiteral("Paths"));
    }

    // After a passage, the library's row of the open story tells no focus
    // and reports none: only the composer's field, which has the keyboard.
    void onlyTheFocusedWidgetReportsFocus()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        auto* list = a.find<QListView>(QStringLiteral("library.list"));
        QVERIFY(list);
        QTRY_VERIFY(!list->selectionModel()->selectedIndexes().isEmpty());
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        FocusTrail trail;
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(a.store().story()->turns.size() == 3 && !a.store().isGenerating());
        // The library read again after the passage has chosen its row again.
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QVERIFY(!trail.widgets().contains(list));
        // No row is current, so none is told as focused when it is chosen again.
        QVERIFY(!list->currentIndex().isValid());
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        for (int i = 0; i < rows->childCount(); ++i)
            QVERIFY2(!rows->child(i)->state().focused, qPrintable(rows->child(i)->text(QAccessible::Name)));
        QVERIFY(QAccessible::queryAccessibleInterface(field)->state().focused);
        // The story is still the chosen one, and the list takes it up when the focus comes.
        QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);
        a.focus(list);
        QCOMPARE(list->currentIndex(), list->selectionModel()->selectedIndexes().first());
    }

    // The column's children are read as the passages read: rows brought by
    // "Earlier passages" before those already there, the foot last.
    void theColumnReadsInReadingOrder()
    {
        App a([](Json& story, storyhost::HostState& state) {
            story = storyhost::seedStory(state, "s1", 10);
        });
        ReaderView* reader = a.openFromLibrary();
        ReadingColumn* column = reader->column();
        QTRY_VERIFY(column->row(QStringLiteral("turn_8")));
        const auto readOrder = [&] {
            QWidget* inner = column->row(QStringLiteral("turn_8"))->parentWidget();
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(inner);
            QStringList read;
            for (int i = 0; i < a11y->childCount(); ++i) {
                QObject* child = a11y->child(i)->object();
                if (qobject_cast<ReaderFoot*>(child))
                    read << QStringLiteral("foot");
                else if (child->objectName().startsWith(QLatin1String("reader.passage.")))
                    read << child->objectName().mid(15);
            }
            return read;
        };
        QCOMPARE(readOrder(), (QStringList{"turn_8", "turn_9", "foot"}));
        QTest::mouseClick(column->earlierButton(), Qt::LeftButton);
        QTRY_VERIFY(column->row(QStringLiteral("turn_5")));
        QCOMPARE(readOrder(), (QStringList{"turn_5", "turn_6", "turn_7", "turn_8", "turn_9", "foot"}));
    }

    // Stepping to the last version with the keyboard: the focus moves to the
    // other arrow, never to the nameless stepper, and no focus is told on
    // a nameless box on the way.
    void steppingVersionsKeepsTheFocusOnANamedControl()
    {
        App a([](Json&, storyhost::HostState& state) { seedVersions(state, 3, 2); });
        ReaderView* reader = a.openFromLibrary();
        PassageView* row = nullptr;
        QTRY_VERIFY((row = reader->column()->row(QStringLiteral("turn_2"))) != nullptr);
        VariantStepper* stepper = nullptr;
        QTRY_VERIFY((stepper = row->findChild<VariantStepper*>()) && stepper->isVisible());
        QTRY_VERIFY(stepper->nextButton()->isEnabled());
        a.focus(stepper->nextButton());
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 1'000'000);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories/:id/variants/select"), 1);
        QTRY_VERIFY(!a.store().isBusy(Store::Busy::branching));
        QTRY_COMPARE(stepper->counter()->text(), QStringLiteral("2/2"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(stepper->previousButton()));
        for (QWidget* reached : trail.widgets())
            QVERIFY2(!nameOf(reached).isEmpty(), reached->metaObject()->className());
    }

    // "Save sheets" done: the focus rests on a named place, never passing
    // through "Remove character" nor resting on its nameless row.
    void savedSheetsLeaveTheFocusNamed()
    {
        App a(apptesting::seedTabletop);
        QDialog* sheet = a.openPowers(ReaderPowerScreen::tabletop);
        auto* page = sheet->findChild<TabletopPage*>();
        QTRY_VERIFY(page && page->isVisible());
        auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("sheet.name"));
        a.focus(name);
        QTest::keyClicks(name, QStringLiteral("a"));
        auto* save = sheet->findChild<EmberButton*>(QStringLiteral("game.save"));
        a.focus(save);
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 2'000'000);
        QTRY_COMPARE(a.host->count("PATCH", gameRoute), 1);
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!save->isEnabled());
        QWidget* rest = QApplication::focusWidget();
        QVERIFY(rest);
        QVERIFY(!nameOf(rest).isEmpty());
        auto* remove = sheet->findChild<QWidget*>(QStringLiteral("game.removeCharacter"));
        QVERIFY(!trail.widgets().contains(remove));
        for (QWidget* reached : trail.widgets())
            QVERIFY2(!nameOf(reached).isEmpty(), reached->metaObject()->className());
    }

    // A saved item removed: the focus goes to the next item's "Remove", not
    // to the bar's "Back"; a new item opens with the keyboard in its name.
    void savedItemsKeepTheFocusInTheList()
    {
        App a(seedKeepsakes);
        QDialog* sheet = a.openPowers(ReaderPowerScreen::keepsakes);
        QWidget* remove = nullptr;
        QTRY_VERIFY((remove = sheet->findChild<QWidget*>(QStringLiteral("keepsake.remove.k1"))) &&
                    remove->isVisible());
        a.focus(remove);
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 3'000'000);
        QTRY_VERIFY(!sheet->findChild<QWidget*>(QStringLiteral("keepsake.remove.k1")));
        QTRY_VERIFY(a.store().story()->reader->keepsakes.size() == 1);
        QWidget* next = sheet->findChild<QWidget*>(QStringLiteral("keepsake.remove.k2"));
        QTRY_COMPARE(QApplication::focusWidget(), next);
        for (QWidget* w : trail.widgets())
            QVERIFY2(w == next, qPrintable(w->objectName() + QLatin1Char(' ') + nameOf(w)));

        auto* newItem = sheet->findChild<QAbstractButton*>(QStringLiteral("keepsakes.new"));
        a.focus(newItem);
        stampedKey(Qt::Key_Space, 4'000'000);
        NativeKeepsakeEditor* editor = nullptr;
        QTRY_VERIFY((editor = sheet->findChild<KeepsakesPage*>()->editor()) && editor->isVisible());
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QWidget* title = editor->findChild<QWidget*>(QStringLiteral("keepsake.title"));
        QVERIFY(title);
        QTRY_COMPARE(QApplication::focusWidget(), title);
        QCOMPARE(nameOf(editor->findChild<QComboBox*>(QStringLiteral("keepsake.kind"))), QStringLiteral("Kind"));
    }

    // A saved item's text is read by a screen reader as it reads a passage:
    // by its words, not as a nameless text.
    void aSavedItemsTextIsReadByItsWords()
    {
        App a(seedKeepsakes);
        QDialog* sheet = a.openPowers(ReaderPowerScreen::keepsakes);
        QWidget* text = nullptr;
        QTRY_VERIFY((text = sheet->findChild<QWidget*>(QStringLiteral("keepsake.text.k1"))) && text->isVisible());
        QTRY_COMPARE(nameOf(text), QStringLiteral("A brass key."));
    }

    // Pickers are named by their labels, not their values; the story
    // settings' pane is no Tab stop of its own.
    void pickersAreNamedByTheirLabels()
    {
        App a(apptesting::seedTabletop);
        QDialog* sheet = a.openPowers(ReaderPowerScreen::tabletop);
        auto* character = sheet->findChild<QComboBox*>(QStringLiteral("game.character"));
        QTRY_VERIFY(character && character->isVisible());
        QCOMPARE(nameOf(character), QStringLiteral("Character"));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(character);
        QCOMPARE(read->role(), QAccessible::ComboBox);
        QCOMPARE(read->text(QAccessible::Value), QStringLiteral("Ada"));
        auto* modifier = sheet->findChild<QComboBox*>(QStringLiteral("game.attribute"));
        QCOMPARE(nameOf(modifier), QStringLiteral("Use a saved modifier"));
        QCOMPARE(QAccessible::queryAccessibleInterface(modifier)->text(QAccessible::Value), QStringLiteral("Dice only"));
        sheet->reject();
        QTRY_VERIFY(!shownSheet(QStringLiteral("sheet.powers")));

        ReaderView* reader = a.openFromLibrary();
        a.focus(reader->toolbarButton(QStringLiteral("reader.settings")));
        stampedKey(Qt::Key_Space, 5'000'000);
        QDialog* settings = nullptr;
        QTRY_VERIFY((settings = shownSheet(QStringLiteral("sheet.settings"))) != nullptr);
        QCOMPARE(nameOf(settings), QStringLiteral("Story settings"));
        settings->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        a.focus(settings->findChild<SheetBar*>()->leadingButton());
        for (int i = 0; i < 40; ++i) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(now) || !nameOf(now).isEmpty(),
                     qPrintable(now->objectName()));
            QTest::keyClick(now, Qt::Key_Tab);
        }
    }

    // The writing phases reach a status element a screen reader follows:
    // shown to it, its name changed and told.
    void writingPhasesAreAnnounced()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        QWidget* status = reader->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(read->role(), QAccessible::StatusBar);
        QVERIFY(!read->state().invisible);
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QVERIFY(read->text(QAccessible::Name).isEmpty());
        // Each phase the strip shows is announced as it comes. What is read
        // is taken as each announcement is made (the status's words change),
        // not by polling, which a loaded machine can let slip past.
        struct Listener : QObject {
            QAccessibleInterface* read = nullptr;
            QStringList heard;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::DynamicPropertyChange) {
                    const QString now = read->text(QAccessible::Name);
                    if (!now.isEmpty() && (heard.isEmpty() || heard.last() != now))
                        heard << now;
                }
                return false;
            }
        } listener;
        listener.read = read;
        status->installEventFilter(&listener);
        const QStringList& heard = listener.heard;
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(a.store().story()->turns.size() == 3 && !a.store().isGenerating());
        status->removeEventFilter(&listener);
        QVERIFY2(!read->text(QAccessible::Name).isEmpty(), qPrintable(heard.join(QStringLiteral(" | "))));
        QVERIFY(!heard.isEmpty());
        QVERIFY(!read->state().invisible);
    }

    // A passage whose stream breaks off and whose host is away a while: a
    // screen reader hears each status the strip shows, once and in order,
    // the wait for the connection among them, and then the passage going on.
    void aBrokenPassageIsAnnouncedOnceAndInOrder()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        QWidget* status = reader->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(status);
        {
            auto guard = a.host->lock();
            a.host->state().turnFaults["s1"].push_back(
                storyhost::HostState::TurnFault{3, storyhost::HostState::DroppedPassage::stillWriting, false});
        }
        // Two rejoins fail, each after its one quick retry.
        a.host->script("GET", "/v1/stories/:id/live", storyhost::faults::dropConnection(), 4);
        // Every announcement, as it is made.
        struct Heard : QObject {
            QAccessibleInterface* read = nullptr;
            QStringList texts;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::DynamicPropertyChange)
                    texts << read->text(QAccessible::Name);
                return false;
            }
        } heard;
        heard.read = read;
        status->installEventFilter(&heard);
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY((a.clock.advance(200), a.store().story()->turns.size() == 3 && !a.store().isGenerating()));
        status->removeEventFilter(&heard);
        const QStringList told{QStringLiteral("Writing the passage"), QStringLiteral("Waiting for the connection"),
                               QStringLiteral("Writing the passage"), QStringLiteral("Updating story memory")};
        QVERIFY2(heard.texts == told, qPrintable(heard.texts.join(QStringLiteral(" | "))));
        QCOMPARE(a.host->count("POST", readerTurnsRoute), 1);
    }

    // A passage whose stream breaks off and is taken up again at once, the
    // host still writing it: each status is spoken once, none twice in a row.
    void aPassageTakenUpAtOnceIsAnnouncedOnce()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        QWidget* status = reader->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        {
            auto guard = a.host->lock();
            a.host->state().turnFaults["s1"].push_back(
                storyhost::HostState::TurnFault{2, storyhost::HostState::DroppedPassage::stillWriting, false});
        }
        StatusNamesTold spoken(status);
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Climb the stair"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(a.store().story()->turns.size() == 3 && !a.store().isGenerating());
        for (qsizetype i = 1; i < spoken.texts.size(); ++i)
            QVERIFY2(spoken.texts[i] != spoken.texts[i - 1], qPrintable(spoken.texts.join(QStringLiteral(" | "))));
        QVERIFY2(spoken.texts.contains(QStringLiteral("Updating story memory")),
                 qPrintable(spoken.texts.join(QStringLiteral(" | "))));
        QCOMPARE(a.host->count("POST", readerTurnsRoute), 1);
    }

    // A move the host refuses: the notice that comes to stand at the foot
    // is spoken once, in the words it shows, after the strip's statuses; a
    // later update of the page that leaves it standing says nothing again.
    void aFailureAtTheFootIsAnnouncedOnceInItsWords_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("action");
        QTest::newRow("conflict") << 409 << QStringLiteral("conflict") << QStringLiteral("Try again");
        QTest::newRow("plan") << 402 << QStringLiteral("plan") << QStringLiteral("See plans");
        QTest::newRow("host error") << 500 << QStringLiteral("internal") << QStringLiteral("Try again");
    }
    void aFailureAtTheFootIsAnnouncedOnceInItsWords()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, code);
        QFETCH(QString, action);
        App a;
        ReaderView* reader = a.openFromLibrary();
        QWidget* status = reader->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        a.host->script("POST", readerTurnsRoute, storyhost::Response::error(httpStatus, code.toStdString(), "Not now."));
        StatusNamesTold told(status);
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QTest::keyClicks(field, QStringLiteral("Light the lamp"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!a.store().isGenerating() && a.store().lastFailure());
        const auto standing = [&]() -> Notice* {
            for (Notice* n : reader->findChildren<Notice*>())
                if (n->isVisible() && n->actionButton() && n->actionButton()->text() == action)
                    return n;
            return nullptr;
        };
        // The notice first says the saved story is being checked, then what
        // the check found: each is told as it comes, and the test goes on
        // from the second.
        QTRY_VERIFY(standing() && !standing()->accessibleName().contains(QStringLiteral("Checking your saved story")) &&
                    !told.texts.isEmpty() && told.texts.last() == standing()->accessibleName());
        // The page is drawn again with the notice still standing: nothing more is told.
        finish(a.store().refreshStory());
        QVERIFY(a.laterRequestAnswered());
        Notice* notice = standing();
        QVERIFY(notice);
        QVERIFY(notice->accessibleName().startsWith(notice->messageLabel()->text()));
        if (notice->detailLabel())
            QVERIFY(notice->accessibleName().endsWith(notice->detailLabel()->text()));
        QVERIFY2(told.texts.count(notice->accessibleName()) == 1, qPrintable(told.texts.join(QStringLiteral(" | "))));
        QCOMPARE(told.texts.last(), notice->accessibleName());
        QCOMPARE(a.host->count("POST", readerTurnsRoute), 1);
    }

    // The latest passage erased: the undo bar's words are spoken once as it
    // comes, while Undo still can take the erase back; an undo the store
    // makes by itself says nothing more.
    void anErasedPassageIsAnnouncedWhileItCanBeUndone()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        QWidget* status = reader->findChild<QWidget*>(QStringLiteral("announcer.status"));
        QVERIFY(status);
        StatusNamesTold told(status);
        a.store().beginErase();
        QTRY_VERIFY(reader->undoBar() && reader->undoBar()->isVisible());
        const QString words = reader->undoBar()->notice()->accessibleName();
        QCOMPARE(words, EraseUndoBar::message(a.store().pendingErase()->sequence));
        QCOMPARE(told.texts, QStringList{words});
        a.store().undoErase();
        QTRY_VERIFY(!reader->undoBar());
        QCOMPARE(told.texts, QStringList{words});
    }

    // The latest passage erased from its own "Erase" with the keyboard: its
    // controls go with it, and the focus lands on the undo bar's "Undo",
    // never on the toolbar or the library on the way; Undo hands it to the
    // first control of the passage it brought back (not its "Erase", where
    // a Space would erase it again), and a window that closes unused to the
    // composer. Every stop on the way is inside the reading screen and named.
    void focusAfterAnEraseStaysInTheReadingScreenAndIsNamed_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undone") << true;
        QTest::newRow("window closes") << false;
    }
    void focusAfterAnEraseStaysInTheReadingScreenAndIsNamed()
    {
        QFETCH(bool, undo);
        App a;
        ReaderView* reader = a.openFromLibrary();
        const auto latestPassage = [reader]() -> PassageView* {
            PassageView* foot = reader->column()->foot()->footPassage();
            return foot && foot->turnID() == QStringLiteral("turn_2") ? foot
                                                                       : reader->column()->row(QStringLiteral("turn_2"));
        };
        PassageView* latest = nullptr;
        QTRY_VERIFY((latest = latestPassage()) && latest->controls());
        GlyphButton* erase = nullptr;
        QTRY_VERIFY((erase = latest->controls()->control(QStringLiteral("passage.erase"))) && erase->isVisible());
        a.focus(erase);
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 11'000'000);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
        QAbstractButton* eraseIt = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Erase it"))
                eraseIt = b;
        a.focus(eraseIt);
        stampedKey(Qt::Key_Space, 11'100'000);
        QTRY_VERIFY(a.store().pendingErase());
        QTRY_VERIFY(reader->undoBar() && reader->undoBar()->isVisible());
        QWidget* undoButton = reader->undoBar()->notice()->actionButton();
        QTRY_COMPARE(QApplication::focusWidget(), undoButton);
        QCOMPARE(nameOf(undoButton), QStringLiteral("Undo"));
        const auto inReader = [&](QWidget* w) { return w->window() == box || reader->isAncestorOf(w); };
        const auto said = [&] {
            QStringList names;
            for (QWidget* w : trail.widgets())
                names << w->objectName() + QLatin1Char('(') + nameOf(w) + QLatin1Char(')');
            return names.join(QLatin1Char(' '));
        };
        for (QWidget* reached : trail.widgets())
            QVERIFY2(inReader(reached) && !nameOf(reached).isEmpty(), qPrintable(said()));
        if (undo) {
            stampedKey(Qt::Key_Space, 11'200'000);
            QTRY_VERIFY(!a.store().pendingErase() && !reader->undoBar());
            QTRY_VERIFY(latestPassage());
            QTRY_VERIFY(QApplication::focusWidget() && latestPassage()->isAncestorOf(QApplication::focusWidget()));
            QCOMPARE(QApplication::focusWidget(), FirstControl::of(latestPassage()));
            QVERIFY(QApplication::focusWidget()->objectName() != QStringLiteral("passage.erase"));
        } else {
            QTRY_VERIFY((a.clock.advance(1000), !a.store().pendingErase() && !reader->undoBar()));
            QTRY_COMPARE(a.store().story()->turns.size(), qsizetype(1));
            QTRY_VERIFY2(QApplication::focusWidget() == reader->composer()->field(), qPrintable(focusedName()));
        }
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QWidget* rest = QApplication::focusWidget();
        QVERIFY(rest && reader->isAncestorOf(rest) && !nameOf(rest).isEmpty());
        for (QWidget* reached : trail.widgets())
            QVERIFY2(inReader(reached) && !nameOf(reached).isEmpty(), qPrintable(said()));
    }

    // "Sign out" with the keyboard, then the account sheet closed: the
    // sign-in screen has the keyboard in "Email", and nothing nameless is
    // told as focused on the way there; every Tab stop of the screen is named.
    void noNamelessFocusOnTheWayToSignIn()
    {
        App a;
        QDialog* account = a.accountWithSignOutFocused();
        QVERIFY(account && !QTest::currentTestFailed());
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 12'000'000);
        QTRY_VERIFY(a.store().requiresSignIn());
        // The sheet stays, signed out, with the keyboard on a named control;
        // Escape closes it over the sign-in screen.
        QTRY_VERIFY(QApplication::focusWidget() && !nameOf(QApplication::focusWidget()).isEmpty());
        QTRY_VERIFY(shownSheet(QStringLiteral("sheet.account")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shownSheet(QStringLiteral("sheet.account")));
        QWidget* email = nullptr;
        QTRY_VERIFY((email = a.window()->findChild<QWidget*>(QStringLiteral("signin.email"))) && email->isVisible());
        QTRY_VERIFY2(QApplication::focusWidget() == email, qPrintable(focusedName()));
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), email);
        QStringList said;
        for (QWidget* reached : trail.widgets())
            said << reached->objectName() + QLatin1Char('(') + reached->metaObject()->className() + QLatin1Char(')');
        for (QWidget* reached : trail.widgets())
            QVERIFY2(!nameOf(reached).isEmpty(), qPrintable(said.join(QLatin1Char(' '))));
        QCOMPARE(nameOf(email), QStringLiteral("Email"));
        // A round of Tab over the screen: each stop named, and back to "Email".
        QStringList round;
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now);
            round << now->objectName() + QLatin1Char('(') + nameOf(now) + QLatin1Char(')');
            QVERIFY2(!nameOf(now).isEmpty(), qPrintable(round.join(QLatin1Char(' '))));
            if (now == email)
                break;
        }
        QVERIFY2(QApplication::focusWidget() == email, qPrintable(round.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(a.window());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // Each sheet opened with the keyboard from its control: a round of Tab
    // over it reaches only named stops inside it and comes back, Shift+Tab
    // goes the same way back, a screen reader's review of it finds nothing
    // nameless (a drawn edge, an empty side of its bar, a spinner), Escape
    // closes it, and the keyboard is back on the control that opened it.
    void everySheetTabsRoundNamedAndEscapeReturns_data()
    {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("pictures");
        // Where the opener stands: the library or the reading screen's
        // toolbar (none), a pane of the inspector ("memory", "cast"), or a
        // sheet opened before it from the toolbar ("reader.settings").
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("sheet");
        // A pane holding only text, which a keyboard reader must be able to
        // reach to scroll it.
        QTest::addColumn<QString>("textPane");
        QTest::newRow("account") << false << false << QString() << QStringLiteral("library.account")
                                 << QStringLiteral("sheet.account") << QString();
        QTest::newRow("paths") << false << false << QString() << QStringLiteral("library.paths")
                               << QStringLiteral("sheet.paths") << QString();
        QTest::newRow("studio") << false << false << QString() << QStringLiteral("library.newStory")
                                << QStringLiteral("sheet.studio") << QString();
        QTest::newRow("helper") << true << false << QString() << QStringLiteral("reader.helper")
                                << QStringLiteral("sheet.helper") << QStringLiteral("helper.pane");
        QTest::newRow("settings") << true << false << QString() << QStringLiteral("reader.settings")
                                  << QStringLiteral("sheet.settings") << QString();
        QTest::newRow("images") << true << true << QString() << QStringLiteral("reader.images")
                                << QStringLiteral("sheet.images") << QString();
        QTest::newRow("powers") << true << false << QString() << QStringLiteral("reader.authorship")
                                << QStringLiteral("sheet.powers") << QString();
        QTest::newRow("notes editor") << true << false << QStringLiteral("memory")
                                      << QStringLiteral("inspector.notes.edit") << QStringLiteral("notes.editor")
                                      << QString();
        QTest::newRow("memory editor") << true << false << QStringLiteral("memory") << QStringLiteral("memory.edit.all")
                                       << QStringLiteral("memory.editor") << QString();
        QTest::newRow("cast editor") << true << false << QStringLiteral("cast")
                                     << QStringLiteral("cast.protagonist.edit") << QStringLiteral("sheet.cast")
                                     << QString();
        QTest::newRow("voice picker") << true << false << QStringLiteral("reader.settings")
                                      << QStringLiteral("settings.voice.narrator")
                                      << QStringLiteral("sheet.voicepicker.narrator") << QString();
    }
    void everySheetTabsRoundNamedAndEscapeReturns()
    {
        QFETCH(bool, reading);
        QFETCH(bool, pictures);
        QFETCH(QString, via);
        QFETCH(QString, opener);
        QFETCH(QString, sheet);
        QFETCH(QString, textPane);
        App a([pictures](Json& story, storyhost::HostState& state) {
            if (pictures)
                seedPictures(story, state);
            // Read aloud on, so the voices can be chosen.
            storyhost::giveNarratorVoice(story);
        });
        // Each key comes later than the last one's, as a reader's keys do.
        static quint64 at = 13'000'000;
        // Opens a sheet with Space on `control`, and gives it the keyboard.
        const auto openWithSpace = [&](QWidget* control, const QString& name) -> QDialog* {
            a.focus(control);
            stampedKey(Qt::Key_Space, at += 100'000);
            QDialog* dialog = nullptr;
            [&] {
                QTRY_VERIFY((dialog = shownSheet(name)) != nullptr);
                dialog->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(dialog));
                QTRY_VERIFY(apptesting::sheetOf(QApplication::focusWidget()) == dialog);
            }();
            return dialog;
        };
        QWidget* control = nullptr;
        if (reading) {
            ReaderView* reader = a.openFromLibrary();
            QWidget* first = nullptr;
            QTRY_VERIFY((first = reader->toolbarButton(via.startsWith(QLatin1String("reader."))
                                                           ? via
                                                           : !via.isEmpty() ? QStringLiteral("reader.inspector")
                                                                            : opener)) &&
                        first->isVisible());
            if (via.isEmpty()) {
                control = first;
            } else if (via.startsWith(QLatin1String("reader."))) {
                QDialog* under = openWithSpace(first, QStringLiteral("sheet.settings"));
                QVERIFY(under);
                QTRY_VERIFY((control = under->findChild<QWidget*>(opener)) && control->isVisible());
            } else {
                a.focus(first);
                stampedKey(Qt::Key_Space, at += 100'000);
                StoryInspectorView* inspector = nullptr;
                QTRY_VERIFY((inspector = reader->storyInspector()) && inspector->isVisible());
                QWidget* pane = nullptr;
                QTRY_VERIFY((pane = inspector->findChild<QWidget*>(QStringLiteral("inspector.pane.") + via)) &&
                            pane->isVisible());
                a.focus(pane);
                stampedKey(Qt::Key_Space, at += 100'000);
                QTRY_VERIFY((control = inspector->findChild<QWidget*>(opener)) && control->isVisible());
            }
        } else {
            control = a.find<QWidget>(opener);
            QTRY_VERIFY(control && control->isVisible() && control->isEnabled());
        }
        QDialog* dialog = openWithSpace(control, sheet);
        QVERIFY(dialog);
        QVERIFY(!nameOf(dialog).isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QStringList stops;
        const QString fault = tabRoundFault(dialog, &stops);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString nameless = namelessStops(dialog);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
        if (!textPane.isEmpty())
            QVERIFY2(stops.contains(textPane), qPrintable(stops.join(QLatin1Char(' '))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shownSheet(sheet));
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // Once the screen has settled after the sheet, the keyboard is still there.
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QVERIFY2(QApplication::focusWidget() == control, qPrintable(focusedName()));
    }

    // Each page of the reader's powers: a round of Tab over it reaches only
    // named stops inside the sheet and comes back, a screen reader's review
    // finds nothing nameless, and Escape closes it.
    void everyPowersPageTabsRoundNamed_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("keepsakes") << int(ReaderPowerScreen::keepsakes);
        QTest::newRow("saved points") << int(ReaderPowerScreen::places);
        QTest::newRow("fork") << int(ReaderPowerScreen::fork);
        QTest::newRow("tabletop") << int(ReaderPowerScreen::tabletop);
        QTest::newRow("hearth") << int(ReaderPowerScreen::hearth);
    }
    void everyPowersPageTabsRoundNamed()
    {
        QFETCH(int, screen);
        const auto page = ReaderPowerScreen(screen);
        App a([page](Json& story, storyhost::HostState& state) {
            if (page == ReaderPowerScreen::keepsakes)
                seedKeepsakes(story, state);
            if (page == ReaderPowerScreen::tabletop)
                apptesting::seedTabletop(story, state);
        });
        QDialog* sheet = a.openPowers(page);
        QVERIFY(sheet);
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QWidget* first = nullptr;
        for (SheetBar* bar : sheet->findChildren<SheetBar*>())
            if (bar->isVisible() && bar->leadingButton() && bar->leadingButton()->isVisible())
                first = bar->leadingButton();
        QTRY_VERIFY(apptesting::sheetOf(QApplication::focusWidget()) == sheet);
        if (first)
            a.focus(first);
        const QString fault = tabRoundFault(sheet);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString nameless = namelessStops(sheet);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shownSheet(QStringLiteral("sheet.powers")));
    }

    // What a screen shows of a reader's keyboard action (a failure, or a
    // result such as a dice roll) is heard once, in the words it shows; the
    // page drawn again with it standing tells nothing more.
    void whatAScreenShowsIsHeardOnceInItsWords_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a dice roll") << QStringLiteral("roll");
        QTest::newRow("a refused roll") << QStringLiteral("refused roll");
        QTest::newRow("unreadable memory") << QStringLiteral("memory");
        QTest::newRow("a failed reading aloud") << QStringLiteral("read aloud");
    }
    void whatAScreenShowsIsHeardOnceInItsWords()
    {
        QFETCH(QString, what);
        const bool tabletop = what.endsWith(QLatin1String("roll"));
        App a([tabletop](Json& story, storyhost::HostState& state) {
            if (tabletop)
                apptesting::seedTabletop(story, state);
            storyhost::giveNarratorVoice(story);
        });
        static quint64 at = 20'000'000;
        // The widget whose words are shown once the action is done.
        QWidget* shown = nullptr;
        std::function<QString()> words;
        std::optional<testsupport::HeardWords> heard;
        if (tabletop) {
            QDialog* sheet = a.openPowers(ReaderPowerScreen::tabletop);
            QVERIFY(sheet);
            QWidget* roll = nullptr;
            QTRY_VERIFY((roll = sheet->findChild<QWidget*>(QStringLiteral("game.roll"))) && roll->isVisible());
            if (what == QStringLiteral("refused roll")) {
                auto* target = sheet->findChild<QLineEdit*>(QStringLiteral("game.target"));
                QVERIFY(target);
                a.focus(target);
                QTest::keyClicks(target, QStringLiteral("ten"));
            }
            a.focus(roll);
            heard.emplace();
            stampedKey(Qt::Key_Space, at += 100'000);
            if (what == QStringLiteral("roll")) {
                QTRY_VERIFY((shown = sheet->findChild<QWidget*>(QStringLiteral("game.result.roll_1"))) &&
                            shown->isVisible());
                words = [shown] { return nameOf(shown); };
            } else {
                auto* line = sheet->findChild<QLabel*>(QStringLiteral("game.error"));
                QVERIFY(line);
                QTRY_VERIFY(line->isVisible() && !line->text().isEmpty());
                QCOMPARE(line->text(), QStringLiteral("The target needs a whole number."));
                shown = line;
                words = [line] { return line->text(); };
            }
        } else if (what == QStringLiteral("memory")) {
            a.host->script("GET", "/v1/stories/:id/memory", storyhost::Response::error(500, "internal", "Not now."));
            ReaderView* reader = a.openFromLibrary();
            QWidget* inspector = reader->toolbarButton(QStringLiteral("reader.inspector"));
            QTRY_VERIFY(inspector && inspector->isVisible());
            a.focus(inspector);
            heard.emplace();
            stampedKey(Qt::Key_Space, at += 100'000);
            QLabel* line = nullptr;
            QTRY_VERIFY((line = reader->findChild<QLabel*>(QStringLiteral("memory.trouble"))) && line->isVisible());
            shown = line;
            words = [line] { return line->text(); };
        } else {
            a.host->script("POST", "/v1/tts", storyhost::Response::error(500, "internal", "No voice now."));
            ReaderView* reader = a.openFromLibrary();
            QWidget* speak = nullptr;
            QTRY_VERIFY([&] {
                for (QWidget* button : reader->findChildren<QWidget*>(QStringLiteral("passage.speak")))
                    if (button->isVisible())
                        speak = button;
                return speak != nullptr;
            }());
            a.focus(speak);
            heard.emplace();
            stampedKey(Qt::Key_Space, at += 100'000);
            QTRY_VERIFY(a.store().narrator().trouble().has_value());
            shown = speak;
            const QString told = *a.store().narrator().trouble();
            words = [told] { return told; };
        }
        QTRY_VERIFY2(heard->texts.contains(words()), qPrintable(heard->texts.join(QStringLiteral(" | "))));
        // The screen drawn again, the words still standing: nothing more.
        shown->window()->repaint();
        finish(a.store().refreshStory());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QVERIFY2(heard->texts.count(words()) == 1, qPrintable(heard->texts.join(QStringLiteral(" | "))));
    }

    // "Make portrait" pressed with the keyboard in the inspector's cast: the
    // drawing is heard once as it shows, the focus never rests on a hidden,
    // disabled or nameless control, and it ends on the new portrait's
    // "New portrait".
    void aPortraitMadeWithTheKeyboardIsHeardAndKeepsTheFocus()
    {
        // The reader's character as the story memory holds it, so it can have a portrait.
        App a([](Json& story, storyhost::HostState&) {
            Json ada = storyhost::makeMemoryCharacter("character_ada", "Ada", "lamplighter");
            ada["pronouns"] = "she/her";
            ada["playerOwned"] = true;
            story["continuity"]["characters"] = Json::array({ada});
        });
        ReaderView* reader = a.openFromLibrary();
        a.focus(reader->toolbarButton(QStringLiteral("reader.inspector")));
        stampedKey(Qt::Key_Space, 30'000'000);
        StoryInspectorView* inspector = nullptr;
        QTRY_VERIFY((inspector = reader->storyInspector()) && inspector->isVisible());
        QWidget* castPane = inspector->findChild<QWidget*>(QStringLiteral("inspector.pane.cast"));
        a.focus(castPane);
        stampedKey(Qt::Key_Space, 30'100'000);
        QAbstractButton* make = nullptr;
        QTRY_VERIFY([&] {
            for (auto* button : inspector->findChildren<QAbstractButton*>())
                if (button->objectName().startsWith(QLatin1String("cast.portrait.make.")) && button->isVisible() &&
                    button->isEnabled())
                    make = button;
            return make != nullptr;
        }());
        const QString characterID = make->objectName().mid(QStringLiteral("cast.portrait.make.").size());
        a.focus(make);
        testsupport::HeardWords heard;
        FocusTrail trail;
        stampedKey(Qt::Key_Space, 30'200'000);
        QWidget* redraw = nullptr;
        QTRY_VERIFY((redraw = inspector->findChild<QWidget*>(QStringLiteral("cast.portrait.redraw.") + characterID)) &&
                    redraw->isVisible() && redraw->isEnabled());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QStringList said;
        for (QWidget* reached : trail.widgets())
            said << reached->objectName() + QLatin1Char('(') + nameOf(reached) + QLatin1Char(')');
        for (QWidget* reached : trail.widgets())
            QVERIFY2(!nameOf(reached).isEmpty() && reader->isAncestorOf(reached), qPrintable(said.join(QLatin1Char(' '))));
        QVERIFY2(QApplication::focusWidget() == redraw, qPrintable(focusedName() + QLatin1String(" after ") + said.join(QLatin1Char(' '))));
        QVERIFY2(heard.texts.count(QStringLiteral("Drawing\u2026")) == 1, qPrintable(heard.texts.join(QStringLiteral(" | "))));
    }

    // The inspector beside the reading screen, on each of its panes: a
    // round of Tab over the window from its pane picker reaches only named,
    // shown stops and comes back, and Shift+Tab goes the same way back.
    void theInspectorTabsRoundNamed_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::newRow("memory") << QStringLiteral("memory");
        QTest::newRow("cast") << QStringLiteral("cast");
    }
    void theInspectorTabsRoundNamed()
    {
        QFETCH(QString, pane);
        App a;
        ReaderView* reader = a.openFromLibrary();
        a.focus(reader->toolbarButton(QStringLiteral("reader.inspector")));
        stampedKey(Qt::Key_Space, 40'000'000);
        StoryInspectorView* inspector = nullptr;
        QTRY_VERIFY((inspector = reader->storyInspector()) && inspector->isVisible());
        QWidget* segment = inspector->findChild<QWidget*>(QStringLiteral("inspector.pane.") + pane);
        QVERIFY(segment);
        a.focus(segment);
        stampedKey(Qt::Key_Space, 40'100'000);
        QTRY_VERIFY(inspector->memoryView()->memory().has_value());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        a.focus(segment);
        QStringList stops;
        const QString fault = tabRoundFault(a.window(), &stops);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString edit = pane == QStringLiteral("memory") ? QStringLiteral("memory.edit.all")
                                                            : QStringLiteral("cast.protagonist.edit");
        QVERIFY2(stops.contains(edit), qPrintable(stops.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(a.window());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // The account sheet once the reader has signed out, showing the plans
    // and signing in: a round of Tab over it reaches only named, shown stops
    // and comes back, and Shift+Tab goes the same way back.
    void theSignedOutPlansTabRoundNamed()
    {
        App a;
        QDialog* account = a.accountWithSignOutFocused();
        QVERIFY(account && !QTest::currentTestFailed());
        stampedKey(Qt::Key_Space, 50'000'000);
        QTRY_VERIFY(a.store().requiresSignIn());
        QTRY_VERIFY([&] {
            for (QWidget* w : account->findChildren<QWidget*>())
                if (w->objectName().startsWith(QLatin1String("account.plan.")) && w->isVisible())
                    return true;
            return false;
        }());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QTRY_VERIFY(apptesting::sheetOf(QApplication::focusWidget()) == account);
        QStringList stops;
        const QString fault = tabRoundFault(account, &stops);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(std::any_of(stops.begin(), stops.end(),
                             [](const QString& stop) { return stop.startsWith(QLatin1String("account.plan.")); }),
                 qPrintable(stops.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(account);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // A move of over 8,192 characters is read as the reader wrote it: a
    // space where it has a space, never a line break.
    void aLongMoveIsReadWithItsSpaces()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        GrowingTextEdit* field = reader->composer()->field();
        a.focus(field);
        QString move;
        while (move.size() < 9000)
            move += QStringLiteral("I walk to the stones ");
        QApplication::clipboard()->setText(move);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(field->text(), move);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field);
        QVERIFY(read && read->textInterface());
        QCOMPARE(read->text(QAccessible::Value), move);
        QCOMPARE(read->textInterface()->characterCount(), int(move.size()));
        QCOMPARE(read->textInterface()->text(8180, 8210), move.mid(8180, 30));
    }

    // The comparison sheet: Tab goes down the left column, then the right,
    // and its panes are no stops of their own.
    void theComparisonTabsAsItShows()
    {
        App a([](Json&, storyhost::HostState& state) { seedVersions(state, 3, 3); });
        ReaderView* reader = a.openFromLibrary();
        PassageView* row = nullptr;
        QTRY_VERIFY((row = reader->column()->row(QStringLiteral("turn_2"))) != nullptr);
        QWidget* compare = nullptr;
        QTRY_VERIFY((compare = row->findChild<QWidget*>(QStringLiteral("passage.compare"))) && compare->isVisible());
        a.focus(compare);
        stampedKey(Qt::Key_Space, 6'000'000);
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet(QStringLiteral("compare"))) != nullptr);
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QVERIFY(!nameOf(sheet).isEmpty());
        QWidget* done = sheet->findChild<QWidget*>(QStringLiteral("compare.done"));
        QWidget* leading = sheet->findChild<QWidget*>(QStringLiteral("compare.leading"));
        QWidget* trailing = sheet->findChild<QWidget*>(QStringLiteral("compare.trailing"));
        a.focus(done);
        // Each stop by the part of the sheet it stands in: the bar, the left
        // column, the right column.
        QList<int> parts;
        QStringList round;
        for (int i = 0; i < 30; ++i) {
            QWidget* now = QApplication::focusWidget();
            if (!round.isEmpty() && now == done)
                break;
            round << now->objectName() + QLatin1Char('(') + now->metaObject()->className() + QLatin1Char(')');
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(now), qPrintable(round.join(QLatin1Char(' '))));
            parts << (leading->isAncestorOf(now) ? 1 : trailing->isAncestorOf(now) ? 2 : 0);
            QTest::keyClick(now, Qt::Key_Tab);
        }
        const QString said = round.join(QLatin1Char(' '));
        QVERIFY2(round.size() >= 4, qPrintable(said));
        QVERIFY2(round.at(0).startsWith(QLatin1String("compare.done")), qPrintable(said));
        QVERIFY2(round.at(1).startsWith(QLatin1String("compare.changes")), qPrintable(said));
        QVERIFY2(std::is_sorted(parts.begin(), parts.end()), qPrintable(said));
        QVERIFY2(parts.contains(1) && parts.contains(2), qPrintable(said));
        const QString nameless = namelessStops(sheet);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // The sheets a passage's own controls open: a round of Tab (and back by
    // Shift+Tab) stops only on named controls in view inside the sheet, and
    // a screen reader's review finds nothing nameless.
    void aPassageSheetTabsRoundNamedInView_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("passage editor") << QStringLiteral("turn_3") << QStringLiteral("passage.edit")
                                        << QStringLiteral("sheet.passageEditor");
        QTest::newRow("comparison") << QStringLiteral("turn_2") << QStringLiteral("passage.compare")
                                    << QStringLiteral("compare");
    }
    void aPassageSheetTabsRoundNamedInView()
    {
        QFETCH(QString, turn);
        QFETCH(QString, opener);
        QFETCH(QString, sheet);
        static quint64 at = 8'000'000;
        App a([](Json&, storyhost::HostState& state) { seedVersions(state, 3, 3); });
        ReaderView* reader = a.openFromLibrary();
        PassageView* passage = nullptr;
        QWidget* control = nullptr;
        QTRY_VERIFY((passage = reader->column()->row(turn)) ||
                    ((passage = reader->column()->foot()->footPassage()) && passage->turnID() == turn));
        QTRY_VERIFY((control = passage->findChild<QWidget*>(opener)) && control->isVisible() && control->isEnabled());
        a.focus(control);
        stampedKey(Qt::Key_Space, at += 100'000);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownSheet(sheet)) != nullptr);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_VERIFY(apptesting::sheetOf(QApplication::focusWidget()) == dialog);
        QVERIFY(!nameOf(dialog).isEmpty());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        const QString fault = tabRoundFault(dialog);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString nameless = namelessStops(dialog);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // The assistive "Toggle" on Tabletop sends what a click sends, and the
    // switch follows the host's answer.
    void theToggleActionSendsWhatAClickSends()
    {
        App a;
        ReaderView* reader = a.openFromLibrary();
        a.focus(reader->toolbarButton(QStringLiteral("reader.settings")));
        stampedKey(Qt::Key_Space, 7'000'000);
        QDialog* settings = nullptr;
        QTRY_VERIFY((settings = shownSheet(QStringLiteral("sheet.settings"))) != nullptr);
        a.host->clearRequests();
        auto* tabletop = settings->findChild<QAbstractButton*>(QStringLiteral("settings.tabletop"));
        QVERIFY(tabletop && !tabletop->isChecked());
        QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(tabletop);
        QVERIFY(toggle->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(a.host->count("PATCH", settingsRoute), 1);
        QTRY_COMPARE(a.store().story()->settings.gameMode, QStringLiteral("tabletop"));
        QTRY_VERIFY(toggle->state().checked);
        {
            auto guard = a.host->lock();
            QVERIFY(storyhost::findStory(a.host->state(), "s1")->at("settings").at("gameMode") == Json("tabletop"));
        }
    }

    // The reading screen of a story with scene pictures: a round of Tab
    // over the window from the composer reaches only named, shown stops and
    // comes back, Shift+Tab goes the same way back; each picture is read by
    // its caption and is no stop of its own.
    void theReadingScreenWithPicturesTabsRoundNamed()
    {
        App a([](Json&, storyhost::HostState& state) { storyhost::seedVersionedStory(state, "s1"); });
        // Tall enough for the whole story: no "Latest passage" comes and goes
        // as the round scrolls the column.
        a.window()->resize(1200, 4000);
        ReaderView* reader = a.openFromLibrary();
        QTRY_VERIFY([&] {
            for (QWidget* picture : reader->findChildren<QWidget*>(QStringLiteral("reader.illustration")))
                if (picture->isVisible())
                    return true;
            return false;
        }());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QStringList captions;
        for (SceneImageView* picture : reader->findChildren<SceneImageView*>())
            if (picture->isVisible())
                captions << nameOf(picture);
        QVERIFY2(!captions.isEmpty() && !captions.contains(QString()), qPrintable(captions.join(QLatin1Char('|'))));
        a.focus(reader->composer()->field());
        QStringList stops;
        const QString fault = tabRoundFault(a.window(), &stops);
        // The end of a long round says what went wrong.
        QVERIFY2(fault.isEmpty(), qPrintable(fault.right(700)));
        QVERIFY2(!stops.contains(QStringLiteral("reader.illustration")), qPrintable(stops.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(a.window());
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // The studio with one of its "More options" groups opened by the
    // keyboard: a round of Tab over it reaches the group's pickers, every
    // stop named and shown, and comes back; Shift+Tab goes the same way back.
    void theStudioPickersTabRoundNamed_data()
    {
        QTest::addColumn<QString>("group");
        // The start of the name of a stop the round must reach.
        QTest::addColumn<QString>("picker");
        QTest::newRow("your character") << QStringLiteral("Your character") << QStringLiteral("create.archetypes.");
        QTest::newRow("the story") << QStringLiteral("The story") << QStringLiteral("create.worldSetting.");
        QTest::newRow("companions") << QStringLiteral("Companions") << QString();
        QTest::newRow("notes") << QStringLiteral("Notes for the writer") << QString();
        QTest::newRow("style") << QStringLiteral("Style") << QStringLiteral("create.gameMode.");
    }
    void theStudioPickersTabRoundNamed()
    {
        QFETCH(QString, group);
        QFETCH(QString, picker);
        static quint64 at = 70'000'000;
        App a;
        QDialog* sheet = a.openSheetFrom(QStringLiteral("library.newStory"), QStringLiteral("sheet.studio"));
        QVERIFY(sheet);
        DraftStudioView* studio = nullptr;
        QTRY_VERIFY((studio = sheet->findChild<DraftStudioView*>()) && !studio->isPreparing());
        // The studio opens with the keyboard in its premise.
        QTRY_COMPARE(QApplication::focusWidget(), studio->premiseBlock()->focusTarget());
        Disclosure* section = nullptr;
        QTRY_VERIFY((section = sheet->findChild<Disclosure*>(QStringLiteral("create.more.") + group)) &&
                    section->isVisible());
        a.focus(section->header());
        stampedKey(Qt::Key_Space, at += 100'000);
        QTRY_VERIFY(section->isOpen());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        a.focus(section->header());
        QStringList stops;
        const QString fault = tabRoundFault(sheet, &stops);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (!picker.isEmpty())
            QVERIFY2(std::any_of(stops.begin(), stops.end(), [&](const QString& stop) { return stop.startsWith(picker); }),
                     qPrintable(stops.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(sheet);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
    }

    // Each scene picture of the reading screen is met once, by its caption:
    // one element, read as a picture, and nothing inside it met again (no
    // nameless box around the picture, no caption read a second time).
    void aScenePictureIsMetOnceByItsCaption()
    {
        App a([](Json&, storyhost::HostState& state) { storyhost::seedVersionedStory(state, "s1"); });
        a.window()->resize(1200, 4000);
        ReaderView* reader = a.openFromLibrary();
        QList<SceneImageView*> pictures;
        QTRY_VERIFY([&] {
            pictures.clear();
            for (SceneImageView* picture : reader->findChildren<SceneImageView*>())
                if (picture->isVisible())
                    pictures << picture;
            return pictures.size() >= 2;
        }());
        QVERIFY(std::any_of(pictures.cbegin(), pictures.cend(), [](SceneImageView* p) { return p->caption(); }));
        // Everything a screen reader reaches from the window, walking its children.
        QList<QAccessibleInterface*> reached;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
            reached << at;
            for (int i = 0; i < at->childCount(); ++i)
                if (QAccessibleInterface* child = at->child(i))
                    walk(child);
        };
        walk(QAccessible::queryAccessibleInterface(a.window()));
        for (SceneImageView* picture : std::as_const(pictures)) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(picture);
            const QString caption = picture->image().caption;
            QCOMPARE(read->text(QAccessible::Name), caption.isEmpty() ? QStringLiteral("Scene illustration") : caption);
            QCOMPARE(read->role(), QAccessible::Graphic);
            QVERIFY(reached.contains(read));
            QStringList inside;
            for (QAccessibleInterface* met : std::as_const(reached))
                if (met != read && met->object() && picture->isAncestorOf(qobject_cast<QWidget*>(met->object())))
                    inside << met->object()->objectName() + QLatin1Char('(') + met->text(QAccessible::Name) +
                                  QLatin1Char(')');
            QVERIFY2(inside.isEmpty(), qPrintable(caption + QStringLiteral(": ") + inside.join(QLatin1Char(' '))));
        }
    }

    // The library and the reading screen, walked as a screen reader's review
    // walks them: every part shown that has no parts of its own says what it
    // is. Drawn decoration (rules, the search field's symbol, the fade over
    // the composer, the room under the last passage) is hidden from it.
    // Not counted: the quiet live region that speaks announcements, the
    // splitter's grip, and the canvas inside a text, which is read as the text.
    void theLibraryAndTheReadingScreenHaveNothingNamelessToStopOn()
    {
        App a;
        QTRY_VERIFY(a.find<QWidget>(QStringLiteral("library.search")) &&
                    a.find<QWidget>(QStringLiteral("library.search"))->isVisible());
        QTRY_COMPARE(namelessStops(a.window()), QString());
        ReaderView* reader = a.openFromLibrary();
        QVERIFY(reader);
        QTRY_VERIFY(reader->isVisible() && reader->findChild<QWidget*>(QStringLiteral("reader.passage.turn_1")));
        QTRY_COMPARE(namelessStops(a.window()), QString());
    }

    // The "Signed in" alert after a sign-in link: a screen reader meets it
    // by its words, and nothing in it that it would read as a nameless
    // picture or an empty text; its symbol only draws.
    void theSignedInAlertHasNothingNameless()
    {
        App a;
        a.signOutKeyring();
        a.relaunch();
        QTRY_VERIFY(a.store().requiresSignIn());
        std::string link;
        {
            auto guard = a.host->lock();
            link = storyhost::issueSignInLink(a.host->state(), "reader@quillmere.test");
        }
        a.app->deliverForwarded({QUrl(QString::fromStdString(link))});
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = a.root()->alerts().signInBox()) != nullptr && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Signed in"));
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
        QStringList tree;
        QStringList nameless;
        const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* at, int depth) {
            const QString name = at->text(QAccessible::Name);
            tree << QString(depth * 2, QLatin1Char(' ')) + QString::number(int(at->role()), 16) + QLatin1Char(' ') +
                        (at->object() ? at->object()->objectName() : QString()) + QStringLiteral(" \"") + name +
                        QLatin1Char('"') + (at->state().invisible ? QStringLiteral(" hidden") : QString());
            const bool read = at->role() == QAccessible::StaticText || at->role() == QAccessible::Graphic;
            if (read && !at->state().invisible && name.trimmed().isEmpty())
                nameless << tree.constLast().trimmed();
            for (int i = 0; i < at->childCount(); ++i)
                if (QAccessibleInterface* child = at->child(i))
                    walk(child, depth + 1);
        };
        walk(alert, 0);
        const QString told = tree.join(QLatin1Char('\n'));
        QVERIFY2(nameless.isEmpty(), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("\"Signed in\"")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("You are signed in as reader@quillmere.test. Your stories are here.")),
                 qPrintable(told));
    }

    // "See plans" on a Begin the host refused, pressed with the keyboard:
    // the plans sheet over the studio is walked round by Tab and back, every
    // stop named and shown, and Escape gives the keyboard back to the
    // studio, on a named control.
    void theStudioPlansSheetTabsRoundNamed()
    {
        App a;
        a.host->script("POST", "/v1/stories",
                       storyhost::Response::error(402, "plan", "A plan is needed to write more."));
        DraftStudioView* studio = a.studioReadyToBegin();
        QVERIFY(studio && !QTest::currentTestFailed());
        auto* begin = studio->findChild<QAbstractButton*>(QStringLiteral("create.begin"));
        QTRY_VERIFY(begin->isEnabled());
        a.focus(begin);
        stampedKey(Qt::Key_Return, 80'000'000);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories"), 1);
        Notice* refused = nullptr;
        QTRY_VERIFY((refused = studio->findChild<Notice*>(QStringLiteral("create.failure"))) && refused->isVisible() &&
                    refused->actionButton());
        QCOMPARE(refused->actionButton()->text(), QStringLiteral("See plans"));
        a.focus(refused->actionButton());
        stampedKey(Qt::Key_Space, 80'100'000);
        QDialog* plans = nullptr;
        QTRY_VERIFY((plans = shownSheet(QStringLiteral("create.plansSheet"))) != nullptr);
        plans->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(plans));
        QTRY_VERIFY(apptesting::sheetOf(QApplication::focusWidget()) == plans);
        QVERIFY(!nameOf(plans).isEmpty());
        QWidget* signOut = nullptr;
        QTRY_VERIFY((signOut = plans->findChild<QWidget*>(QStringLiteral("account.signOut"))) && signOut->isVisible());
        QVERIFY(a.laterRequestAnswered());
        QCoreApplication::processEvents();
        QStringList stops;
        const QString fault = tabRoundFault(plans, &stops);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(stops.contains(QStringLiteral("account.signOut")), qPrintable(stops.join(QLatin1Char(' '))));
        const QString nameless = namelessStops(plans);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!shownSheet(QStringLiteral("create.plansSheet")));
        QTRY_VERIFY2(QApplication::focusWidget() && studio->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(focusedName()));
        QVERIFY2(!nameOf(QApplication::focusWidget()).isEmpty(), qPrintable(focusedName()));
    }

    // Return on a focused "Begin" begins, as Space does.
    void returnOnBeginBegins()
    {
        App a;
        DraftStudioView* studio = a.studioReadyToBegin();
        QVERIFY(studio && !QTest::currentTestFailed());
        auto* begin = studio->findChild<QAbstractButton*>(QStringLiteral("create.begin"));
        QTRY_VERIFY(begin->isEnabled());
        a.focus(begin);
        stampedKey(Qt::Key_Return, 10'000'000);
        QTRY_COMPARE(a.host->count("POST", "/v1/stories"), 1);
    }
};

QTEST_MAIN(TestScreenReaders)
#include "tst_screenreaders.moc"
