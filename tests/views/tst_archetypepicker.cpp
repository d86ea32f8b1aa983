/*
 * Tests the voice picker at three levels: the whole ArchetypePickerView on a character of its own,
 * a single ArchetypeRow, and the sheet in which the studio presents the picker. A choice travels
 * from a row's button to the character's list of ids, and the headline, chips and row marks are
 * then read back to see that they agree with it. The library must be filled from its folder before
 * a picker or row is built. Motion is reduced around each test, so panels open at once unless a
 * test turns motion back on.
 */
#include "archetypetesting.h"
#include "emptystate.h"
#include "studiotesting.h"

#include "drafting/characterdraft.h"
#include "emberbutton.h"
#include "disclosure.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "motionpreference.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "studio/archetypepickerview.h"
#include "studio/archetyperow.h"
#include "theme.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace archetypetesting;

namespace {

const QString herald = QStringLiteral("epic-herald");
const QString heir = QStringLiteral("gothic-heir");
const QString keeper = QStringLiteral("gothic-keeper");
// Its shown name is Consulting Wit, so the id shares no word with it. The search for "ledger"
// relies on that to prove that ids are searched as well.
const QString wit = QStringLiteral("x-ledger");

// A picker for a character of its own, shown offscreen.
struct Picker {
    // The order of the fields matters: the folder fills the library before the view is built, and
    // the view, declared last, is destroyed before the library and character it uses.
    BundledLibrary library;
    LibraryFolder folder;
    StoryDraft::Character character = std::make_shared<CharacterDraft>();
    int dismissed = 0;
    std::unique_ptr<ArchetypePickerView> view;

    // The ids are set before the view exists, so the picker opens on a character that already has
    // them. The list may hold unknown ids or more than two. The callback keeps a pointer to this
    // object, so a Picker must stay where it was built.
    explicit Picker(QList<QString> ids = {}, const QList<Entry>& entries = standardEntries())
        : folder(library, entries)
    {
        character->setArchetypeIDs(ids);
        view = std::make_unique<ArchetypePickerView>(library, character, [this] { ++dismissed; });
        view->resize(560, 560);
        view->show();
    }
    // Stops the whole run if the row is not listed, which saves a null check at every use. A test
    // that expects a row to be hidden must ask view->row() instead, which gives null.
    ArchetypeRow* row(const QString& id) const
    {
        ArchetypeRow* found = view->row(id);
        if (!found)
            qFatal("No row %s", qPrintable(id));
        return found;
    }
    // Presses the row's real button, so it toggles: on a row already chosen it removes the choice.
    void choose(const QString& id) { row(id)->choiceButton()->click(); }
    void details(const QString& id) { row(id)->detailsButton()->click(); }
    QStringList chipNames() const
    {
        QStringList names;
        for (QAbstractButton* chip : view->chips())
            names.append(chip->accessibleName());
        return names;
    }
    QStringList rowIDs() const
    {
        QStringList ids;
        for (ArchetypeRow* row : view->rows())
            ids.append(row->archetype().id);
        return ids;
    }
    // Clears the field before typing, so a second call replaces the query and does not extend it.
    // An empty text types nothing and so just ends the search.
    void type(const QString& text)
    {
        view->search()->entry()->clear();
        QTest::keyClicks(view->search()->entry(), text);
    }
};

// The texts of the details panel, in order.
QStringList detailTexts(const ArchetypeRow* row)
{
    QStringList texts;
    // A closed row has no panel at all, which gives the same empty list as an open panel with
    // nothing in it. Callers check details() first where the difference matters.
    if (!row->details())
        return texts;
    // findChildren walks the tree depth first in child order, so the order of the texts depends on
    // the order in which the panel adds its parts. Headings are put in brackets, as in [Drawn
    // from], to tell them from ordinary labels.
    for (QWidget* part : row->details()->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(part))
            texts.append(label->text());
        else if (auto* heading = qobject_cast<SectionLabel*>(part))
            texts.append(QStringLiteral("[") + heading->accessibleName() + u']');
    }
    return texts;
}

} // namespace

