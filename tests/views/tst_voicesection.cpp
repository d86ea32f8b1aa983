/*
 * Exercises a character's voice section from both sides: the tests change the character draft and
 * read the widgets, or click and type in the widgets and read the draft. The Section fixture ties
 * together a library filled from entries, a draft, and a shown view that holds the same draft, so
 * neither side needs an explicit refresh. Layout results are read only after the event loop has
 * turned once, because geometry settles later than text and visibility.
 */
#include "archetypetesting.h"

#include "disclosure.h"
#include "drafting/characterdraft.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "inkfield.h"
#include "smallcontrols.h"
#include "studio/voicesection.h"
#include "theme.h"
#include "tint.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace archetypetesting;
using Domain::VoiceProfile;

namespace {

// The member order matters: folder is built from library, and view is declared last so that it is
// destroyed first, while the library and the character it was given still exist.
struct Section {
    BundledLibrary library;
    LibraryFolder folder;
    StoryDraft::Character character = std::make_shared<CharacterDraft>();
    int picks = 0;
    std::unique_ptr<VoiceSection> view;

    // The pick callback captures this, so a Section has to stay at the address where it was built.
    // The tests keep it as a plain local for that reason.
    explicit Section(const QList<Entry>& entries = standardEntries()) : folder(library, entries)
    {
        view = std::make_unique<VoiceSection>(library, character, [this] { ++picks; });
        view->resize(480, 400);
        // Shown straight away, since isVisible() is false for every child of a window that is not
        // shown.
        view->show();
    }
    // Gives null when the field's entry is not a QLineEdit. An index outside the list is a failed
    // assertion in at(), not a null.
    QLineEdit* entry(int index) const { return qobject_cast<QLineEdit*>(view->fields().at(index)->entry()); }
};

} // namespace

