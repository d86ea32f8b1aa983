// A story begun from the studio carries what the reader set in every part of
// it: the companions with their chosen voices and the telling choices reach
// the host's create request, and a blank companion does not.

#include "archetypetesting.h"
#include "disclosure.h"
#include "inkfield.h"
#include "studio/archetypepickerview.h"
#include "studio/archetyperow.h"
#include "studio/companionblock.h"
#include "studio/characterdetailsblock.h"
#include "studio/companioncard.h"
#include "studio/companionpronouns.h"
#include "studio/moreoptions.h"
#include "studio/notesblock.h"
#include "studio/premiseblock.h"
#include "studio/tellingblock.h"
#include "studio/voicesection.h"
#include "studiotesting.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace studiotesting;

namespace {

void typeInto(QWidget* entry, const QString& text)
{
    entry->setFocus();
    QTest::keyClicks(entry, text);
}

void openSection(Studio& s, const QString& label)
{
    auto* section = s.find<Disclosure>(QStringLiteral("create.more.") + label);
    QVERIFY2(section, qPrintable(label));
    section->header()->click();
    QTRY_VERIFY(section->isOpen());
}

} // namespace

class TestStudioBegin : public QObject {
    Q_OBJECT
private slots:
    void aStoryBegunCarriesCompanionsVoicesAndTelling()
    {
        Studio s;
        archetypetesting::LibraryFolder library(s.content);
        s.open();

        typeInto(s.view->premiseBlock()->field()->entry(),
                 QStringLiteral("A ferry crosses at midnight."));
        s.click(QStringLiteral("create.pronouns.she/her"));
        s.click(QStringLiteral("create.perspective.second"));

        // Two companions: one named and given a voice, one left blank.
        openSection(s, QStringLiteral("Companions"));
        CompanionBlock* block = s.view->moreOptions()->companions();
        block->addButton()->click();
        block->addButton()->click();
        QTRY_COMPARE(block->cards().size(), 2);
        CompanionCard* card = block->cards().front();
        typeInto(card->nameField()->entry(), QStringLiteral("Mara"));
        card->voiceSection()->voiceButton()->click();
        QTRY_VERIFY(s.view->voiceSheet() && s.view->voiceSheet()->isVisible());
        auto* picker = s.view->voiceSheet()->findChild<ArchetypePickerView*>();
        QVERIFY(picker);
        QCOMPARE(picker->character(), card->companion());
        ArchetypeRow* herald = nullptr;
        for (ArchetypeRow* row : picker->rows())
            if (row->archetype().id == QStringLiteral("epic-herald"))
                herald = row;
        QVERIFY(herald);
        herald->choiceButton()->click();
        picker->doneButton()->click();
        QTRY_VERIFY(!s.view->voiceSheet());
        QCOMPARE(card->voiceSection()->voiceButton()->text(), QStringLiteral("Change voice"));

        // Telling: tabletop play, strict rules, restrained expression, no choices.
        openSection(s, QStringLiteral("Style"));
        s.click(QStringLiteral("create.gameMode.tabletop"));
        // Freeform, Gentle, Strict.
        s.view->moreOptions()->telling()->ruleChips().at(2)->click();
        s.click(QStringLiteral("create.expression.restrained"));

        // Notes for the writer travel as the story's notes and focus.
        openSection(s, QStringLiteral("Notes for the writer"));
        typeInto(s.view->moreOptions()->notes()->directionField()->entry(), QStringLiteral("  No dream endings. "));

        s.click(QStringLiteral("create.begin"));
        QTRY_COMPARE(s.created, QStringList{QStringLiteral("story_new_1")});
        QCOMPARE(s.count("POST", "/v1/stories"), 1);
        const QJsonObject body = bodyOf(s.host().requests("POST", "/v1/stories").front());

        QCOMPARE(body.value("premise").toString(), QStringLiteral("A ferry crosses at midnight."));
        QCOMPARE(body.value("protagonist").toObject().value("pronouns").toString(), QStringLiteral("she/her"));
        const QJsonArray companions = body.value("companions").toArray();
        QCOMPARE(companions.size(), 1);
        const QJsonObject mara = companions.first().toObject();
        QCOMPARE(mara.value("name").toString(), QStringLiteral("Mara"));
        // The chosen archetype's voice is composed into the companion's own.
        QCOMPARE(mara.value("voice").toObject().value("cadence").toString(), QStringLiteral("long rolling sentences"));
        QCOMPARE(body.value("gameMode").toString(), QStringLiteral("tabletop"));
        QCOMPARE(body.value("rules").toString(), QStringLiteral("strict"));
        QCOMPARE(body.value("expression").toString(), QStringLiteral("restrained"));
        QCOMPARE(body.value("storyNotes").toString(), QStringLiteral("No dream endings."));
    }