// The voice archetype picker and its rows, and the studio's sheet that holds it.
class TestArchetypePicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }
    // Runs before each test and each data row. With motion reduced a panel is fully open, or gone,
    // when the click returns, so tests can check it without waiting.
    void init() { MotionPreference::setReduceMotion(true); }
    // Runs after a failed test too, so a changed motion setting does not leak out of the test that
    // made it.
    void cleanup() { MotionPreference::setReduceMotion(false); }

    // ---- Header ----

    void headlineCountsOnlyKnownIds_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("nothing") << QStringList{} << "0 of 2 chosen" << QStringList{};
        QTest::newRow("unknown only") << QStringList{"gone"} << "0 of 2 chosen" << QStringList{};
        QTest::newRow("known and unknown")
            << QStringList{"gone", heir} << "1 of 2 chosen" << QStringList{"Remove Pale Heir"};
        // The ids are given with the wit first, and the chips must follow the order of the ids.
        QTest::newRow("two") << QStringList{wit, herald} << "2 of 2 chosen"
                             << QStringList{"Remove Consulting Wit", "Remove Herald"};
        // The count is not capped at the limit: a character that starts with three known ids reads
        // "3 of 2 chosen" until something changes.
        QTest::newRow("a seed's three") << QStringList{herald, heir, keeper} << "3 of 2 chosen"
                                        << QStringList{"Remove Herald", "Remove Pale Heir", "Remove Crypt Keeper"};
    }
    void headlineCountsOnlyKnownIds()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, headline);
        QFETCH(QStringList, chips);
        Picker p(ids);
        QCOMPARE(p.view->headline(), headline);
        QCOMPARE(p.view->headlineLabel()->accessibleName(), headline);
        QCOMPARE(p.chipNames(), chips);
        // No chip row at all with nothing known.
        QCOMPARE(!p.view->chips().isEmpty() && p.view->chips().first()->parentWidget()->isVisible(),
                 !chips.isEmpty());
        QCOMPARE(p.view->search()->entry()->accessibleName(), QStringLiteral("Search voices"));
        QVERIFY(p.view->search()->isPromptShown());
        // Row marks are compared with the raw ids, so an id such as "gone" simply matches no row.
        for (ArchetypeRow* row : p.view->rows())
            QCOMPARE(row->isOn(), ids.contains(row->archetype().id));
    }

    void choosingKeepsTheLastTwoInOrder()
    {
        // After herald and heir the list is full. Adding wit drops the oldest, so herald, heir,
        // wit becomes heir, wit.
        Picker p;
        p.choose(herald);
        QCOMPARE(p.view->headline(), QStringLiteral("1 of 2 chosen"));
        p.choose(heir);
        p.choose(wit);
        // The first choice went; the other two stay in the order chosen.
        QCOMPARE(p.character->archetypeIDs(), (QList<QString>{heir, wit}));
        QCOMPARE(p.chipNames(), (QStringList{"Remove Pale Heir", "Remove Consulting Wit"}));
        QCOMPARE(p.view->headline(), QStringLiteral("2 of 2 chosen"));
        // The dropped row must change in all its places: its own state, its button's checked state
        // and its mark symbol.
        QVERIFY(!p.row(herald)->isOn());
        QVERIFY(!p.row(herald)->choiceButton()->isChecked());
        QCOMPARE(p.row(herald)->markSymbol(), QStringLiteral("circle"));
        QVERIFY(p.row(wit)->choiceButton()->isChecked());
        QCOMPARE(p.row(wit)->markSymbol(), QStringLiteral("checkmark.circle.fill"));
    }

    void chipsAndChosenRowsRemoveOnlyThemselves_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("byChip");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("chip of the first") << QStringList{herald, heir} << true << herald << QStringList{heir};
        QTest::newRow("chip of the last") << QStringList{herald, heir} << true << heir << QStringList{herald};
        QTest::newRow("row of the first") << QStringList{herald, heir} << false << herald << QStringList{heir};
        QTest::newRow("chip of a seed's middle")
            << QStringList{herald, heir, keeper} << true << heir << QStringList{herald, keeper};
        // The unknown id has no chip to press, yet it has to survive when the chip beside it is
        // removed.
        QTest::newRow("an unknown id stays") << QStringList{"gone", wit} << true << wit << QStringList{"gone"};
    }
    void chipsAndChosenRowsRemoveOnlyThemselves()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, byChip);
        QFETCH(QString, removed);
        QFETCH(QStringList, left);
        Picker p(ids);
        if (byChip) {
            // A chip is recognised by its accessible name, so the id is first turned into the
            // library's name: gothic-heir gives "Remove Pale Heir".
            const QString name = p.library.archetype(removed)->name;
            QAbstractButton* chip = nullptr;
            for (QAbstractButton* c : p.view->chips()) {
                if (c->accessibleName() == QStringLiteral("Remove ") + name)
                    chip = c;
            }
            QVERIFY(chip);
            chip->click();
        } else {
            p.choose(removed);
        }
        QCOMPARE(p.character->archetypeIDs(), left);
        QVERIFY(!p.row(removed)->isOn());
        // Compared with the known names and not with the length of the list: when "gone" is all
        // that is left, the character still has one id but there are no chips.
        QCOMPARE(p.view->chips().size(), p.library.names(left).size());
    }

    void unknownIdsCountAgainstTheLimit()
    {
        // The hidden id takes up a place. After herald the list is gone, herald, which reads as 1
        // of 2; after heir the last two are kept, so "gone" is pushed out and the headline reaches
        // 2.
        Picker p({QStringLiteral("gone")});
        QCOMPARE(p.view->headline(), QStringLiteral("0 of 2 chosen"));
        p.choose(herald);
        QCOMPARE(p.view->headline(), QStringLiteral("1 of 2 chosen"));
        p.choose(heir);
        QCOMPARE(p.character->archetypeIDs(), (QList<QString>{herald, heir}));
        QCOMPARE(p.view->headline(), QStringLiteral("2 of 2 chosen"));
    }

    void aSeedOfThreeKeepsTheLastTwoOnAChoice()
    {
        Picker p({herald, heir, keeper});
        // The limit is applied to the list after the new id is added: herald, heir, keeper, wit is
        // cut to keeper, wit. One choice therefore removes two earlier ones.
        p.choose(wit);
        QCOMPARE(p.character->archetypeIDs(), (QList<QString>{keeper, wit}));
        QCOMPARE(p.view->headline(), QStringLiteral("2 of 2 chosen"));
    }

    void followsChangesMadeElsewhere()
    {
        Picker p;
        // Sets the ids on the character directly, past the picker's own buttons. The view has to
        // have caught up by the time the call returns, since no events are processed before the
        // checks.
        p.character->setArchetypeIDs({wit});
        QCOMPARE(p.view->headline(), QStringLiteral("1 of 2 chosen"));
        QVERIFY(p.row(wit)->isOn());
        QCOMPARE(p.chipNames(), QStringList{"Remove Consulting Wit"});
    }

    // ---- The list ----

    void searchAndGroups_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{herald, heir, keeper, wit, QStringLiteral("quiet-one"), QStringLiteral("blank")};
        // The titles follow the order of the rows. A blank tradition is shown as "Other", and that
        // group keeps its place before Fable instead of being sorted or moved to the end.
        const QStringList allGroups{"Epic", "Gothic", "Detective", "Other", "Fable"};
        QTest::newRow("nothing typed") << "" << allGroups << all;
        QTest::newRow("spaces only") << "   " << allGroups << all;
        QTest::newRow("by name, any case") << "HERALD" << QStringList{"Epic"} << QStringList{herald};
        // The word is matched against the tradition too, so one query can bring back a whole
        // group: both Gothic rows, though neither shown name, Pale Heir or Crypt Keeper, contains
        // it.
        QTest::newRow("by tradition") << "gothic" << QStringList{"Gothic"} << QStringList{heir, keeper};
        QTest::newRow("trimmed") << "  keeper " << QStringList{"Gothic"} << QStringList{keeper};
        QTest::newRow("by id alone") << "ledger" << QStringList{"Detective"} << QStringList{wit};
        QTest::newRow("blank tradition") << "quiet" << QStringList{"Other"} << QStringList{"quiet-one"};
    }
    void searchAndGroups()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, rows);
        Picker p;
        p.type(query);
        QCOMPARE(p.view->groupTitles(), groups);
        QCOMPARE(p.rowIDs(), rows);
        QVERIFY(!p.view->emptyState());
    }

    void emptyStatesReadAsOne_data()
    {
        QTest::addColumn<bool>("emptyLibrary");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("read");
        QTest::newRow("no library") << true << ""
                                    << "No voice library in this build. Write the character yourself.";
        QTest::newRow("no library, searching") << true << "epic"
                                               << "No voice library in this build. Write the character yourself.";
        // The message quotes the trimmed query, so the spaces typed around zzz do not appear in
        // it.
        QTest::newRow("no match") << false << "  zzz  "
                                  << "No voice matches “zzz”. Try a tradition — Gothic, Epic, Detective.";
    }
    void emptyStatesReadAsOne()
    {
        QFETCH(bool, emptyLibrary);
        QFETCH(QString, query);
        QFETCH(QString, read);
        // The character has herald in both cases. Against an empty library that id is unknown,
        // which is why the headline checked at the end reads 0 of 2. An empty library also keeps
        // its own message whatever is typed.
        Picker p({herald}, emptyLibrary ? QList<Entry>{} : standardEntries());
        p.type(query);
        // The cast gives null both when there is no empty state and when the widget is of another
        // type, so one check covers both.
        auto* empty = qobject_cast<EmptyState*>(p.view->emptyState());
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->accessibleName(), read);
        // One element: nothing inside it is read on its own.
        QVERIFY(empty->findChildren<QWidget*>().isEmpty());
        QVERIFY(p.view->rows().isEmpty());
        QVERIFY(p.view->groupTitles().isEmpty());
        // The header stays.
        QVERIFY(p.view->search()->isVisible());
        if (emptyLibrary)
            QCOMPARE(p.view->headline(), QStringLiteral("0 of 2 chosen"));
    }

    void oneDetailsPanelAtATime()
    {
        Picker p;
        QVERIFY(!p.view->previewing());
        p.details(herald);
        QCOMPARE(p.view->previewing(), herald);
        QVERIFY(p.row(herald)->details() && p.row(herald)->details()->isVisible());
        // Opening a second row has to close the first completely: its flag is cleared and its
        // panel no longer exists, not just hidden.
        p.details(heir);
        QCOMPARE(p.view->previewing(), heir);
        QVERIFY(!p.row(herald)->isPreviewing());
        QVERIFY(!p.row(herald)->details());
        QVERIFY(p.row(heir)->details()->isVisible());
        // Counts over all the rows, so that a third row left open by mistake would be noticed.
        int open = 0;
        for (ArchetypeRow* row : p.view->rows())
            open += row->isPreviewing() ? 1 : 0;
        QCOMPARE(open, 1);
        // The open row's button closes it.
        p.details(heir);
        QVERIFY(!p.view->previewing());
        QVERIFY(!p.row(heir)->details());
        // Choosing does not touch the details.
        p.details(wit);
        p.choose(herald);
        QCOMPARE(p.view->previewing(), wit);
    }

    void detailsStayOpenThroughASearchThatHidesThem()
    {
        Picker p;
        p.details(heir);
        p.type(QStringLiteral("epic"));
        // Asks the view directly because the row is expected to be missing, and the helper would
        // abort here. The view remembers the open id apart from its rows, so it can open the panel
        // again when the row returns.
        QVERIFY(!p.view->row(heir));
        QCOMPARE(p.view->previewing(), heir);
        p.type(QString());
        QVERIFY(p.row(heir)->isPreviewing());
        QVERIFY(p.row(heir)->details()->isVisible());
    }

    void detailsEaseOpenWithMotionButTheStateIsThereAtOnce()
    {
        // Undoes what init() set, and does so before the first press so that the panel really
        // eases.
        MotionPreference::setReduceMotion(false);
        Picker p;
        // Gives the shown window one pass of the event loop before the first press.
        QTest::qWait(0);
        p.details(herald);
        // The state and the button's names change with the press, whatever the easing shows.
        QVERIFY(p.row(herald)->isPreviewing());
        QCOMPARE(p.row(herald)->detailsButton()->symbol(), QStringLiteral("chevron.up"));
        QVERIFY(p.row(herald)->details());
        QVERIFY(p.row(herald)->isAnimating());
        // Herald may still be easing when heir opens. The checks are therefore on its state and
        // button name, and not on whether its panel has gone.
        p.details(heir);
        QVERIFY(!p.row(herald)->isPreviewing());
        QCOMPARE(p.row(herald)->detailsButton()->accessibleName(), QStringLiteral("Hear Herald"));
        QVERIFY(p.row(heir)->isPreviewing());
        // Without motion nothing eases.
        MotionPreference::setReduceMotion(true);
        p.details(wit);
        QVERIFY(!p.row(wit)->isAnimating());
        QVERIFY(p.row(wit)->details()->isVisible());
    }

    void pinnedHeadingFollowsTheScroll()
    {
        Picker p;
        // Made small on purpose: with the heir row open, the content must be taller than the
        // viewport, or there would be nothing to scroll.
        p.view->resize(400, 330);
        p.details(heir);  // a tall row, so that the list scrolls
        // The layout and the scroll bar's range are settled by events, so the range is read after
        // one pass of the loop.
        QTest::qWait(0);
        QScrollBar* bar = p.view->scroll()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // At the very top the first heading is in its natural place, so nothing needs pinning and
        // the title is empty.
        QCOMPARE(p.view->pinnedTitle(), std::nullopt);
        // Scrolled into the Gothic rows: their heading holds the top.
        const QWidget* content = p.view->scroll()->widget();
        // Measured in the coordinates of the scrolled content, which are also the units of the
        // scroll bar. Ten pixels past this the top edge lies inside the heir row, so the Gothic
        // heading above it has scrolled away; qMin covers a range that ends sooner.
        const int heirTop = p.row(heir)->mapTo(content, QPoint(0, 0)).y();
        bar->setValue(qMin(heirTop + 10, bar->maximum()));
        QCOMPARE(p.view->pinnedTitle(), QStringLiteral("Gothic"));
        bar->setValue(0);
        QCOMPARE(p.view->pinnedTitle(), std::nullopt);
    }

    void doneOnlyDismisses()
    {
        Picker p({herald});
        QCOMPARE(p.view->doneButton()->text(), QStringLiteral("Done"));
        p.view->doneButton()->click();
        // Done calls the callback given to the constructor, once. Choices are stored when they are
        // made, so nothing is left to commit and the ids stay as they were.
        QCOMPARE(p.dismissed, 1);
        QCOMPARE(p.character->archetypeIDs(), QList<QString>{herald});
        QCOMPARE(p.view->windowTitle(), QStringLiteral("Voice"));
    }

    // ---- The row ----

    void rowNamesAndMarksPerState_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("previewing");
        QTest::newRow("plain") << false << false;
        QTest::newRow("chosen") << true << false;
        QTest::newRow("open") << false << true;
        QTest::newRow("chosen and open") << true << true;
    }
    void rowNamesAndMarksPerState()
    {
        QFETCH(bool, on);
        QFETCH(bool, previewing);
        BundledLibrary library;
        // Has to come before the row, because it fills the library and library.archetype(heir) is
        // dereferenced while the row is being built.
        LibraryFolder folder(library);
        int toggles = 0, previews = 0;
        ArchetypeRow row({.archetype = *library.archetype(heir),
                          .isOn = on,
                          .isPreviewing = previewing,
                          .onToggle = [&] { ++toggles; },
                          .onPreview = [&] { ++previews; }});
        row.show();
        QCOMPARE(row.choiceButton()->accessibleName(), QStringLiteral("Pale Heir. Gothic novel."));
        QCOMPARE(row.choiceButton()->isChecked(), on);
        QCOMPARE(row.markSymbol(), on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        QCOMPARE(row.choiceButton()->nameLabel()->font().weight(), on ? QFont::DemiBold : QFont::Normal);
        // The lit colour is read from the current theme palette, so the check holds whichever
        // palette initTestCase sets.
        QCOMPARE(row.choiceButton()->nameLabel()->color(), on ? Theme::instance().palette().lit : Ink::prose);
        QCOMPARE(row.detailsButton()->symbol(), previewing ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        // The symbol and the name both describe what a press would do next, so an open row says
        // "Hide" and a closed one "Hear".
        QCOMPARE(row.detailsButton()->accessibleName(),
                 previewing ? QStringLiteral("Hide Pale Heir details") : QStringLiteral("Hear Pale Heir"));
        QCOMPARE(row.details() != nullptr, previewing);
        // Presses only report; the state follows the caller.
        row.choiceButton()->click();
        row.detailsButton()->click();
        QCOMPARE(toggles, 1);
        QCOMPARE(previews, 1);
        QCOMPARE(row.choiceButton()->isChecked(), on);
        QCOMPARE(row.isPreviewing(), previewing);
    }

    void detailLinesOnlyWhenNotEmpty_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("texts");
        // Shows the order of the panel: spoken lines first, then pairs of caption and value.
        // Herald has no diction and no sources here, so neither those captions nor the heading may
        // appear.
        QTest::newRow("two lines, cadence, fight") << herald
                                                   << QStringList{"“Sit, stranger.”", "“The sea remembers.”",
                                                                  "Cadence", "long rolling sentences", "In a fight",
                                                                  "states a challenge openly"};
        QTest::newRow("everything") << heir
                                    << QStringList{"“The house listens.”", "Cadence", "slow", "Diction", "ornate",
                                                   "In a fight", "withdraws", "[Drawn from]", "Walpole",
                                                   "Radcliffe"};
        // With no details to show, the panel still opens and is visible; it merely holds no texts.
        QTest::newRow("nothing") << QStringLiteral("blank") << QStringList{};
    }
    void detailLinesOnlyWhenNotEmpty()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, texts);
        BundledLibrary library;
        LibraryFolder folder(library);
        ArchetypeRow row({.archetype = *library.archetype(id), .isPreviewing = true});
        row.resize(420, 400);
        row.show();
        QVERIFY(row.details()->isVisible());
        QCOMPARE(detailTexts(&row), texts);
    }

    void aLongTraitWrapsBesideItsColumn()
    {
        BundledLibrary library;
        // Only the cadence is filled in, so the panel holds exactly one caption and one value. The
        // value is ten characters repeated twenty times, 200 in all, far too long for one line in
        // a row 320 wide.
        LibraryFolder folder(library, {{.id = QStringLiteral("long"),
                                        .name = QStringLiteral("Long"),
                                        .tradition = QStringLiteral("Epic"),
                                        .cadence = QString(QStringLiteral("on and on ")).repeated(20)}});
        ArchetypeRow row({.archetype = *library.archetype(QStringLiteral("long")), .isPreviewing = true});
        row.resize(320, 400);
        row.show();
        QTest::qWait(0);
        const QList<QLabel*> labels = row.details()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        // The caption column has a fixed width of 72. The value must start to the right of it and
        // be taller than two captions, which shows that it wraps inside its own column and not
        // under the caption.
        QCOMPARE(labels[0]->width(), 72);
        QVERIFY(labels[1]->x() >= labels[0]->x() + 72);
        QVERIFY(labels[1]->height() > 2 * labels[0]->height());
    }

    // ---- In the studio ----

    void theStudioPresentsThePickerForTheCharacterGiven_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::newRow("the reader's character") << false;
        QTest::newRow("a companion") << true;
    }
    void theStudioPresentsThePickerForTheCharacterGiven()
    {
        QFETCH(bool, companion);
        studiotesting::Studio s;
        LibraryFolder folder(s.content);
        s.open();
        // Added in both cases, so that there is always a second character whose choices could be
        // changed by mistake.
        s.draft().addCompanion();
        // This is the protagonist in both cases. When a companion is picked, the second request
        // below is therefore for someone else, and the sheet must still not be replaced.
        const StoryDraft::Character other = s.draft().protagonist();
        const StoryDraft::Character character =
            companion ? s.draft().companions().first() : s.draft().protagonist();

        s.view->pickVoice(character);
        QDialog* sheet = s.view->voiceSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Voice"));
        QCOMPARE(sheet->minimumSize(), QSize(380, 320));
        auto* picker = sheet->findChild<ArchetypePickerView*>();
        QVERIFY(picker);
        // Compares shared pointers, so the picker has to edit the very character it was given and
        // not a copy with the same contents.
        QCOMPARE(picker->character(), character);
        // A second request while the sheet shows opens nothing more.
        s.view->pickVoice(other);
        QCOMPARE(s.view->voiceSheet(), sheet);

        picker->row(heir)->choiceButton()->click();
        QCOMPARE(character->archetypeIDs(), QList<QString>{heir});
        if (companion)
            QVERIFY(s.draft().protagonist()->archetypeIDs().isEmpty());
        picker->doneButton()->click();
        // The sheet goes away through the event loop and not within the click, so the check is
        // repeated until voiceSheet() is null.
        QTRY_VERIFY(!s.view->voiceSheet());
        QCOMPARE(character->archetypeIDs(), QList<QString>{heir});
    }

    void eachChoiceReachesTheCopyAtOnce()
    {
        studiotesting::Studio s;
        LibraryFolder folder(s.content);
        s.open();
        s.view->pickVoice(s.draft().protagonist());
        auto* picker = s.view->voiceSheet()->findChild<ArchetypePickerView*>();
        // Reads the saved copy afresh at each call, so that every comparison sees what has been
        // written by then.
        const auto saved = [&s] {
            return s.copy().value("protagonist").toObject().value("archetypes").toArray();
        };
        picker->row(herald)->choiceButton()->click();
        // Compared right after the click, with no waiting: a save put off to a timer would fail
        // here.
        QCOMPARE(saved(), (QJsonArray{herald}));
        picker->row(wit)->choiceButton()->click();
        QCOMPARE(s.draft().protagonist()->archetypeIDs(), (QList<QString>{herald, wit}));
        QCOMPARE(saved(), (QJsonArray{herald, wit}));
        // Closing changes nothing more.
        const QByteArray before = s.copyBytes();
        s.view->voiceSheet()->close();
        QTRY_VERIFY(!s.view->voiceSheet());
        QCOMPARE(s.copyBytes(), before);
    }

    void eachPresentationStartsFresh()
    {
        studiotesting::Studio s;
        LibraryFolder folder(s.content);
        s.open();
        s.view->pickVoice(s.draft().protagonist());
        auto* picker = s.view->voiceSheet()->findChild<ArchetypePickerView*>();
        QTest::keyClicks(picker->search()->entry(), QStringLiteral("gothic"));
        picker->row(heir)->detailsButton()->click();
        s.view->voiceSheet()->reject();  // Escape
        QTRY_VERIFY(!s.view->voiceSheet());

        s.view->pickVoice(s.draft().protagonist());
        QVERIFY(s.view->voiceSheet());
        // The earlier pointer belongs to the closed sheet and must not be used again, so the
        // picker is looked up in the new one.
        picker = s.view->voiceSheet()->findChild<ArchetypePickerView*>();
        QCOMPARE(picker->search()->text(), QString());
        QVERIFY(!picker->previewing());
        // Six is the full list. Had the query "gothic" been carried over, two rows would remain.
        QCOMPARE(picker->rows().size(), 6);
    }
};

QTEST_MAIN(TestArchetypePicker)
#include "tst_archetypepicker.moc"
