/*
 * Checks the studio's rail of story ideas: which rows it shows and in what order, which one is
 * marked as in use, and what hiding, deleting or pressing an idea changes. IdeaStudio opens a
 * studio on the test host's themes and counts calls of the draft's change hook, so a test can tell
 * actions that save the draft from those that leave it alone. Tests act through the rail's own
 * buttons, then read the rows, the draft and the spark library. Where persistence matters, a
 * second library is built on the same settings and read instead.
 */
#include "studiotesting.h"

#include "glyphbutton.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "studio/premiseblock.h"
#include "studio/sparkrail.h"
#include "studio/sparkrow.h"
#include "theme.h"
#include "worldfixtures.h"

#include <QPushButton>
#include <QTest>

using namespace studiotesting;
using storyhost::Json;

namespace {

// The number at the end is the idea's place in what the setting offers, not a key to its text.
// Hiding such an id therefore hides the place, whatever text is offered there later.
const QString harbour0 = QStringLiteral("world.coastal/harbour-town.0");
const QString harbour1 = QStringLiteral("world.coastal/harbour-town.1");
const QString firstPrimer = QStringLiteral("The harbour bells ring for a ship long sunk.");
const QString secondPrimer = QStringLiteral("A smuggler asks you to keep a lantern lit.");

// The studio on the stand-in host's coastal themes, offering the harbour's
// two primers; the draft's edit hook counts its calls and still saves.
struct IdeaStudio {
    Studio s{false};
    int hooks = 0;

    explicit IdeaStudio(const QStringList& saved = {})
    {
        {
            // The inner block releases the host's lock before the studio opens. The themes are put
            // in place first, so that they are there when it does.
            auto guard = s.host().lock();
            s.host().state().worldThemes = storyhost::worldThemeFixtures();
        }
        // Saved in reverse, so the first of `saved` is the newest.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            s.sparks->save(*it);
        s.open();
        // The hook is wrapped after open(), and the earlier one is still called from the new one;
        // dropping that call would lose the saving that the tests look for. The new hook captures
        // this, so an IdeaStudio has to stay where it was built.
        auto save = s.draft().onChange;
        s.draft().onChange = [this, save] {
            ++hooks;
            if (save)
                save();
        };
    }
    StoryDraft& draft() { return s.draft(); }
    SparkRail* rail() { return s.view->sparkRail(); }
    QStringList premises()
    {
        QStringList list;
        for (SparkRow* row : rail()->rows())
            list.append(row->spark().premise);
        return list;
    }
    SparkRow* row(const QString& id)
    {
        // Searches the rail's current rows and gives null when the idea has none. card() searches
        // the widgets by name instead, so the two can differ for a moment after a row is removed.
        for (SparkRow* r : rail()->rows()) {
            if (r->spark().id == id)
                return r;
        }
        return nullptr;
    }
    SparkCard* card(const QString& id) { return s.find<SparkCard>(QStringLiteral("spark.") + id); }
    QString personalID(const QString& premise)
    {
        // The library chooses a personal idea's id when it is saved, so tests find it by the exact
        // premise. The result is empty when no personal idea has that text.
        for (const Spark& spark : s.sparks->personal()) {
            if (spark.premise == premise)
                return spark.id;
        }
        return {};
    }
};

} // namespace