    // A process killed after the reader's choices, and started again: every
    // choice comes back, and the story begun then carries them.
    void choicesSurviveAKillAndARestart()
    {
        Studio s;
        archetypetesting::LibraryFolder library(s.content);
        s.open();
        typeInto(s.view->premiseBlock()->field()->entry(),
                 QStringLiteral("A ferry crosses at midnight."));
        s.click(QStringLiteral("create.pronouns.they/them"));
        openSection(s, QStringLiteral("Companions"));
        CompanionBlock* block = s.view->moreOptions()->companions();
        block->addButton()->click();
        QTRY_COMPARE(block->cards().size(), 1);
        CompanionCard* card = block->cards().front();
        typeInto(card->nameField()->entry(), QStringLiteral("Mara"));
        card->voiceSection()->talk()->header()->click();
        typeInto(card->voiceSection()->fields().at(3)->entry(), QStringLiteral("Bone dry"));
        // The last thing the reader does: she/her for Mara.
        card->pronouns()->chips().at(1)->click();
        QCOMPARE(card->companion()->pronouns(), QStringLiteral("she/her"));

        // Killed: the choices are on disk as they were made, before any
        // pause in typing or the studio's going would have written them.
        const QJsonObject kept = s.copy();
        QCOMPARE(kept.value("protagonistPronouns").toString(), QStringLiteral("they/them"));
        QCOMPARE(kept.value("companions").toArray().first().toObject().value("pronouns").toString(),
                 QStringLiteral("she/her"));
        s.view.reset();
        s.h.restart();
        s.sparks = std::make_unique<SparkLibrary>(s.h.settings());
        finish(s.store().probe({.announced = true, .catchUp = true}));
        s.store().setCreatingStory(true);
        s.open();
        QCOMPARE(s.draft().protagonist()->pronouns(), QStringLiteral("they/them"));
        QCOMPARE(s.draft().companions().size(), 1);
        const StoryDraft::Character mara = s.draft().companions().front();
        QCOMPARE(mara->name(), QStringLiteral("Mara"));
        QCOMPARE(mara->pronouns(), QStringLiteral("she/her"));
        QCOMPARE(mara->voice().humor, QStringLiteral("Bone dry"));

        s.click(QStringLiteral("create.begin"));
        QTRY_COMPARE(s.created.size(), 1);
        const QJsonObject body = bodyOf(s.host().requests("POST", "/v1/stories").front());
        const QJsonObject sent = body.value("companions").toArray().first().toObject();
        QCOMPARE(sent.value("pronouns").toString(), QStringLiteral("she/her"));
        QCOMPARE(sent.value("voice").toObject().value("humor").toString(),
                 QStringLiteral("Bone dry"));
        QCOMPARE(body.value("protagonist").toObject().value("pronouns").toString(),
                 QStringLiteral("they/them"));
    }

    // The voice button of "Your character" edits the protagonist of the
    // moment, also after a restore replaced it.
    void theReadersVoiceButtonPicksForTheCurrentProtagonist()
    {
        Studio s;
        archetypetesting::LibraryFolder library(s.content);
        s.open();
        s.draft().restore(recoveryWith(QStringLiteral("Another idea")));
        openSection(s, QStringLiteral("Your character"));
        VoiceSection* section = s.view->moreOptions()->characterDetails()->voiceSection();
        QVERIFY(section);
        section->voiceButton()->click();
        QTRY_VERIFY(s.view->voiceSheet() && s.view->voiceSheet()->isVisible());
        auto* picker = s.view->voiceSheet()->findChild<ArchetypePickerView*>();
        QCOMPARE(picker->character(), s.draft().protagonist());
        picker->rows().front()->choiceButton()->click();
        QCOMPARE(s.draft().protagonist()->archetypeIDs(), QStringList{picker->rows().front()->archetype().id});
        QCOMPARE(section->voiceButton()->text(), QStringLiteral("Change voice"));
    }
};

QTEST_MAIN(TestStudioBegin)
#include "tst_studiobegin.moc"
