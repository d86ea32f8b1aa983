/*
 * Drives the studio's companion section with clicks and keystrokes on real widgets, then compares
 * what the widgets show with what the StoryDraft behind them holds. A fixture builds the block
 * over a draft and counts the draft's change calls as saves, so a test can tell an edit that only
 * reaches the draft from one that also saves. Adding, removing, adopting, dismissing and locking
 * save at once; typing, pronoun chips and secrets wait for the next save. Removed rows and cards
 * are deleted later, so tests flush those deletions before they look at what is left. One test
 * fetches suggestions from a host instead of setting them by hand.
 */
#include "democompanions.h"
#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/storydraft.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "hoststate.h"
#include "inkfield.h"
#include "inklabel.h"
#include "motionpreference.h"
#include "pendingtask.h"
#include "selectchip.h"
#include "storeharness.h"
#include "storyhost.h"
#include "studio/companionblock.h"
#include "studio/companioncard.h"
#include "studio/companionpronouns.h"
#include "studio/suggestedcompanionrow.h"
#include "studiofield.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>

using HostAPI::DraftField;

namespace {
Domain::CharacterSeed companionSeed(const QString& name, const QString& role = QString())
{
    Domain::CharacterSeed s;
    s.name = name;
    s.role = role;
    return s;
}

// A companion block over a plain draft that counts its saves.
struct Companions {
    // Members are built in this order and destroyed in reverse. The draft is built from the
    // library and the block points at the draft, so the block has to stay last: it then goes
    // first.
    BundledLibrary content;
    StoryDraft draft{content};
    int saves = 0;
    std::unique_ptr<CompanionBlock> block;

    Companions()
    {
        // The callback captures this object's address, so the fixture must not be moved once it is
        // built. It is set before the block exists, so a save made while building the block would
        // be counted too.
        draft.onChange = [this] { ++saves; };
        block = std::make_unique<CompanionBlock>(StudioContext{.draft = &draft});
        block->resize(640, 900);
        // isVisible() is false for a child of a window that was not shown, so the visibility
        // checks need this.
        block->show();
    }
    // The list is asked for again on each call, so an index means the card's place now, which may
    // change after a removal.
    CompanionCard* card(int i) const { return block->cards().at(i); }
    SuggestedCompanionRow* row(int i) const { return block->suggestionRows().at(i); }
    // Deletions of rows and cards wait for the event loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Real key events reach the entry, so the field reacts as it does to a person typing. An empty
// text sends no key at all.
void type(InkField* field, const QString& text)
{
    field->entry()->setFocus();
    QTest::keyClicks(field->entry(), text);
}

// The slash stays when a part is missing, so "Wren/" has no role and "/ferry hand" has no name.
QStringList names(const QList<Domain::CharacterSeed>& seeds)
{
    QStringList list;
    for (const Domain::CharacterSeed& s : seeds)
        list.append(s.name + QLatin1Char('/') + s.role);
    return list;
}
} // namespace

// The companions of the new-story studio: cards, suggestions, pronouns, the lock.
class TestCompanionBlock : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The theme is one shared instance, so the
    // setting holds for the whole run.
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    // The loop at the end walks through all descendants. Qt gives some of its internal children
    // names starting with qt_, such as a scroll area's viewport, so those are let through.
    void anEmptyDraftShowsTheHeaderAndTheAddButtonOnly()
    {
        Companions c;
        QVERIFY(c.block->cards().isEmpty());
        QVERIFY(!c.block->suggestions()->isVisible());
        QVERIFY(c.block->addButton()->isVisible());
        QCOMPARE(c.block->addButton()->text(), QStringLiteral("Add someone"));
        QCOMPARE(c.block->addButton()->leadingSymbol(), std::optional<QString>(QStringLiteral("plus")));
        QCOMPARE(c.block->lockToggle()->accessibleName(), QStringLiteral("Lock companions"));
        QVERIFY(!c.block->lockToggle()->isLocked());
        // No control of the block names itself.
        for (QWidget* child : c.block->findChildren<QWidget*>())
            QVERIFY2(child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_")),
                     qPrintable(child->objectName()));
    }

