/*
 * Drives the studio's premise, You and write-for-me controls against a scripted host, and checks
 * the result where it shows: in the widgets, the draft, the recovery copy on disk and, for fills,
 * the body of the request sent. Tests that need a studio build their own, so no draft state passes
 * between them; the theme alone is set for the whole run. The usual order is to lay down a
 * recovery copy, the paste items or both, call open(), press a control and then compare. Fill
 * tests that look at the busy state hold the generate route before the press, look while the
 * request waits, and then release it.
 */
#include "studiotesting.h"

#include "bipolarslider.h"
#include "disclosure.h"
#include "studio/premiseblock.h"
#include "studio/writeformeblock.h"
#include "studio/youblock.h"
#include "studio/youpickers.h"
#include "theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace studiotesting;
using HostAPI::DraftField;
using storyhost::Json;
using storyhost::Response;

namespace {
// Whether an edit reached the recovery copy: a typed title rides along with
// the next save, so it is in the file exactly when the edit saved.
bool typedTitleSaved(Studio& s) { return s.copy().value("title").toString() == QStringLiteral("typed marker"); }

// A missing "fields" key and an empty array both come back as an empty list, because toArray()
// yields an empty array for anything that is not one. A caller comparing with an empty list
// therefore accepts either form of the request.
QStringList fieldsOf(const QJsonObject& body)
{
    QStringList list;
    for (const QJsonValue& v : body.value("fields").toArray())
        list.append(v.toString());
    return list;
}
} // namespace