// The idea rail and its rows.
class TestSparkRail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the tests and fixes the theme, so the colours compared later do not
        // depend on the machine's own setting.
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    void personalIdeasComeBeforeOfferedOnes()
    {
        IdeaStudio w({QStringLiteral("My newest idea."), QStringLiteral("An older idea of mine.")});
        QCOMPARE(w.rail()->heading()->shownText(), QStringLiteral("IDEAS"));
        QCOMPARE(w.premises(), QStringList({"My newest idea.", "An older idea of mine.", firstPrimer, secondPrimer}));
        QCOMPARE(w.rail()->headingButton()->text(), QStringLiteral("Hide all"));
        QVERIFY(w.rail()->headingButton()->isVisible());
        QCOMPARE(w.rail()->headingButton()->objectName(), QString());

        // Saving the premise puts it first, marked as the one in use.
        w.draft().setPremise(QStringLiteral("  A clock that runs backwards.  "));
        // The premise was set with two spaces on each side. The saved idea has them trimmed, yet
        // its row is still marked, because the mark ignores surrounding whitespace.
        w.s.view->premiseBlock()->saveButton()->click();
        SparkRow* first = w.rail()->rows().front();
        QCOMPARE(first->spark().premise, QStringLiteral("A clock that runs backwards."));
        QVERIFY(first->isOn());
        QVERIFY(first->card()->isChecked());
        // Two ideas saved at the start, two offered by the harbour and the one just saved.
        QCOMPARE(w.rail()->rows().size(), 5);
        // Saving calls no hook.
        QCOMPARE(w.hooks, 0);
    }

    void cardsCarryTheirNamesAndGlyphs()
    {
        IdeaStudio w({QStringLiteral("My own idea.")});
        const QString mine = w.personalID(QStringLiteral("My own idea."));
        QVERIFY(mine.startsWith(QStringLiteral("personal-")));
        struct Expect {
            QString id, premise, symbol, name;
        };
        const QList<Expect> rows{{mine, "My own idea.", "trash", "Delete this spark"},
                                 {harbour0, firstPrimer, "eye.slash", "Hide this spark"},
                                 {harbour1, secondPrimer, "eye.slash", "Hide this spark"}};
        // Checked before the loop: a failed QCOMPARE returns from the test, so rows().at(i) stays
        // in range.
        QCOMPARE(w.rail()->rows().size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            SparkRow* row = w.rail()->rows().at(i);
            SparkCard* card = w.card(rows[i].id);
            QVERIFY2(card, qPrintable(rows[i].id));
            // The card found by its object name must be the very one the row holds, or the checks
            // below would look at a different widget.
            QCOMPARE(card, row->card());
            QCOMPARE(card->accessibleName(), "Use spark: " + rows[i].premise);
            QCOMPARE(card->premiseLabel()->text(), rows[i].premise);
            QCOMPARE(card->premiseLabel()->textFormat(), Qt::PlainText);
            // The symbol and the name tell the two effects of this button apart: a personal idea
            // is deleted, an offered one only hidden.
            QCOMPARE(row->hideButton()->symbol(), rows[i].symbol);
            QCOMPARE(row->hideButton()->accessibleName(), rows[i].name);
            QCOMPARE(row->hideButton()->toolTip(), rows[i].name);
            QCOMPARE(row->hideButton()->objectName(), QString());
        }
    }

    void usingAnIdeaSetsTheExactPremiseReleasesTheHoldAndSaves()
    {
        IdeaStudio w;
        w.draft().setPremise(QStringLiteral("Something I was writing"));
        // The premise is locked first, so the test can show that pressing a card replaces a locked
        // premise and releases the lock as well.
        w.draft().toggleLock(HostAPI::DraftField::premise);
        w.card(harbour1)->click();
        QCOMPARE(w.draft().premise(), secondPrimer);
        QVERIFY(!w.draft().locked().count(HostAPI::DraftField::premise));
        // The count covers everything since the studio opened, so the earlier setPremise() and
        // toggleLock() calls added nothing to it.
        QCOMPARE(w.hooks, 1);
        QCOMPARE(w.s.copy().value("premise").toString(), secondPrimer);
        QVERIFY(w.card(harbour1)->isChecked());
        QVERIFY(w.row(harbour1)->isOn());
        QVERIFY(!w.card(harbour0)->isChecked());
        QCOMPARE(w.card(harbour1)->premiseLabel()->color(), Theme::paletteFor(w.card(harbour1)).lit);
        QCOMPARE(w.card(harbour0)->premiseLabel()->color(), Ink::proseDim);
        // The premise field shows it, and the footer no longer asks for an idea.
        QCOMPARE(w.s.view->premiseBlock()->field()->text(), secondPrimer);
        // Pressing it again uses it again and saves again.
        w.card(harbour1)->click();
        // A checkable button would normally switch itself off on a second click. Here the card
        // stays checked, since its state follows the premise, and the hook runs again.
        QCOMPARE(w.hooks, 2);
        QVERIFY(w.card(harbour1)->isChecked());
    }

    void theMarkFollowsThePremise_data()
    {
        QTest::addColumn<QString>("premise");
        QTest::addColumn<bool>("marked");
        // The rows spell out the rule: whitespace at both ends is ignored, letter case and every
        // other character count, and an empty premise marks nothing.
        QTest::newRow("exactly") << firstPrimer << true;
        QTest::newRow("whitespace around") << "  \n" + firstPrimer + " \t\n" << true;
        QTest::newRow("other letter case") << firstPrimer.toUpper() << false;
        QTest::newRow("one letter more") << firstPrimer + "s" << false;
        QTest::newRow("empty") << "" << false;
    }

    void theMarkFollowsThePremise()
    {
        QFETCH(QString, premise);
        QFETCH(bool, marked);
        IdeaStudio w;
        // Taken before the premise changes, so the comparison at the end can show that the same
        // row widget is still there and the rail was not rebuilt.
        SparkRow* row = w.row(harbour0);
        w.draft().setPremise(premise);
        QCOMPARE(row->isOn(), marked);
        QCOMPARE(row->card()->isChecked(), marked);
        // The static check must agree with what the row and its card show for the same premise.
        QCOMPARE(SparkRail::isInUse(row->spark(), premise), marked);
        QVERIFY(!w.row(harbour1)->isOn());
        // Typing keeps the rows.
        QCOMPARE(w.row(harbour0), row);
    }

    void aPersonalAndAnOfferedIdeaOfOneTextAreBothMarked()
    {
        IdeaStudio w;
        // A personal idea of an offered text cannot be saved, but one kept from before can be.
        w.s.sparks->offer({QStringLiteral("Something else entirely.")}, QStringLiteral("elsewhere"));
        // This works because the library was just offered a different text; while the primer
        // itself is on offer, saving it is refused.
        QVERIFY(w.s.sparks->save(firstPrimer));
        // Moving to another setting and back has the harbour's ideas offered again, this time
        // beside the personal one of the same text.
        w.s.draft().setWorldSetting(QStringLiteral("deep-forest"));
        w.s.draft().setWorldSetting(QStringLiteral("harbour-town"));
        w.draft().setPremise(firstPrimer);
        const QString mine = w.personalID(firstPrimer);
        QVERIFY(w.row(mine)->isOn());
        QVERIFY(w.row(harbour0)->isOn());
    }

    void hideAndDeletePersistAcrossANewLibrary()
    {
        IdeaStudio w({QStringLiteral("Keep me."), QStringLiteral("Delete me.")});
        const QString keep = w.personalID(QStringLiteral("Keep me."));
        const QString gone = w.personalID(QStringLiteral("Delete me."));
        SparkRow* kept = w.row(keep);
        // The same button does two things: on a personal idea it deletes, on an offered one it
        // hides. The reread library below shows the difference.
        w.row(gone)->hideButton()->click();
        w.row(harbour1)->hideButton()->click();
        QCOMPARE(w.premises(), QStringList({"Keep me.", firstPrimer}));
        // The rows leave the rail's list at once, but their cards may be destroyed in a later turn
        // of the event loop, so this check waits.
        QTRY_VERIFY(!w.card(gone) && !w.card(harbour1));
        // Rows of ideas still shown stay the same widgets.
        QCOMPARE(w.row(keep), kept);
        // Hiding and deleting save nothing of the draft.
        QCOMPARE(w.hooks, 0);

        // A new library on the same settings knows only what was written to them, so these checks
        // do not pass on what the first one holds in memory.
        SparkLibrary again(w.s.h.settings());
        QCOMPARE(again.personal().size(), 1);
        QCOMPARE(again.personal().front().id, keep);
        QVERIFY(again.hidden().contains(harbour1));
        QVERIFY(!again.hidden().contains(gone));

        // The hidden place stays hidden whatever the world offers there later.
        w.s.sparks->offer({QStringLiteral("New first."), QStringLiteral("New second.")},
                          QStringLiteral("coastal/harbour-town"));
        // "New second." is offered at place 1, the id hidden above, so it stays out although its
        // text is new.
        QCOMPARE(w.premises(), QStringList({"Keep me.", "New first."}));
    }

    void hideAllHidesPersonalIdeasAndShowAllBringsBackEveryWorld()
    {
        IdeaStudio w({QStringLiteral("Mine.")});
        // One idea hidden while the harbour was chosen.
        w.row(harbour0)->hideButton()->click();
        // Another setting: its world offers the theme's own ideas.
        w.draft().setWorldSetting(QStringLiteral("deep-forest"));
        // Row 0 is the personal idea, so the first offered one is at index 1.
        QCOMPARE(w.rail()->rows().at(1)->spark().id, QStringLiteral("world.coastal/deep-forest.0"));

        QPushButton* toggle = w.rail()->headingButton();
        QCOMPARE(toggle->text(), QStringLiteral("Hide all"));
        toggle->click();
        QVERIFY(w.rail()->rows().isEmpty());
        QCOMPARE(toggle->text(), QStringLiteral("Show all"));
        QVERIFY(toggle->isVisible());
        // Hidden, not deleted.
        QCOMPARE(w.s.sparks->personal().size(), 1);
        // Hide all hides the personal idea by its id and keeps it in the library, unlike its own
        // button, which would delete it. The temporary library shows that this was written to the
        // settings.
        QVERIFY(SparkLibrary(w.s.h.settings()).hidden().contains(w.personalID(QStringLiteral("Mine."))));

        toggle->click();
        QCOMPARE(toggle->text(), QStringLiteral("Hide all"));
        QCOMPARE(w.premises(), QStringList({"Mine.", "A lighthouse goes dark on the longest night.",
                                            "The tide goes out and stays out."}));
        // The hidden set is emptied as a whole, in memory and in the settings, including the
        // harbour idea that was not on offer when the button was pressed.
        QVERIFY(w.s.sparks->hidden().isEmpty());
        QVERIFY(SparkLibrary(w.s.h.settings()).hidden().isEmpty());
        // Back in the harbour, the idea hidden there shows again.
        w.draft().setWorldSetting(QStringLiteral("harbour-town"));
        QCOMPARE(w.premises(), QStringList({"Mine.", firstPrimer, secondPrimer}));
        QCOMPARE(w.hooks, 0);
    }

    void theHeadingButtonFollowsTheLibrary()
    {
        IdeaStudio w;
        QPushButton* toggle = w.rail()->headingButton();
        // Hiding every idea one by one turns the button into "Show all".
        w.row(harbour0)->hideButton()->click();
        // One of the two ideas is still shown, so the label stays; it changes when the last row
        // goes.
        QCOMPARE(toggle->text(), QStringLiteral("Hide all"));
        w.row(harbour1)->hideButton()->click();
        QVERIFY(w.rail()->rows().isEmpty());
        QCOMPARE(toggle->text(), QStringLiteral("Show all"));
        // The heading's row keeps its height of 22 with no ideas under it, so the button that
        // brings them back stays in place.
        QCOMPARE(w.rail()->heading()->parentWidget()->height(), 22);
        toggle->click();
        QCOMPARE(w.rail()->rows().size(), 2);
    }
};

// As this class too is defined in a source file with Q_OBJECT, its moc output has to be included
// after it.
QTEST_MAIN(TestSparkRail)
#include "tst_sparkrail.moc"