    void threeAddsGiveThreeUnnamedCardsAndThreeSaves()
    {
        Companions c;
        for (int i = 0; i < 3; ++i)
            c.block->addButton()->click();
        QCOMPARE(c.saves, 3);
        QCOMPARE(c.draft.companions().size(), 3);
        QCOMPARE(c.block->cards().size(), 3);
        for (int i = 0; i < 3; ++i) {
            CompanionCard* card = c.card(i);
            // Card i must hold the very companion at place i of the draft, not just one with equal
            // content: three blank companions look alike.
            QCOMPARE(card->companion(), c.draft.companions().at(i));
            QVERIFY(card->isVisible());
            QCOMPARE(card->heading()->text(), QStringLiteral("Unnamed"));
            QCOMPARE(card->removeButton()->accessibleName(), QStringLiteral("Remove Unnamed"));
            QCOMPARE(card->removeButton()->symbol(), QStringLiteral("minus.circle"));
            QVERIFY(!card->more()->isOpen());
            QCOMPARE(card->more()->summary(), std::optional<QString>(QStringLiteral("looks, history, wants, secrets")));
        }
        // With no names to go by, the ids are what tells blank companions apart.
        QVERIFY(c.draft.companions().at(0)->id() != c.draft.companions().at(1)->id());
    }

    void anAddedCardEasesInUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void anAddedCardEasesInUnlessMotionIsReduced()
    {
        QFETCH(bool, reduce);
        const bool before = MotionPreference::reduceMotion();
        MotionPreference::setReduceMotion(reduce);
        Companions c;
        // Card 0 comes straight from the draft and card 1 from the button, so one block shows both
        // cases. Only the button's card may have an effect, and only with motion allowed.
        c.draft.addCompanion(); // a card the reader did not add appears at once
        c.block->addButton()->click();
        QVERIFY(!c.card(0)->graphicsEffect());
        // The effect is looked at right after the click, before the event loop can run the easing
        // to its end.
        QCOMPARE(c.card(1)->graphicsEffect() != nullptr, !reduce);
        MotionPreference::setReduceMotion(before);
    }

    void theShownNameIsTrimmedOrUnnamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "Unnamed";
        QTest::newRow("spaces only") << "    " << "Unnamed";
        QTest::newRow("padded") << "  Mara Vell  " << "Mara Vell";
        QTest::newRow("plain") << "Ike" << "Ike";
    }

    void theShownNameIsTrimmedOrUnnamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Companions c;
        c.block->addButton()->click();
        CompanionCard* card = c.card(0);
        type(card->nameField(), name);
        // The draft keeps the name exactly as typed, spaces included. Trimming and "Unnamed"
        // belong to the heading and the button's accessible name only.
        QCOMPARE(c.draft.companions().front()->name(), name);
        QCOMPARE(card->heading()->text(), shown);
        QCOMPARE(card->removeButton()->accessibleName(), QStringLiteral("Remove ") + shown);
        QCOMPARE(c.saves, 1); // typing saves nothing
    }

    void cardsStayWhileTheDraftChangesAround()
    {
        Companions c;
        c.block->addButton()->click();
        CompanionCard* first = c.card(0);
        first->more()->header()->click();
        QVERIFY(first->more()->isOpen());
        type(first->nameField(), QStringLiteral("Ada"));
        // After typing "Ada" the cursor stands at 3. Moving it to 1 leaves a trace: QLineEdit puts
        // the cursor at the end when its text is set anew, so a rewritten field would be noticed
        // below.
        auto* entry = qobject_cast<QLineEdit*>(first->nameField()->entry());
        entry->setCursorPosition(1);

        c.block->addButton()->click();
        c.draft.adopt(companionSeed(QStringLiteral("Cora")));
        // A host fill writes into the companion; the card shows it in place.
        c.draft.companions().front()->setAge(QStringLiteral("40"));
        // If the first card had been replaced, its deletion would be carried out here, before the
        // pointer is compared and used.
        Companions::settle();
        QCOMPARE(c.block->cards().size(), 3);
        QCOMPARE(c.card(0), first);
        QVERIFY(first->more()->isOpen());
        QCOMPARE(first->ageField()->text(), QStringLiteral("40"));
        QCOMPARE(entry->cursorPosition(), 1);
        QCOMPARE(c.card(2)->nameField()->text(), QStringLiteral("Cora"));
    }

    // There is one card before and one after, so the count alone proves nothing. The card must
    // hold the restored companion and show its role.
    void aRestoredDraftGetsCardsForItsOwnCompanions()
    {
        Companions c;
        c.block->addButton()->click();
        BundledLibrary voices;
        StoryDraft other(voices);
        other.adopt(companionSeed(QStringLiteral("Bram"), QStringLiteral("ferryman")));
        c.draft.restore(other.recovery());
        Companions::settle();
        QCOMPARE(c.block->cards().size(), 1);
        QCOMPARE(c.card(0)->companion(), c.draft.companions().front());
        QCOMPARE(c.card(0)->roleField()->text(), QStringLiteral("ferryman"));
    }

    void removingTakesExactlyThatCompanionAlsoWhenTwoShareAName()
    {
        Companions c;
        c.block->addButton()->click();
        c.block->addButton()->click();
        type(c.card(0)->nameField(), QStringLiteral("Sam"));
        type(c.card(1)->nameField(), QStringLiteral("Sam"));
        // The companion itself is kept for comparison, since the two share the name Sam and a look
        // at names could not tell which one was removed.
        const StoryDraft::Character kept = c.draft.companions().at(0);
        CompanionCard* keptCard = c.card(0);
        // The two adds have already saved, so the count starts again and covers the removal alone.
        c.saves = 0;

        c.card(1)->removeButton()->click();
        Companions::settle();
        QCOMPARE(c.saves, 1);
        QCOMPARE(c.draft.companions().size(), 1);
        QCOMPARE(c.draft.companions().front(), kept);
        QCOMPARE(c.block->cards(), QList<CompanionCard*>{keptCard});
    }

    void suggestionsShowNameAndRole()
    {
        Companions c;
        c.draft.setSuggestedCompanions({companionSeed(QStringLiteral("Cora"), QStringLiteral("cartographer")),
                                        companionSeed(QStringLiteral("Wren")), companionSeed(QString(), QStringLiteral("ferry hand"))});
        QVERIFY(c.block->suggestions()->isVisible());
        QCOMPARE(c.block->suggestionRows().size(), 3);
        QCOMPARE(c.row(0)->nameLabel()->text(), QStringLiteral("Cora"));
        QCOMPARE(c.row(0)->roleLabel()->text(), QStringLiteral("cartographer"));
        // Plain text keeps a name that contains markup from being rendered as rich text.
        QCOMPARE(c.row(0)->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(c.row(0)->addButton()->accessibleName(), QStringLiteral("Add Cora"));
        QCOMPARE(c.row(0)->addButton()->symbol(), QStringLiteral("plus.circle"));
        QCOMPARE(c.row(0)->dismissButton()->accessibleName(), QStringLiteral("Dismiss Cora"));
        QCOMPARE(c.row(0)->dismissButton()->symbol(), QStringLiteral("xmark.circle"));
        // Without a role there is no label at all, so code that uses roleLabel() has to check it
        // first.
        QVERIFY(!c.row(1)->roleLabel());
        QCOMPARE(c.row(2)->nameLabel()->text(), QStringLiteral("Unnamed"));
        QCOMPARE(c.row(2)->addButton()->accessibleName(), QStringLiteral("Add Unnamed"));
        QCOMPARE(c.row(2)->dismissButton()->accessibleName(), QStringLiteral("Dismiss Unnamed"));
    }

    void adoptingOrDismissingTakesEverySuggestionOfThatName_data()
    {
        QTest::addColumn<bool>("adopt");
        QTest::newRow("adopt") << true;
        QTest::newRow("dismiss") << false;
    }

    void adoptingOrDismissingTakesEverySuggestionOfThatName()
    {
        QFETCH(bool, adopt);
        Companions c;
        // The two Coras differ in role. Clicking the last one shows both rules at once: the
        // clicked row decides who is adopted, and the name decides which suggestions go.
        c.draft.setSuggestedCompanions({companionSeed(QStringLiteral("Cora"), QStringLiteral("cartographer")),
                                        companionSeed(QStringLiteral("Wren")),
                                        companionSeed(QStringLiteral("Cora"), QStringLiteral("smuggler"))});
        SuggestedCompanionRow* row = c.row(2);
        (adopt ? row->addButton() : row->dismissButton())->click();
        Companions::settle();
        // Two suggestions leave, and in the adopting case a companion arrives, but it is one
        // action and one save.
        QCOMPARE(c.saves, 1);
        QCOMPARE(names(c.draft.suggestedCompanions()), QStringList{QStringLiteral("Wren/")});
        QCOMPARE(c.block->suggestionRows().size(), 1);
        QCOMPARE(c.draft.companions().size(), adopt ? 1 : 0);
        QCOMPARE(c.block->cards().size(), adopt ? 1 : 0);
        if (adopt)
            QCOMPARE(c.draft.companions().front()->role(), QStringLiteral("smuggler"));
        QVERIFY(c.block->suggestions()->isVisible());

        // The last one takes the "Suggested" group with it.
        (adopt ? c.row(0)->addButton() : c.row(0)->dismissButton())->click();
        Companions::settle();
        QCOMPARE(c.saves, 2);
        QVERIFY(c.draft.suggestedCompanions().isEmpty());
        QVERIFY(c.block->suggestionRows().isEmpty());
        QVERIFY(!c.block->suggestions()->isVisible());
        // Adopting took the smuggler Cora first and Wren second, which makes two companions;
        // dismissing adds none.
        QCOMPARE(c.draft.companions().size(), adopt ? 2 : 0);
    }

    void moreSummaryShowsWhileNothingInsideIsFilled_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("summary");
        // Spaces alone count as nothing filled in, so the summary stays. The same holds for a
        // blank secret.
        QTest::newRow("blank appearance") << "appearance" << "   " << true;
        QTest::newRow("appearance") << "appearance" << "Tall" << false;
        QTest::newRow("history") << "history" << "Born at sea" << false;
        QTest::newRow("wants") << "wants" << "Home" << false;
        QTest::newRow("fears") << "fears" << "Fire" << false;
        QTest::newRow("a secret") << "secret" << "Took the key" << false;
        QTest::newRow("a blank secret") << "secret" << "   " << true;
    }

    void moreSummaryShowsWhileNothingInsideIsFilled()
    {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(bool, summary);
        Companions c;
        c.block->addButton()->click();
        CompanionCard* card = c.card(0);
        // The section is opened so that its fields can take focus and keys. It is closed again
        // before the last check, which is about the closed state.
        card->more()->header()->click();
        if (what == "secret") {
            card->secretsEditor()->entry()->setText(text);
            card->secretsEditor()->commit();
        } else {
            InkField* field = what == "appearance" ? card->appearanceField()
                              : what == "history"  ? card->historyField()
                              : what == "wants"    ? card->wantsField()
                                                   : card->fearsField();
            type(field, text);
        }
        const QString expected = summary ? QStringLiteral("looks, history, wants, secrets") : QString();
        // The rule is checked twice, once computed from the companion and once as the card shows
        // it, so a card that missed an update fails. An unset summary counts as empty here.
        QCOMPARE(CompanionCard::moreSummary(*c.draft.companions().front()), expected);
        QCOMPARE(card->more()->summary().value_or(QString()), expected);
        card->more()->header()->click();
        QCOMPARE(card->more()->isSummaryShown(), summary);
        QCOMPARE(c.saves, 1); // typing and adding a secret save nothing
    }

    void pronounChipsToggleWithoutSaving()
    {
        Companions c;
        c.block->addButton()->click();
        const StoryDraft::Character companion = c.draft.companions().front();
        const QList<SelectChip*>& chips = c.card(0)->pronouns()->chips();
        QCOMPARE(chips.size(), 3);
        // Chips are paired with the options by index, so both lists must keep the same order.
        const auto onChips = [&] {
            QStringList on;
            for (int i = 0; i < chips.size(); ++i) {
                if (chips[i]->isOn())
                    on.append(CompanionPronouns::options().at(i));
            }
            return on;
        };
        chips[1]->click();
        QCOMPARE(companion->pronouns(), QStringLiteral("she/her"));
        QCOMPARE(onChips(), QStringList{QStringLiteral("she/her")});
        chips[1]->click();
        QCOMPARE(companion->pronouns(), QString());
        QVERIFY(onChips().isEmpty());
        chips[1]->click();
        // Choosing another chip replaces the first, so at most one is on: she/her goes off as
        // they/them comes on.
        chips[2]->click();
        QCOMPARE(companion->pronouns(), QStringLiteral("they/them"));
        QCOMPARE(onChips(), QStringList{QStringLiteral("they/them")});
        // Pronouns no chip offers leave every chip off.
        companion->setPronouns(QStringLiteral("xe/xem"));
        QVERIFY(onChips().isEmpty());
        QCOMPARE(c.saves, 1);
    }

    void theLockHoldsTheWholeListAndSaves()
    {
        Companions c;
        c.block->lockToggle()->click();
        QVERIFY(c.draft.locked().count(DraftField::companions));
        QVERIFY(c.block->lockToggle()->isLocked());
        QCOMPARE(c.block->lockToggle()->accessibleName(), QStringLiteral("Unlock companions"));
        QCOMPARE(c.saves, 1);
        c.block->lockToggle()->click();
        QVERIFY(!c.draft.locked().count(DraftField::companions));
        QVERIFY(!c.block->lockToggle()->isLocked());
        QCOMPARE(c.saves, 2);

        // A restored hold shows held.
        BundledLibrary voices;
        StoryDraft held(voices);
        // The lock is set on another draft and arrives through its recovery copy, so the toggle
        // has to follow the restored draft without being clicked. The save count stays at 2
        // because restoring is no save.
        held.toggleLock(DraftField::companions);
        c.draft.restore(held.recovery());
        QVERIFY(c.block->lockToggle()->isLocked());
        QCOMPARE(c.saves, 2);
    }

    void editsReachTheCopyOnlyWithTheNextSave()
    {
        Companions c;
        QStringList savedNames;
        // This replaces the fixture's own callback, so it has to count the saves itself. It takes
        // a copy at the moment of each save, and `savedNames` describes only the latest one.
        c.draft.onChange = [&] {
            ++c.saves;
            const StoryDraftRecovery copy = c.draft.recovery();
            savedNames.clear();
            for (const Domain::CharacterSeed& s : copy.companions)
                savedNames.append(s.name + QLatin1Char('|') + s.pronouns + QLatin1Char('|') + s.secrets.join(','));
        };
        c.block->addButton()->click();
        CompanionCard* card = c.card(0);
        type(card->nameField(), QStringLiteral("Ada"));
        card->pronouns()->chips().at(0)->click();
        card->secretsEditor()->entry()->setText(QStringLiteral("Knows the way"));
        card->secretsEditor()->commit();
        QCOMPARE(c.saves, 1);
        // The only copy so far was made when the card was added, before any typing, so its name,
        // pronouns and secrets are all empty and just the two bars remain.
        QCOMPARE(savedNames, QStringList{QStringLiteral("||")});
        // Locking has nothing to do with the edits, but it saves, and that copy carries what was
        // typed, chosen and added since the last one.
        c.block->lockToggle()->click();
        QCOMPARE(c.saves, 2);
        QCOMPARE(savedNames, QStringList{QStringLiteral("Ada|he/him|Knows the way")});
    }

    void theHostsSuggestionsArriveWithAFillAndGoByName()
    {
        testsupport::StoreHarness h;
        {
            // The inner block ends the guard before the request goes out, so the test does not
            // hold the host's lock while it waits for the answer.
            auto guard = h.host().lock();
            h.host().state().suggestedCompanions = storyhost::demoSuggestedCompanions();
        }
        Companions c;
        c.block->addButton()->click();
        CompanionCard* card = c.card(0);
        testsupport::Pending<std::optional<HostAPI::DraftGenerateResponse>> fill(
            h.store().generateDraft(c.draft.generateRequest({DraftField::title})));
        QVERIFY(fill.waitUntilDone());
        QVERIFY(fill.result().has_value());
        // Only the title was asked for and only the title is merged as a field, yet the
        // suggestions come along with the response.
        c.draft.merge(*fill.result(), {DraftField::title});
        // With and without a role, without a name, and one name twice.
        QCOMPARE(names(c.draft.suggestedCompanions()),
                 (QStringList{"Cora/cartographer", "Wren/", "/ferry hand", "Cora/her sister, a smuggler"}));
        QCOMPARE(c.block->suggestionRows().size(), 4);
        QVERIFY(!c.row(1)->roleLabel());
        QCOMPARE(c.row(2)->nameLabel()->text(), QStringLiteral("Unnamed"));
        QCOMPARE(c.card(0), card);

        c.row(0)->addButton()->click();
        Companions::settle();
        // Both Coras are gone although their roles differ, since suggestions leave by name. The
        // companion added is the cartographer, from the row that was clicked.
        QCOMPARE(names(c.draft.suggestedCompanions()), (QStringList{"Wren/", "/ferry hand"}));
        QCOMPARE(c.draft.companions().size(), 2);
        QCOMPARE(c.card(1)->nameField()->text(), QStringLiteral("Cora"));
        QCOMPARE(c.card(1)->roleField()->text(), QStringLiteral("cartographer"));
        QCOMPARE(c.card(0), card);
    }

    void aBlankCardNeverReachesTheStory()
    {
        Companions c;
        c.block->addButton()->click();
        c.block->addButton()->click();
        c.block->addButton()->click();
        // A nature is enough to make a companion count, even without a name. Of three cards only
        // this one is sent: the first is blank and the third has nothing but pronouns.
        type(c.card(1)->natureField(), QStringLiteral("Quiet"));
        c.card(2)->pronouns()->chips().at(2)->click(); // pronouns alone are no content
        const HostAPI::CreateStoryRequest request = c.draft.request();
        QCOMPARE(request.companions.size(), 1);
        QCOMPARE(request.companions.front().nature, QStringLiteral("Quiet"));
    }
};

// Widgets need a QApplication, which this main creates before it runs the tests.
QTEST_MAIN(TestCompanionBlock)
#include "tst_companionblock.moc"