// The voice section of a character: its voice row and the character's own
// way of talking.
class TestVoiceSection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    // Names are joined with " + " in the order of the ids, and ids the library does not know drop
    // out. Only known ids count for the title: {"gone", "lost"} reads like no choice at all, while
    // {"gone", "epic-herald"} gives "Change voice" and "Herald".
    void buttonAndNamesFollowTheChosenArchetypes_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("names");
        QTest::newRow("none") << QStringList{} << "Choose a voice" << "";
        QTest::newRow("unknown only") << QStringList{"gone", "lost"} << "Choose a voice" << "";
        QTest::newRow("one") << QStringList{"gothic-heir"} << "Change voice" << "Pale Heir";
        QTest::newRow("two in the order chosen")
            << QStringList{"x-ledger", "epic-herald"} << "Change voice" << "Consulting Wit + Herald";
        QTest::newRow("unknown skipped") << QStringList{"gone", "epic-herald"} << "Change voice" << "Herald";
        QTest::newRow("a seed's three") << QStringList{"epic-herald", "gothic-heir", "blank"} << "Change voice"
                                        << "Herald + Pale Heir + Blank";
    }
    void buttonAndNamesFollowTheChosenArchetypes()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, title);
        QFETCH(QString, names);
        Section s;
        // Shown at once as the picker changes the character, on a section built before.
        s.character->setArchetypeIDs(ids);
        QVERIFY(s.view->voiceRow()->isVisible());
        QCOMPARE(s.view->voiceButton()->text(), title);
        // With no names the label must be hidden, not just empty.
        QCOMPARE(s.view->namesLabel()->isVisible(), !names.isEmpty());
        if (!names.isEmpty())
            QCOMPARE(s.view->namesLabel()->text(), names);
        // Built afresh it shows the same.
        VoiceSection again(s.library, s.character, {});
        QCOMPARE(again.voiceButton()->text(), title);
        // The last one removed turns it back.
        s.character->setArchetypeIDs({});
        QCOMPARE(s.view->voiceButton()->text(), QStringLiteral("Choose a voice"));
        QVERIFY(!s.view->namesLabel()->isVisible());
        // Lets the pending layout run. With the names gone the button has to sit at the left edge
        // again, and its position before this would still be the old one.
        QTest::qWait(0);
        QCOMPARE(s.view->voiceButton()->x(), 0);
    }

    void buttonIsNamedForTheCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << "" << "Voice for Unnamed";
        // A name of nothing but white space counts as no name, so it takes the same fallback as
        // the empty one.
        QTest::newRow("blank") << " \n " << "Voice for Unnamed";
        QTest::newRow("trimmed") << "  Mara Vell \n" << "Voice for Mara Vell";
    }
    void buttonIsNamedForTheCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);
        Section s;
        // A first name is set so that the "empty" row is a real change, from "Someone" to "".
        // Otherwise the fallback could be left over from construction.
        s.character->setName(QStringLiteral("Someone"));
        QCOMPARE(s.view->voiceButton()->accessibleName(), QStringLiteral("Voice for Someone"));
        s.character->setName(name);
        QCOMPARE(s.view->voiceButton()->accessibleName(), read);
    }

    void theButtonOnlyAsksForThePicker()
    {
        Section s;
        // The click must reach the callback exactly once and leave the draft alone; choosing is up
        // to whoever supplied the callback.
        s.view->voiceButton()->click();
        QCOMPARE(s.picks, 1);
        QVERIFY(s.character->archetypeIDs().isEmpty());
        QCOMPARE(s.view->voiceButton()->buttonStyle().tint, std::optional<AdaptiveColor>(Tint::info));
        QVERIFY(!s.view->voiceButton()->buttonStyle().filled);
    }

    void noVoiceRowWithoutALibrary()
    {
        // An id is set on the character, yet with no entries there is nothing to choose from, so
        // the row stays hidden. The talk group does not depend on the library and stays.
        Section s(QList<Entry>{});
        s.character->setArchetypeIDs({QStringLiteral("epic-herald")});
        QVERIFY(!s.view->voiceRow()->isVisible());
        QVERIFY(s.view->talk()->isVisible());
    }

    void longNamesStayOnOneLine()
    {
        // The names are 90 and 102 characters long, far more than a view 300 pixels wide can show
        // on one line.
        Section s({{.id = QStringLiteral("a"), .name = QString(QStringLiteral("Very long name ")).repeated(6),
                    .tradition = QStringLiteral("Epic")},
                   {.id = QStringLiteral("b"), .name = QString(QStringLiteral("Another long one ")).repeated(6),
                    .tradition = QStringLiteral("Epic")}});
        s.character->setArchetypeIDs({QStringLiteral("a"), QStringLiteral("b")});
        s.view->resize(300, 400);
        QTest::qWait(0);
        QLabel* names = s.view->namesLabel();
        QVERIFY(!names->wordWrap());
        // One line of the label's font plus 4 pixels of slack; a second line would go over this.
        QVERIFY(names->height() <= QFontMetrics(names->font()).height() + 4);
        QVERIFY(names->geometry().right() <= s.view->width());
        QVERIFY(names->text().contains(QStringLiteral(" + ")));
    }

    void howTheyTalkFields()
    {
        Section s;
        Disclosure* talk = s.view->talk();
        QVERIFY(!talk->isOpen());
        QVERIFY(talk->objectName().isEmpty());
        QCOMPARE(talk->header()->accessibleName(), QStringLiteral("How they talk"));
        const QStringList labels{"Cadence", "Diction", "Figures", "Humour", "Gives away", "In a fight"};
        const QStringList prompts{"Short sentences", "Plain words", "Sailing terms", "Dry", "Softens when tired",
                                  "Goes quiet"};
        QCOMPARE(s.view->fields().size(), 6);
        // Opened and given room first, so that the fields are laid out and their prompts can show.
        talk->header()->click();
        s.view->resize(600, 700);
        QTest::qWait(0);
        for (int i = 0; i < 6; ++i) {
            InkField* field = s.view->fields().at(i);
            QCOMPARE(field->heading()->accessibleName(), labels[i]);
            QVERIFY(field->objectName().isEmpty());
            QVERIFY(field->entry()->objectName().isEmpty());
            // The cast in entry() gives null for a multi-line editor, so a non-null result is the
            // proof.
            QVERIFY(s.entry(i));  // one line
            QVERIFY(field->isPromptShown());
            QCOMPARE(field->findChild<PromptOverlay*>()->text(), prompts[i]);
        }
    }

    // The index serves twice: it picks the field in the view and the member in the properties
    // table, so both must keep the same order. Index 3, for instance, is the Humour field and
    // VoiceProfile::humor.
    void typingWritesTheProfileAndTheSummaryFollows_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Cadence") << 0;
        QTest::newRow("Diction") << 1;
        QTest::newRow("Figures") << 2;
        QTest::newRow("Humour") << 3;
        QTest::newRow("Gives away") << 4;
        QTest::newRow("In a fight") << 5;
    }
    void typingWritesTheProfileAndTheSummaryFollows()
    {
        QFETCH(int, index);
        // Pointers to members let one test body read whichever string the row is about.
        static constexpr QString VoiceProfile::*properties[] = {
            &VoiceProfile::cadence, &VoiceProfile::diction, &VoiceProfile::figurativeLanguage,
            &VoiceProfile::humor, &VoiceProfile::emotionalLeakage, &VoiceProfile::conflictStyle};
        Section s;
        QVERIFY(!s.view->talk()->isSummaryShown());
        s.view->talk()->header()->click();
        QLineEdit* entry = s.entry(index);
        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("Dry as dust"));
        QCOMPARE(s.character->voice().*properties[index], QStringLiteral("Dry as dust"));
        // The summary shows beside the closed group only.
        QVERIFY(!s.view->talk()->isSummaryShown());
        s.view->talk()->header()->click();
        QCOMPARE(s.view->talk()->summary(), std::optional<QString>(QStringLiteral("overrides the chosen voice")));
        QVERIFY(s.view->talk()->isSummaryShown());
        // Emptied again, it goes.
        entry->clear();
        // Compared with a whole default profile, so a change to any other member while typing or
        // clearing would show up too. The group is closed by now, and its entry still writes
        // through.
        QCOMPARE(s.character->voice(), VoiceProfile{});
        QVERIFY(!s.view->talk()->isSummaryShown());
    }

    void anyListOfTheProfileAlsoOverrides()
    {
        Section s;
        VoiceProfile voice;
        // None of the six fields edits this list, so the summary has to be judged from the whole
        // profile and not from the fields' texts.
        voice.physicalTells = {QStringLiteral("taps the table")};
        s.character->setVoice(voice);
        QVERIFY(s.view->talk()->isSummaryShown());
        s.character->setVoice({});
        QVERIFY(!s.view->talk()->isSummaryShown());
    }

    void followsTheProfileInPlaceAndKeepsTheCursor()
    {
        Section s;
        s.view->talk()->header()->click();
        QLineEdit* cadence = s.entry(0);
        cadence->setFocus();
        QTest::keyClicks(cadence, QStringLiteral("Short"));
        // The cursor is put inside the word on purpose. QLineEdit::setText moves it to the end, so
        // writing the same "Short" back would leave it at 5 instead of 2.
        cadence->setCursorPosition(2);
        // A change elsewhere in the profile shows, and leaves the field being typed in alone.
        VoiceProfile voice = s.character->voice();
        voice.humor = QStringLiteral("Wry");
        s.character->setVoice(voice);
        QCOMPARE(s.entry(3)->text(), QStringLiteral("Wry"));
        QCOMPARE(cadence->cursorPosition(), 2);
        QCOMPARE(cadence->text(), QStringLiteral("Short"));
        // A change of that very field shows too.
        voice.cadence = QStringLiteral("Clipped");
        s.character->setVoice(voice);
        // The field has the focus here, which must not keep a real change of its value out.
        QCOMPARE(cadence->text(), QStringLiteral("Clipped"));
        QVERIFY(s.view->talk()->isOpen());
    }

    void followsAReplacedCharacterInPlace()
    {
        Section s;
        s.view->talk()->header()->click();
        auto next = std::make_shared<CharacterDraft>();
        next->setName(QStringLiteral("Ash"));
        next->setArchetypeIDs({QStringLiteral("epic-herald")});
        VoiceProfile voice;
        voice.diction = QStringLiteral("Plain");
        next->setVoice(voice);
        // The view is kept and only its character is swapped, so the open group has to survive the
        // change.
        s.view->setCharacter(next);
        QCOMPARE(s.view->voiceButton()->accessibleName(), QStringLiteral("Voice for Ash"));
        QCOMPARE(s.view->voiceButton()->text(), QStringLiteral("Change voice"));
        QCOMPARE(s.entry(1)->text(), QStringLiteral("Plain"));
        QVERIFY(s.view->talk()->isOpen());
        // Typing reaches the new character only; the old one no longer shows.
        QTest::keyClicks(s.entry(0), QStringLiteral("Slow"));
        QCOMPARE(next->voice().cadence, QStringLiteral("Slow"));
        // The fixture still holds the old draft. It must stay untouched by the typing, and
        // renaming it below must no longer reach the button.
        QCOMPARE(s.character->voice(), VoiceProfile{});
        s.character->setName(QStringLiteral("Old"));
        QCOMPARE(s.view->voiceButton()->accessibleName(), QStringLiteral("Voice for Ash"));
    }
};

// Supplies a main with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestVoiceSection)
#include "tst_voicesection.moc"