// The premise, You and write-for-me blocks of the studio.
class TestStudioBlocks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test. Theme is a single shared instance, so the
    // dark setting and the palette hold for every studio built afterwards.
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // ---- Which edits save ----

    void editsSaveExactlyWhenTheyShould_data()
    {
        // The control column holds an object name to click, except for "saveIdea" and "slider",
        // which the test maps to widgets it reaches through their blocks.
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("saves");
        QTest::newRow("premise lock") << "create.premise.lock" << true;
        QTest::newRow("name lock") << "create.protagonist.name.lock" << true;
        // Every choice saves at once, so a crash loses none.
        QTest::newRow("pronoun chip") << "create.pronouns.she/her" << true;
        QTest::newRow("point of view") << "create.perspective.first" << true;
        // Pressing a choice that is already on changes nothing in the draft, yet it still writes
        // the copy. The romance row further down expects the same.
        QTest::newRow("point of view already on") << "create.perspective.second" << true;
        QTest::newRow("paste") << "create.pasteNotes" << true;
        // The one row that must not save: keeping an idea puts it in the personal sparks and
        // leaves the draft as it was.
        QTest::newRow("save idea") << "saveIdea" << false;
        QTest::newRow("genre") << "create.genre.Noir" << true;
        QTest::newRow("romance") << "create.romance.central" << true;
        QTest::newRow("romance already on") << "create.romance.none" << true;
        QTest::newRow("release all") << "create.releaseAll" << true;
        QTest::newRow("slider") << "slider" << true;
    }

    void editsSaveExactlyWhenTheyShould()
    {
        QFETCH(QString, control);
        QFETCH(bool, saves);
        Studio s;
        // The copy gives the rows something to act on: a premise, without which the save button is
        // disabled, and a held title, without which the release row is hidden.
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("A premise"));
        copy.locked = {QStringLiteral("title")};
        s.saveCopy(copy);
        s.pasted = {QStringLiteral("Pasted notes")};
        s.open();
        s.draft().setTitle(QStringLiteral("typed marker"));
        // Setting the title must not write the copy by itself. Without this check the marker could
        // already be on disk, and every row that expects a save would pass whatever its control
        // did.
        QVERIFY(!typedTitleSaved(s));
        if (control == "saveIdea")
            s.view->premiseBlock()->saveButton()->click();
        else if (control == "slider")
            s.view->writeForMe()->sliders().front()->slider()->setValue(4);
        else
            s.click(control);
        // Compared at once rather than with QTRY_COMPARE. A save that comes later, after a pause,
        // would also carry the marker and hide the difference between the rows.
        QCOMPARE(typedTitleSaved(s), saves);
    }

    // ---- Premise ----

    void pasteTakesTheFirstItemTrimmed_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("premise");
        QTest::addColumn<QString>("notice");
        // Only the outer whitespace goes: the spaces and line breaks around "Into the marsh." are
        // dropped, while the text itself is kept.
        QTest::newRow("padded") << QStringList{"  \n Into the marsh.\n\n "} << "Into the marsh."
                                << "Pasted into your story idea.";
        QTest::newRow("first item only") << QStringList{"First", "Second"} << "First" << "Pasted into your story idea.";
        // A blank first item counts as nothing to paste. The search does not move on to "Later
        // text", and the premise keeps its old value.
        QTest::newRow("blank first") << QStringList{"  ", "Later text"} << "Before" << "Copy your story notes first.";
        QTest::newRow("nothing") << QStringList{} << "Before" << "Copy your story notes first.";
    }

    void pasteTakesTheFirstItemTrimmed()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, premise);
        QFETCH(QString, notice);
        Studio s;
        // "Before" is what the two failing rows must leave standing. The held premise shows that a
        // hold keeps off the host's writing but not the reader's own paste.
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("Before"));
        copy.locked = {QStringLiteral("premise")};
        s.saveCopy(copy);
        s.pasted = items;
        s.open();
        PremiseBlock* block = s.view->premiseBlock();
        QCOMPARE(block->pasteButton()->text(), QStringLiteral("Paste"));
        // The accessible name depends on whether there is a premise to lose: "Replace" here, "Use
        // pasted story notes" when the premise is empty, as savingAnIdea checks.
        QCOMPARE(block->pasteButton()->accessibleName(), QStringLiteral("Replace the premise with pasted story notes"));
        // Opening the studio must not look at the paste source; the single read happens on the
        // press.
        QCOMPARE(s.pasteReads, 0);
        block->pasteButton()->click();
        QCOMPARE(s.pasteReads, 1);
        QCOMPARE(s.draft().premise(), premise);
        QCOMPARE(block->pasteNotice(), notice);
        QVERIFY(s.draft().locked().count(DraftField::premise));  // a held premise stays held
        // The notice stays while the reader types.
        QTest::keyClicks(block->focusTarget(), QStringLiteral("x"));
        QCOMPARE(block->pasteNotice(), notice);
    }

    void savingAnIdea()
    {
        Studio s;
        s.open();
        PremiseBlock* block = s.view->premiseBlock();
        EmberButton* save = block->saveButton();
        QCOMPARE(save->text(), QStringLiteral("Save this idea"));
        QVERIFY(!save->isEnabled());
        QCOMPARE(block->pasteButton()->accessibleName(), QStringLiteral("Use pasted story notes as the premise"));
        QVERIFY(block->field()->isPromptShown());

        s.draft().setPremise(QStringLiteral("  A fox learns to read.  "));
        QVERIFY(save->isEnabled());
        save->click();
        // The idea is stored trimmed, and the button counts the padded premise as that same saved
        // idea.
        QCOMPARE(s.sparks->personal().front().premise, QStringLiteral("A fox learns to read."));
        QCOMPARE(save->text(), QStringLiteral("Saved"));
        QCOMPARE(save->accessibleName(), QStringLiteral("Idea saved"));
        QVERIFY(!save->isEnabled());
        // One letter more, or another letter case, is another idea.
        s.draft().setPremise(QStringLiteral("A FOX learns to read."));
        QVERIFY(save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Save this idea"));
    }

    void premiseWriteAsksForThePremiseAloneAndOnlyItShowsBusy()
    {
        Studio s;
        s.open();
        // The hold has to be in place before the click, or the answer could arrive before the busy
        // state is looked at.
        auto held = s.host().hold("POST", generateRoute);
        // The answer also offers a title that was not asked for. The check after the release shows
        // that it is dropped, although the title is empty and not held.
        s.host().script("POST", generateRoute, fillAnswer(Json{{"premise", "A host premise"}, {"title", "No"}}));
        s.click(QStringLiteral("create.premise.write"));
        QTRY_COMPARE(held->arrived(), 1);
        QTRY_VERIFY(s.view->premiseBlock()->field()->sparkleButton()->isBusy());
        QVERIFY(!s.view->youBlock()->nameField()->sparkleButton()->isBusy());
        // While any fill runs, the whole draft is not asked for as well.
        QVERIFY(!s.button(QStringLiteral("studio.writeDraft"))->isEnabled());
        QCOMPARE(s.button(QStringLiteral("studio.writeDraft"))->text(), QStringLiteral("Writing…"));
        QCOMPARE(fieldsOf(bodyOf(s.host().requests("POST", generateRoute).front())), QStringList{"premise"});
        held->release();
        QTRY_COMPARE(s.draft().premise(), QStringLiteral("A host premise"));
        QCOMPARE(s.draft().title(), QString());
        QVERIFY(!s.view->premiseBlock()->field()->sparkleButton()->isBusy());
        QVERIFY(s.button(QStringLiteral("studio.writeDraft"))->isEnabled());
        // What the host wrote is already in the copy, with no further edit needed to save it.
        QCOMPARE(s.copy().value("premise").toString(), QStringLiteral("A host premise"));
    }

    // ---- You ----

    void pronounChipsToggleAndSwitch()
    {
        Studio s;
        s.open();
        auto* she = s.chip(QStringLiteral("create.pronouns.she/her"));
        auto* they = s.chip(QStringLiteral("create.pronouns.they/them"));
        she->click();
        QCOMPARE(s.draft().protagonist()->pronouns(), QStringLiteral("she/her"));
        QVERIFY(she->isOn());
        they->click();
        QCOMPARE(s.draft().protagonist()->pronouns(), QStringLiteral("they/them"));
        QVERIFY(!she->isOn() && they->isOn());
        // Pressing the chosen pronoun again clears it, unlike the point of view, which always
        // keeps one choice on.
        they->click();
        QCOMPARE(s.draft().protagonist()->pronouns(), QString());
        QVERIFY(!they->isOn());
        // With a premise in place the pronouns are the only thing still asked for, so the line
        // below names them alone.
        s.draft().setPremise(QStringLiteral("A premise"));
        QCOMPARE(s.view->findChild<QPushButton*>(QStringLiteral("create.remaining"))->text(),
                 QStringLiteral("Choose pronouns."));
    }

    void pointOfViewRepressKeepsIt()
    {
        Studio s;
        s.open();
        auto* you = s.chip(QStringLiteral("create.perspective.second"));
        QVERIFY(you->isOn());
        you->click();
        QVERIFY(you->isOn());
        QCOMPARE(s.draft().perspective(), std::optional(Domain::Perspective::second));
        s.chip(QStringLiteral("create.perspective.first"))->click();
        QVERIFY(!you->isOn());
        QCOMPARE(s.draft().perspective(), std::optional(Domain::Perspective::first));
    }

    void theyChipNamesTheCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::newRow("empty") << "" << "about your character";
        // A name of nothing but spaces counts as no name, so the label falls back to the general
        // wording.
        QTest::newRow("spaces only") << "   " << "about your character";
        QTest::newRow("padded") << "  Mara \n" << "about Mara";
    }

    void theyChipNamesTheCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, detail);
        Studio s;
        s.open();
        s.draft().protagonist()->setName(name);
        auto* they = s.chip(QStringLiteral("create.perspective.third"));
        QCOMPARE(they->accessibleName(), QStringLiteral("They, ") + detail);
        QCOMPARE(s.chip(QStringLiteral("create.perspective.first"))->accessibleName(), QStringLiteral("I, I, me"));
        QCOMPARE(s.chip(QStringLiteral("create.perspective.second"))->accessibleName(), QStringLiteral("You, you"));
    }

    // ---- Write for me ----

    void writeButtonIsEnabledOnlyWhenReadyAndNotDrafting()
    {
        // A studio built with false has no host ready for it, so the button stays off although no
        // fill is running.
        Studio unreached(false);
        unreached.open();
        QVERIFY(!unreached.button(QStringLiteral("studio.writeDraft"))->isEnabled());
        // The first view is destroyed before the second studio is built, so the two are never open
        // together.
        unreached.view.reset();

        Studio s;
        s.open();
        auto* write = s.button(QStringLiteral("studio.writeDraft"));
        QVERIFY(write->isEnabled());
        QCOMPARE(write->text(), QStringLiteral("Write it for me"));
        auto held = s.host().hold("POST", generateRoute);
        write->click();
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(write->text(), QStringLiteral("Writing…"));
        QVERIFY(!write->isEnabled());
        held->release();
        QTRY_VERIFY(write->isEnabled());
        QCOMPARE(write->text(), QStringLiteral("Write it for me"));
    }

    void wholeFillSendsTheDraftAndMergesOnlyUnheldFields()
    {
        Studio s;
        StoryDraftRecovery copy = recoveryWith(QStringLiteral("My premise"));
        // The name is held while still empty. Holding protects the blank too: the host's "Host
        // name" must not fill it, while the role beside it in the same object is merged.
        copy.locked = {QStringLiteral("title"), QStringLiteral("protagonist.name")};
        copy.title = QStringLiteral("My title");
        copy.direction = QStringLiteral("  Keep it short. ");
        copy.current = QStringLiteral(" The lighthouse ");
        // Blank genres are dropped, and so are repeats that differ only in letter case. The first
        // spelling wins, so these four entries are sent as Noir and Gothic.
        copy.genres = {QStringLiteral("Noir"), QStringLiteral(" "), QStringLiteral("noir"), QStringLiteral("Gothic")};
        copy.romance = Domain::RomanceWeight::important;
        s.saveCopy(copy);
        s.open();
        s.view->writeForMe()->sliders().at(1)->slider()->setValue(-8);  // moves to a multiple of 5
        s.host().script("POST", generateRoute,
                        fillAnswer(Json{{"title", "Host title"}, {"tone", "bright"},
                                        {"protagonist", Json{{"name", "Host name"}, {"role", "Keeper"}}}}));
        s.click(QStringLiteral("studio.writeDraft"));
        // The tone is a good field to wait for, because it is not held and changes only when the
        // answer is merged. The held title would look the same before and after.
        QTRY_COMPARE(s.draft().tone(), QStringLiteral("bright"));
        const QJsonObject body = bodyOf(s.host().requests("POST", generateRoute).front());
        // No named fields means the whole draft is wanted; the premise sparkle, by contrast, names
        // its one field.
        QCOMPARE(fieldsOf(body), QStringList());
        // The held fields are sent in sorted order, not in the order the copy listed them.
        QCOMPARE(body.value("lockedFields").toVariant().toStringList(), (QStringList{"protagonist.name", "title"}));
        // Direction and focus travel as one text: each is trimmed, then the focus follows on its
        // own line behind "Story focus: ".
        QCOMPARE(body.value("direction").toString(), QStringLiteral("Keep it short.\nStory focus: The lighthouse"));
        QCOMPARE(body.value("genres").toVariant().toStringList(), (QStringList{"Noir", "Gothic"}));
        const QJsonObject controls = body.value("controls").toObject();
        // Only the slider that was moved is sent; the untouched ones are left out rather than sent
        // as zero.
        QCOMPARE(controls.keys(), QStringList{"intimateEpic"});
        QCOMPARE(controls.value("intimateEpic").toInt() % 5, 0);
        QCOMPARE(body.value("romance").toString(), QStringLiteral("important"));
        QCOMPARE(body.value("draft").toObject().value("premise").toString(), QStringLiteral("My premise"));

        QCOMPARE(s.draft().title(), QStringLiteral("My title"));
        QCOMPARE(s.draft().protagonist()->name(), QString());
        QCOMPARE(s.draft().protagonist()->role(), QStringLiteral("Keeper"));
        QCOMPARE(s.draft().premise(), QStringLiteral("My premise"));  // the host's blank leaves it
    }

    void heldCountAndReleaseAll()
    {
        Studio s;
        s.open();
        WriteForMeBlock* block = s.view->writeForMe();
        // isVisibleTo(block) asks whether the row would show if the block did, so the answer does
        // not depend on the window being on screen.
        QVERIFY(!block->heldRow()->isVisibleTo(block));
        s.click(QStringLiteral("create.premise.lock"));
        QVERIFY(block->heldRow()->isVisibleTo(block));
        QCOMPARE(WriteForMeBlock::heldSummary(s.draft().locked().size()), QStringLiteral("1 held"));
        s.click(QStringLiteral("create.protagonist.name.lock"));
        QCOMPARE(WriteForMeBlock::heldSummary(s.draft().locked().size()), QStringLiteral("2 held"));
        QVERIFY(!s.view->premiseBlock()->field()->sparkleButton()->isActive());
        block->releaseButton()->click();
        QVERIFY(s.draft().locked().empty());
        QVERIFY(!block->heldRow()->isVisibleTo(block));
        QVERIFY(s.view->premiseBlock()->field()->sparkleButton()->isActive());
        QCOMPARE(s.copy().value("locked").toArray().size(), 0);
    }

    void flavoursLeaveOutWhatTheWorldsOffer()
    {
        QCOMPARE(WriteForMeBlock::extraFlavours({}), WriteForMeBlock::flavours());
        HostAPI::WorldTheme theme;
        // Theme labels and the labels of the settings inside them both count as offered, and
        // letter case is ignored: HORROR removes Horror, and noir removes Noir.
        theme.label = QStringLiteral("HORROR");
        HostAPI::WorldSetting setting;
        setting.label = QStringLiteral("noir");
        theme.settings = {setting};
        QStringList expected = WriteForMeBlock::flavours();
        expected.removeAll(QStringLiteral("Horror"));
        expected.removeAll(QStringLiteral("Noir"));
        QCOMPARE(WriteForMeBlock::extraFlavours({theme}), expected);
        // If either flavour were renamed, removeAll would find nothing to take and the count would
        // be 13, so this also shows that both names were in the list.
        QCOMPARE(expected.size(), 12);
    }

    void genreChipsToggleInOrder()
    {
        Studio s;
        s.open();
        s.click(QStringLiteral("create.genre.Noir"));
        s.click(QStringLiteral("create.genre.Gothic"));
        QCOMPARE(s.draft().genres(), (QList<QString>{"Noir", "Gothic"}));
        QVERIFY(s.chip(QStringLiteral("create.genre.Noir"))->isOn());
        s.click(QStringLiteral("create.genre.Noir"));
        // Taking one genre off leaves the others in the order they were pressed.
        QCOMPARE(s.draft().genres(), QList<QString>{"Gothic"});
        QVERIFY(!s.chip(QStringLiteral("create.genre.Noir"))->isOn());
    }

    void romanceChipsAreExclusive()
    {
        Studio s;
        s.open();
        QVERIFY(s.chip(QStringLiteral("create.romance.none"))->isOn());
        s.click(QStringLiteral("create.romance.central"));
        QCOMPARE(s.draft().romance(), Domain::RomanceWeight::central);
        QVERIFY(!s.chip(QStringLiteral("create.romance.none"))->isOn());
        QVERIFY(s.chip(QStringLiteral("create.romance.central"))->isOn());
        QCOMPARE(s.copy().value("romance").toString(), QStringLiteral("central"));
    }
};

// Supplies main(), which creates the application object that widgets need and then runs the
// private slots. The moc include after it is required because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestStudioBlocks)
#include "tst_studioblocks.moc"
