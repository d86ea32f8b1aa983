// The editing rule every editor of text the host keeps follows, tried on
// two copies of the app (two profiles of one reader) on one host, editor by
// editor: no save goes over a text the reader did not see, a member removed
// elsewhere is said to be so and nothing lands on another, an answer cut off
// after the host applied it is never saved twice, a killed app gives the
// typed text back, and Escape with text asks before anything goes.

#include "account/accountbackend.h"
#include "account/accountview.h"
#include "account/playermemoryview.h"
#include "apptesting.h"
#include "editorsheets.h"
#include "media/visualbibleview.h"
#include "sheetof.h"
#include "cast/casteditorview.h"
#include "common/changedelsewhere.h"
#include "powers/authorpage.h"
#include "powers/directorpage.h"
#include "powers/keepsakeeditor.h"
#include "powers/readerpowerstarget.h"
#include "powers/tabletoppage.h"
#include "root/readerpowersholder.h"
#include "drafting/recoverycopy.h"
#include "faults.h"
#include "hoststate.h"
#include "announcer.h"
#include "disclosure.h"
#include "inkfield.h"
#include "inklabel.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using storyhost::Json;

namespace {

// What each story of these journeys holds beside its passages: one kept
// item, two companions and a tabletop sheet.
void seedEditing(Json& story, storyhost::HostState& state)
{
    apptesting::seedTabletop(story, state);
    story["reader"]["keepsakes"] = Json::array({Json{{"id", "k1"},
                                                     {"kind", "object"},
                                                     {"title", "A brass key"},
                                                     {"text", "It hung by the door."},
                                                     {"note", ""},
                                                     {"pinned", false}}});
    Json companion = story["seed"]["protagonist"];
    companion["name"] = "Mara";
    companion["role"] = "Ferrywoman";
    Json other = companion;
    other["name"] = "Tobin";
    other["role"] = "Lamplighter";
    story["seed"]["companions"] = Json::array({companion, other});
    story["seed"]["current"] = "trust";
}

// The canonical appearance's journeys: visuals on, and the reader's own
// character, Ada, in the story's memory with a visual bible on the host.
void seedVisualBible(Json& story, storyhost::HostState& state)
{
    seedEditing(story, state);
    story["settings"]["visualsEnabled"] = true;
    Json ada = storyhost::makeMemoryCharacter("character_ada", "Ada", "lamplighter");
    ada["playerOwned"] = true;
    story["continuity"]["characters"] = Json::array({ada});
    state.visualBibles["s1/character_ada"] = storyhost::makeVisualBible("character_ada", "A lamplighter's coat.");
}

struct Route {
    const char* method;
    const char* pattern;
};

Route writeRoute(const QString& editor)
{
    if (editor == QStringLiteral("keepsake"))
        return {"PATCH", "/v1/stories/:id/keepsakes/:keepsakeId"};
    if (editor == QStringLiteral("companion") || editor == QStringLiteral("cast"))
        return {"PATCH", "/v1/stories/:id/cast"};
    if (editor == QStringLiteral("themes") || editor == QStringLiteral("notes"))
        return {"PATCH", "/v1/stories/:id/settings"};
    if (editor == QStringLiteral("tabletop"))
        return {"PATCH", "/v1/stories/:id/game"};
    if (editor == QStringLiteral("canonical"))
        return {"PATCH", "/v1/stories/:id/characters/:characterId/visual-bible"};
    if (editor == QStringLiteral("memory"))
        return {"PATCH", "/v1/stories/:id/memory"};
    if (editor == QStringLiteral("player memory"))
        return {"PUT", "/v1/player-memory"};
    return {"PATCH", "/v1/stories/:id/variants/:variantId"};
}

// The text the journeys type, as the host keeps it, for each editor.
Json* hostStory(apptesting::RunningApp& a)
{
    return storyhost::findStory(a.host->state(), "s1");
}

std::string heldText(apptesting::RunningApp& a, const QString& editor)
{
    auto guard = a.host->lock();
    Json& story = *hostStory(a);
    if (editor == QStringLiteral("keepsake"))
        return story["reader"]["keepsakes"].empty() ? std::string() : story["reader"]["keepsakes"][0].value("title", "");
    if (editor == QStringLiteral("companion"))
        return story["seed"]["companions"].empty() ? std::string() : story["seed"]["companions"][0].value("role", "");
    if (editor == QStringLiteral("cast"))
        return story["seed"]["protagonist"].value("role", "");
    if (editor == QStringLiteral("themes"))
        return story["seed"].value("current", "");
    if (editor == QStringLiteral("notes"))
        return story["seed"].value("direction", "");
    if (editor == QStringLiteral("tabletop"))
        return story["reader"]["game"]["sheets"][0].value("name", "");
    if (editor == QStringLiteral("canonical"))
        return a.host->state().visualBibles["s1/character_ada"].value("canonicalAppearance", "");
    if (editor == QStringLiteral("memory")) {
        const Json& memory = a.host->state().memories["s1"];
        return memory.is_string() ? memory.get<std::string>() : std::string();
    }
    if (editor == QStringLiteral("player memory")) {
        for (auto& [account, record] : a.host->state().playerMemories)
            return record.value("preferences", "");
        return std::string();
    }
    return story["turns"].back()["variants"].back().value("quillmere", "");
}

// What the host does with a save whose answer is then lost: as its route
// would, the text taken and the revision moved on.
void applyOnHost(apptesting::RunningApp& a, const QString& editor, const std::string& text)
{
    Json& story = *hostStory(a);
    if (editor == QStringLiteral("keepsake"))
        story["reader"]["keepsakes"][0]["title"] = text;
    else if (editor == QStringLiteral("companion"))
        story["seed"]["companions"][0]["role"] = text;
    else if (editor == QStringLiteral("themes"))
        story["seed"]["current"] = text;
    else if (editor == QStringLiteral("tabletop"))
        story["reader"]["game"]["sheets"][0]["name"] = text;
    else if (editor == QStringLiteral("notes"))
        story["seed"]["direction"] = text;
    else if (editor == QStringLiteral("passage"))
        story["turns"].back()["variants"].back()["quillmere"] = text;
    else if (editor == QStringLiteral("canonical"))
        a.host->state().visualBibles["s1/character_ada"]["canonicalAppearance"] = text;
    else if (editor == QStringLiteral("memory"))
        a.host->state().memories["s1"] = text;
    if (editor == QStringLiteral("player memory")) {
        for (auto& [account, record] : a.host->state().playerMemories) {
            record["preferences"] = text;
            record["revision"] = record["revision"].get<int64_t>() + 1;
        }
        return;
    }
    story["revision"] = story["revision"].get<int64_t>() + 1;
}

// The sheet of the reader's powers of one copy of the app, as shown.
QDialog* powersSheetOf(QWidget* window)
{
    for (QWidget* top : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(top);
        if (sheet && sheet->isVisible() && sheet->objectName() == QStringLiteral("sheet.powers") &&
            sheet->window() == window)
            return sheet;
    }
    return nullptr;
}

// One editor open in one copy of the app, as the journeys drive it.
struct Side {
    QPointer<QWidget> window;
    QPointer<QAbstractButton> save;
    std::function<void(const QString&)> type;
    std::function<QString()> shown;
    // The other text the editor shows beside the reader's; none when none.
    std::function<std::optional<QString>()> other;
    // The save is done: the sheet closed, or the page holds no unsaved text.
    std::function<bool()> settled;
    // What the editor says of a problem.
    std::function<QString()> problem = [] { return QString(); };
    // Saves the warning cost on the host: none where the editor reads the
    // host's copy first, one where the host refuses a save made against an
    // older copy.
    int refusedSaves = 0;
    // What the reader does, once warned, to save their own over the other
    // text: for most editors nothing but the next Save.
    std::function<void()> keepMine = [] {};
};

// Types `text` in place of what `field` holds, as a reader does: a click in
// it, Ctrl+A, then the keys.
void typeOver(QWidget* field, const QString& text)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(field);
    QTest::mouseClick(area ? area->viewport() : field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

Side fromOpenEditor(const editorsheets::OpenEditor& open)
{
    Side side;
    side.window = open.sheet;
    side.save = open.save;
    side.type = [field = open.field ? static_cast<QWidget*>(open.field) : open.role](const QString& text) {
        typeOver(field, text);
    };
    side.shown = [open] { return open.shown(); };
    side.other = [sheet = QPointer<QDialog>(open.sheet)]() -> std::optional<QString> {
        if (!sheet)
            return std::nullopt;
        for (ChangedElsewhere* block : sheet->findChildren<ChangedElsewhere*>())
            if (block->other())
                return block->other();
        return std::nullopt;
    };
    side.settled = [sheet = QPointer<QDialog>(open.sheet)] { return !sheet || !sheet->isVisible(); };
    return side;
}

QWidget* powersPage(RootView* root, ReaderPowerScreen screen, const char* type)
{
    root->powers().setTarget(ReaderPowersTarget{.screen = screen});
    QWidget* page = nullptr;
    [&] {
        QTRY_VERIFY([&] {
            QDialog* sheet = powersSheetOf(root->window());
            if (!sheet)
                return false;
            for (QWidget* child : sheet->findChildren<QWidget*>())
                if (child->inherits(type) && child->isVisible())
                    page = child;
            return page != nullptr;
        }());
    }();
    return page;
}

Side openSide(const QString& editor, RootView* root, ReaderView* reader, StoryStore& store)
{
    if (editor == QStringLiteral("keepsake")) {
        root->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
        QAbstractButton* edit = nullptr;
        [&] {
            QTRY_VERIFY((edit = root->window()->findChild<QAbstractButton*>(QStringLiteral("keepsake.edit.k1"))) &&
                        edit->isVisible());
        }();
        if (!edit)
            return {};
        QTest::mouseClick(edit, Qt::LeftButton);
        NativeKeepsakeEditor* item = nullptr;
        [&] {
            QTRY_VERIFY((item = root->window()->findChild<NativeKeepsakeEditor*>()) && item->isVisible());
        }();
        if (!item)
            return {};
        QPointer<NativeKeepsakeEditor> held(item);
        Side side;
        side.window = item;
        side.save = item->saveButton();
        side.type = [held](const QString& text) { typeOver(held->titleField()->entry(), text); };
        side.shown = [held] { return held ? held->titleField()->text() : QString(); };
        side.other = [held] { return held ? held->changedElsewhere()->other() : std::nullopt; };
        side.settled = [held] { return !held || !held->isVisible(); };
        side.problem = [held] { return held ? held->troubleLine()->trouble() : QString(); };
        return side;
    }
    if (editor == QStringLiteral("companion")) {
        StoryInspectorView* inspector = editorsheets::openInspector(reader);
        if (!inspector)
            return {};
        inspector->setPane(Inspector::Pane::cast);
        QAbstractButton* edit = nullptr;
        [&] {
            QTRY_VERIFY((edit = inspector->findChild<QAbstractButton*>(QStringLiteral("cast.companion.0.edit"))) &&
                        edit->isVisible());
        }();
        if (!edit)
            return {};
        QTest::mouseClick(edit, Qt::LeftButton);
        CastEditorView* cast = nullptr;
        [&] {
            QTRY_VERIFY(inspector->castSheet() && (cast = inspector->castSheet()->findChild<CastEditorView*>()) &&
                        cast->isLoaded());
        }();
        if (!cast)
            return {};
        QPointer<CastEditorView> held(cast);
        Side side = fromOpenEditor({apptesting::sheetOf(cast), cast->saveButton(), nullptr,
                                    editorsheets::castField(cast, QStringLiteral("role"))});
        side.problem = [held] { return held ? held->problem() : QString(); };
        return side;
    }
    if (editor == QStringLiteral("themes")) {
        auto* page = qobject_cast<DirectorPage*>(powersPage(root, ReaderPowerScreen::shape, "DirectorPage"));
        if (!page)
            return {};
        QPointer<DirectorPage> held(page);
        if (!page->focusSection()->isOpen())
            QTest::mouseClick(page->focusSection()->header(), Qt::LeftButton);
        const QString opened = page->focusField()->text();
        Side side;
        side.window = page;
        side.save = page->findChild<QAbstractButton*>(QStringLiteral("author.current.save"));
        side.type = [held](const QString& text) { typeOver(held->focusField()->entry(), text); };
        side.shown = [held] { return held ? held->focusField()->text() : QString(); };
        side.other = [held] { return held ? held->focusElsewhere()->other() : std::nullopt; };
        // Saved: the story as this copy holds it reads as the field.
        side.settled = [held, store = QPointer<StoryStore>(&store)] {
            return held && store && store->story() && !held->focusElsewhere()->other() &&
                   store->story()->seed.current.trimmed() == held->focusField()->text().trimmed();
        };
        return side;
    }
    if (editor == QStringLiteral("tabletop")) {
        auto* page = qobject_cast<TabletopPage*>(powersPage(root, ReaderPowerScreen::tabletop, "TabletopPage"));
        if (!page)
            return {};
        QPointer<TabletopPage> held(page);
        // The sheet's form is shown a turn of the event loop after the page
        // (a widget laid into a shown page shows when the loop next runs):
        // a reader types into it once it is there.
        [&] {
            QTRY_VERIFY([&] {
                for (InkField* field : page->findChildren<InkField*>())
                    if (field->entry()->objectName() == QStringLiteral("sheet.name") && field->isVisible())
                        return true;
                return false;
            }());
        }();
        Side side;
        side.window = page;
        side.save = page->findChild<QAbstractButton*>(QStringLiteral("game.save"));
        side.type = [held](const QString& text) {
            for (InkField* field : held->findChildren<InkField*>())
                if (field->entry()->objectName() == QStringLiteral("sheet.name") && field->isVisible())
                    typeOver(field->entry(), text);
        };
        side.shown = [held] { return held && !held->game().sheets.isEmpty() ? held->game().sheets[0].name : QString(); };
        // The sheets changed elsewhere are told on the problem line, with
        // "Reload saved sheets" to take them.
        side.other = [held]() -> std::optional<QString> {
            const QString said = held ? held->troubleLine()->trouble() : QString();
            if (said.contains(QStringLiteral("changed elsewhere")))
                return said;
            return std::nullopt;
        };
        side.problem = [held] { return held ? held->troubleLine()->trouble() : QString(); };
        side.settled = [held] { return held && !held->isDirty() && !held->isBusy(); };
        return side;
    }
    if (editor == QStringLiteral("canonical")) {
        StoryInspectorView* inspector = editorsheets::openInspector(reader);
        if (!inspector)
            return {};
        inspector->setPane(Inspector::Pane::cast);
        QAbstractButton* open = nullptr;
        [&] {
            QTRY_VERIFY([&] {
                for (QAbstractButton* button : inspector->findChildren<QAbstractButton*>())
                    if (button->accessibleName() == QStringLiteral("Visual bible for Ada") && button->isVisible())
                        open = button;
                return open != nullptr;
            }());
        }();
        if (!open)
            return {};
        QTest::mouseClick(open, Qt::LeftButton);
        VisualBibleView* bible = nullptr;
        [&] {
            QTRY_VERIFY(inspector->visualBibleSheet() &&
                        (bible = inspector->visualBibleSheet()->findChild<VisualBibleView*>()) &&
                        bible->isVisible() && bible->canonicalField() && bible->canonicalField()->isVisible());
        }();
        if (!bible)
            return {};
        QPointer<VisualBibleView> held(bible);
        Side side;
        side.window = bible;
        side.save = bible->canonicalSave();
        side.type = [held](const QString& text) { typeOver(held->canonicalField()->entry(), text); };
        side.shown = [held] { return held ? held->canonicalField()->text() : QString(); };
        side.other = [held] { return held ? held->canonicalElsewhere()->other() : std::nullopt; };
        side.problem = [held] { return held ? held->canonicalProblem()->text() : QString(); };
        // Saved: the bible as this copy holds it reads as the field.
        side.settled = [held, store = QPointer<StoryStore>(&store)] {
            const std::optional<Domain::VisualBible> bible =
                store ? store->visualBible(QStringLiteral("character_ada")) : std::nullopt;
            return held && bible && !held->canonicalElsewhere()->other() &&
                   bible->canonicalAppearance.trimmed() == held->canonicalField()->text().trimmed();
        };
        return side;
    }
    if (editor == QStringLiteral("player memory")) {
        store.setShowsAccount(true);
        AccountView* account = nullptr;
        [&] { QTRY_VERIFY((account = root->window()->findChild<AccountView*>()) && account->isVisible()); }();
        if (!account)
            return {};
        // The sheet's body is made again as the account is read: its button is
        // found once the account shows.
        QAbstractButton* open = nullptr;
        [&] {
            QTRY_VERIFY((open = account->findChild<QAbstractButton*>(QStringLiteral("account.playerMemory"))) &&
                        open->isVisible() && open->isEnabled() && !account->backend().isLoading());
        }();
        if (!open)
            return {};
        QTest::mouseClick(open, Qt::LeftButton);
        PlayerMemoryView* memory = nullptr;
        [&] {
            QTRY_VERIFY(account->playerMemorySheet() &&
                        (memory = account->playerMemorySheet()->findChild<PlayerMemoryView*>()) &&
                        memory->isVisible() && memory->isLoaded() && !memory->isBusy());
        }();
        if (!memory)
            return {};
        QPointer<PlayerMemoryView> held(memory);
        auto* field = memory->findChild<QPlainTextEdit*>(QStringLiteral("playerMemory.preferences"));
        Side side;
        side.window = memory;
        side.save = memory->findChild<QAbstractButton*>(QStringLiteral("playerMemory.save"));
        side.type = [field](const QString& text) { typeOver(field, text); };
        side.shown = [field = QPointer<QPlainTextEdit>(field)] { return field ? field->toPlainText() : QString(); };
        side.other = [held] { return held ? held->changedElsewhere()->other() : std::nullopt; };
        side.problem = [held] { return held ? held->problem().value_or(QString()) : QString(); };
        side.settled = [held] { return held && !held->isBusy() && !held->isDirty(); };
        return side;
    }
    if (editor == QStringLiteral("memory")) {
        editorsheets::OpenEditor open = editorsheets::openEditor(reader, editor);
        Side side = fromOpenEditor(open);
        auto* memory = qobject_cast<MemoryDocumentEditor*>(open.sheet);
        if (!memory)
            return side;
        QPointer<MemoryDocumentEditor> held(memory);
        auto* refresh = memory->findChild<QAbstractButton*>(QStringLiteral("memory.refresh"));
        auto* trouble = memory->findChild<QLabel*>(QStringLiteral("memory.error"));
        // The host refuses a save made against an older memory; the sheet
        // says so and offers to read it again, keeping the reader's text.
        side.other = [held, refresh, trouble]() -> std::optional<QString> {
            if (held && refresh->isVisible())
                return trouble->text();
            return std::nullopt;
        };
        side.problem = [held, trouble] { return held ? trouble->text() : QString(); };
        side.refusedSaves = 1;
        side.keepMine = [held, refresh] {
            QTest::mouseClick(refresh, Qt::LeftButton);
            QTRY_VERIFY(held && held->current().has_value());
        };
        return side;
    }
    Side side = fromOpenEditor(editorsheets::openEditor(reader, editor));
    if (editor == QStringLiteral("passage") || editor == QStringLiteral("notes"))
        side.problem = [sheet = QPointer<QDialog>(qobject_cast<QDialog*>(side.window.data())), editor]() {
            auto* line = sheet ? sheet->findChild<QLabel*>(editor == QStringLiteral("notes")
                                                               ? QStringLiteral("notes.save.error")
                                                               : QStringLiteral("passage.save.error"))
                               : nullptr;
            return line ? line->text() : QString();
        };
    return side;
}

// Waits for the copy of what was typed to reach the disk.
void writtenDown(apptesting::RunningApp& a, const QString& typed)
{
    a.clock.advance(RecoveryCopy::longestWaitMs + 1);
    QTRY_VERIFY(a.keptOnDisk(typed.toUtf8()));
}

} // namespace

class TestEditingRule : public QObject
{
    Q_OBJECT

private slots:
    void oneRuleForEveryEditor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("journey");
        const QStringList all{QStringLiteral("keepsake"), QStringLiteral("companion"), QStringLiteral("themes"),
                              QStringLiteral("passage"), QStringLiteral("notes"), QStringLiteral("cast"),
                              QStringLiteral("tabletop"), QStringLiteral("canonical"), QStringLiteral("memory"),
                              QStringLiteral("player memory")};
        // Both save: the other copy saves first and this one types after it
        // read the story again. The editors that follow a newer copy while
        // untouched (the notes, the tabletop's sheets, the memory) show the
        // other text then, so they, player memory, and a few besides are
        // tried as two windows edit at once: both typed, then both save.
        const QStringList following{QStringLiteral("notes"), QStringLiteral("tabletop"), QStringLiteral("memory"),
                                    QStringLiteral("player memory")};
        for (const QString& editor : all) {
            if (!following.contains(editor))
                QTest::addRow("%s: both save", qPrintable(editor)) << editor << QStringLiteral("both save");
            QTest::addRow("%s: the other untouched", qPrintable(editor)) << editor << QStringLiteral("untouched");
        }
        for (const QString& editor : following + QStringList{QStringLiteral("canonical"), QStringLiteral("passage")})
            QTest::addRow("%s: both typed, both save", qPrintable(editor)) << editor << QStringLiteral("both typed");
        for (const QString& editor : {QStringLiteral("keepsake"), QStringLiteral("companion"), QStringLiteral("themes"),
                                      QStringLiteral("tabletop"), QStringLiteral("canonical"), QStringLiteral("notes"),
                                      QStringLiteral("passage"), QStringLiteral("memory"),
                                      QStringLiteral("player memory")})
            QTest::addRow("%s: answer cut off", qPrintable(editor)) << editor << QStringLiteral("cut off");
        for (const QString& editor : {QStringLiteral("keepsake"), QStringLiteral("companion"), QStringLiteral("themes"),
                                      QStringLiteral("tabletop"), QStringLiteral("canonical")})
            QTest::addRow("%s: killed while typing", qPrintable(editor)) << editor << QStringLiteral("killed");
        QTest::addRow("keepsake: removed elsewhere") << QStringLiteral("keepsake") << QStringLiteral("removed");
        QTest::addRow("companion: removed elsewhere") << QStringLiteral("companion") << QStringLiteral("removed");
    }
    // Each editor, each case: what the host holds, what the reader sees, and
    // how many times the text went out.
    void oneRuleForEveryEditor()
    {
        QFETCH(QString, editor);
        QFETCH(QString, journey);
        apptesting::RunningApp a(editor == QStringLiteral("canonical") ? seedVisualBible : seedEditing);
        ReaderView* reader = a.openStory();
        const Route route = writeRoute(editor);
        const QString mine = QStringLiteral("Keeper of the late ferry");
        const QString theirs = QStringLiteral("Warden of the north light");

        if (journey == QStringLiteral("both save") || journey == QStringLiteral("untouched") ||
            journey == QStringLiteral("both typed")) {
            apptesting::OtherProfile b(a);
            ReaderView* other = b.openStory();
            Side mySide = openSide(editor, a.root(), reader, a.store());
            Side theirSide = openSide(editor, b.app->mainWindow()->findChild<RootView*>(), other, b.store());
            QVERIFY(mySide.save && theirSide.save);
            if (journey == QStringLiteral("untouched")) {
                mySide.type(mine);
                QTRY_VERIFY(mySide.save->isEnabled());
                QTest::mouseClick(mySide.save, Qt::LeftButton);
                QTRY_VERIFY(mySide.settled());
                QVERIFY(a.laterRequestAnswered());
                QCOMPARE(a.host->count(route.method, route.pattern), 1);
                QCOMPARE(QString::fromStdString(heldText(a, editor)), mine);
                return;
            }
            const bool typedFirst = journey == QStringLiteral("both typed");
            if (typedFirst)
                mySide.type(mine);
            theirSide.type(theirs);
            QTRY_VERIFY(theirSide.save->isEnabled());
            QTest::mouseClick(theirSide.save, Qt::LeftButton);
            QTRY_VERIFY(theirSide.settled());
            QCOMPARE(QString::fromStdString(heldText(a, editor)), theirs);
            // This copy reads the story again as it becomes active.
            testsupport::finish(a.store().refreshStory());

            if (!typedFirst)
                mySide.type(mine);
            QCOMPARE(mySide.shown(), mine);
            QTRY_VERIFY(mySide.save->isEnabled());
            QTest::mouseClick(mySide.save, Qt::LeftButton);
            // Nothing saved over the other text: it shows beside the reader's.
            QTRY_VERIFY(mySide.other().has_value());
            QVERIFY(a.laterRequestAnswered());
            QCOMPARE(a.host->count(route.method, route.pattern), 1 + mySide.refusedSaves);
            QCOMPARE(QString::fromStdString(heldText(a, editor)), theirs);
            QCOMPARE(mySide.shown(), mine);
            // Seen, the reader's own goes over it with the next Save.
            mySide.keepMine();
            QTRY_VERIFY(mySide.save->isEnabled());
            QTest::mouseClick(mySide.save, Qt::LeftButton);
            QTRY_COMPARE(a.host->count(route.method, route.pattern), 2 + mySide.refusedSaves);
            QTRY_COMPARE(QString::fromStdString(heldText(a, editor)), mine);
            QTRY_VERIFY(mySide.settled());
            return;
        }

        Side mySide = openSide(editor, a.root(), reader, a.store());
        QVERIFY(mySide.save);
        if (journey == QStringLiteral("removed")) {
            {
                auto guard = a.host->lock();
                Json& story = *hostStory(a);
                if (editor == QStringLiteral("keepsake"))
                    story["reader"]["keepsakes"] = Json::array();
                else
                    story["seed"]["companions"].erase(story["seed"]["companions"].begin());
                story["revision"] = story["revision"].get<int64_t>() + 1;
            }
            mySide.type(mine);
            QTRY_VERIFY(mySide.save->isEnabled());
            QTest::mouseClick(mySide.save, Qt::LeftButton);
            QTRY_VERIFY(mySide.problem().contains(QStringLiteral("removed elsewhere")));
            QVERIFY(a.laterRequestAnswered());
            QCOMPARE(a.host->count(route.method, route.pattern), 0);
            QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 0);
            QCOMPARE(mySide.shown(), mine);
            QVERIFY(!mySide.other());
            if (editor == QStringLiteral("companion")) {
                // Tobin, now first, was never this editor's.
                QCOMPARE(QString::fromStdString(heldText(a, editor)), QStringLiteral("Lamplighter"));
            }
            return;
        }
        if (journey == QStringLiteral("cut off")) {
            a.host->onArrival(route.method, route.pattern, [&a, editor, mine](const storyhost::Request&) {
                auto guard = a.host->lock();
                applyOnHost(a, editor, mine.toStdString());
            });
            a.host->script(route.method, route.pattern, storyhost::faults::dropConnection());
            mySide.type(mine);
            QTRY_VERIFY(mySide.save->isEnabled());
            QTest::mouseClick(mySide.save, Qt::LeftButton);
            QTRY_COMPARE(a.host->count(route.method, route.pattern), 1);
            // Read again, the host's copy is the reader's own: saved, once.
            QTRY_VERIFY(mySide.settled());
            a.host->clearArrivalChecks();
            QVERIFY(a.laterRequestAnswered());
            QCOMPARE(a.host->count(route.method, route.pattern), 1);
            QCOMPARE(QString::fromStdString(heldText(a, editor)), mine);
            return;
        }
        // Killed while typing: the text comes back in the same editor.
        mySide.type(mine);
        writtenDown(a, mine);
        a.killAndRelaunch();
        QTRY_VERIFY(a.app->store().connection().isReady());
        reader = a.openStory();
        Side again = openSide(editor, a.root(), reader, a.store());
        QVERIFY(again.save);
        QTRY_COMPARE(again.shown(), mine);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count(route.method, route.pattern), 0);
    }

    // Escape, Cancel and the close button in a saved item with unsaved text
    // ask the one discard question: an alert that takes the keyboard and is
    // heard; the text stays until the reader discards it.
    void escapeInASavedItemAsksBeforeDiscarding_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("the close button") << QStringLiteral("close");
    }
    void escapeInASavedItemAsksBeforeDiscarding()
    {
        QFETCH(QString, way);
        apptesting::RunningApp a(seedEditing);
        ReaderView* reader = a.openStory();
        Side side = openSide(QStringLiteral("keepsake"), a.root(), reader, a.store());
        auto* item = qobject_cast<NativeKeepsakeEditor*>(side.window.data());
        QVERIFY(item);
        RecordingAnnouncer heard;
        item->setAnnouncer(&heard);
        side.type(QStringLiteral("A silver key"));
        if (way == QStringLiteral("escape"))
            QTest::keyClick(item->titleField()->entry(), Qt::Key_Escape);
        else if (way == QStringLiteral("cancel"))
            QTest::mouseClick(item->cancelButton(), Qt::LeftButton);
        else
            item->close();
        QWidget* panel = item->discardPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(item->isVisible());
        QCOMPARE(item->focusWidget(), item->findChild<QWidget*>(QStringLiteral("keepsake.keepEditing")));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Discard your changes?"));
        QCOMPARE(heard.texts, QStringList{QStringLiteral("Discard your changes?")});
        QCOMPARE(side.shown(), QStringLiteral("A silver key"));

        // Escape again is the safe answer: editing goes on, nothing lost.
        QTest::keyClick(item->focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(item->isVisible());
        QCOMPARE(side.shown(), QStringLiteral("A silver key"));
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("PATCH", "/v1/stories/:id/keepsakes/:keepsakeId"), 0);
    }

    // A new saved item whose answer is cut off after the host made it: the
    // editor reads the story again and takes the item as the reader's own;
    // no second item is made.
    void aNewSavedItemCutOffIsMadeOnce()
    {
        apptesting::RunningApp a(seedEditing);
        a.openStory();
        a.root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
        QAbstractButton* newItem = nullptr;
        QTRY_VERIFY((newItem = a.root()->window()->findChild<QAbstractButton*>(QStringLiteral("keepsakes.new"))) &&
                    newItem->isVisible());
        QTest::mouseClick(newItem, Qt::LeftButton);
        NativeKeepsakeEditor* item = nullptr;
        QTRY_VERIFY([&] {
            for (auto* one : a.root()->window()->findChildren<NativeKeepsakeEditor*>())
                if (one->isVisible() && !one->draft().savedID)
                    item = one;
            return item != nullptr;
        }());
        QSignalSpy closed(item, &QDialog::finished);
        item->titleField()->setText(QStringLiteral("A lantern"));
        item->textField()->setText(QStringLiteral("It burned all night."));
        a.host->onArrival("POST", "/v1/stories/:id/keepsakes", [&a](const storyhost::Request& request) {
            auto guard = a.host->lock();
            Json& story = *hostStory(a);
            Json made = request.json();
            made["id"] = "k2";
            story["reader"]["keepsakes"].push_back(made);
            story["revision"] = story["revision"].get<int64_t>() + 1;
        });
        a.host->script("POST", "/v1/stories/:id/keepsakes", storyhost::faults::dropConnection());
        QTRY_VERIFY(item->saveButton()->isEnabled());
        QTest::mouseClick(item->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(closed.size(), 1);
        a.host->clearArrivalChecks();
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 1);
        auto guard = a.host->lock();
        QCOMPARE(int(hostStory(a)->at("reader").at("keepsakes").size()), 2);
    }

    // A companion's recovery copy is its own: one left on Mara never comes
    // back in Tobin's editor, whatever their places.
    void aCompanionsCopyStaysWithThatCompanion()
    {
        apptesting::RunningApp a(seedEditing);
        ReaderView* reader = a.openStory();
        Side mara = openSide(QStringLiteral("companion"), a.root(), reader, a.store());
        QVERIFY(mara.save);
        mara.type(QStringLiteral("Keeper of the late ferry"));
        writtenDown(a, QStringLiteral("Keeper of the late ferry"));
        a.killAndRelaunch();
        QTRY_VERIFY(a.app->store().connection().isReady());
        {
            auto guard = a.host->lock();
            Json& story = *hostStory(a);
            story["seed"]["companions"].erase(story["seed"]["companions"].begin());
            story["revision"] = story["revision"].get<int64_t>() + 1;
        }
        reader = a.openStory();
        Side tobin = openSide(QStringLiteral("companion"), a.root(), reader, a.store());
        QVERIFY(tobin.save);
        QCOMPARE(tobin.shown(), QStringLiteral("Lamplighter"));
    }
};

QTEST_MAIN(TestEditingRule)
#include "tst_editingrule.moc"
