/*
 * Takes a story draft through its whole recovery path: the draft gives a Recovery record, the
 * draft store writes and reads it as JSON, and a new draft is restored from what was read. Reading
 * and restoring are checked apart, because they treat odd input differently: a read either accepts
 * or refuses the whole record, while a restore drops members it does not know and fills in
 * defaults. Input for the reading cases starts as the real JSON of a fresh draft with a small
 * change, placed at the path the store itself names. The voice library has to be loaded before a
 * draft is built on it.
 */
#include "drafting/bundledlibrary.h"
#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "voicefile.h"
#include "jsonsettings.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using HostAPI::DraftField;
using Recovery = StoryDraft::Recovery;

namespace {
// The recovery JSON of a fresh draft, changed by `change`.
QByteArray freshCopyWith(const BundledLibrary& voices, const std::function<void(wire::Json&)>& change)
{
    // Starting from the encoder's real output keeps the rest of the record valid, so when a read
    // is refused, the change is the reason.
    StoryDraft draft(voices);
    wire::Json json = wire::Json::parse(JsonEncoder::quorlin().encode(draft.recovery()).toStdString());
    change(json);
    return QByteArray::fromStdString(json.dump());
}
} // namespace

class TestStoryDraftRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by initTestCase and used for the drafts built in this class. m_dir is declared above
    // it, so the directory outlives the library.
    BundledLibrary m_voices;

    // Reads `bytes` as the store reads a creation copy from disk.
    std::optional<Recovery> readAsStored(const QByteArray& bytes)
    {
        // A new directory for each call, so a copy written for one table row cannot be found by
        // the next.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("d.json")), JsonSettings::format());
        DraftStore store(settings, dir.filePath(QStringLiteral("drafts")));
        // The store names the path, so the bytes land exactly where the read at the end will look.
        // The folders are made first because QFile does not create missing ones.
        const QString path = store.copyPath(QStringLiteral("ID"), QString(), DraftEditor::creation);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return std::nullopt;
        f.write(bytes);
        // QFile buffers writes; closing flushes the bytes before the store reads the same path.
        f.close();
        return store.read<Recovery>(QStringLiteral("ID"), QString(), DraftEditor::creation);
    }

private slots:
    // Qt Test runs this once, before the first test function.
    void initTestCase()
    {
        loadVoices(m_voices, m_dir, heraldVoices);
    }

    // Many of the values carry stray spaces, or differ only in case, so that the checks after the
    // restore can tell text kept as typed from text that was cleaned.
    void roundTripThroughTheDraftStore()
    {
        StoryDraft draft(m_voices);
        draft.setTitle(QStringLiteral("  Spaced title  "));
        draft.setPremise(QStringLiteral("An idea\n"));
        draft.setThemes({QStringLiteral(" loss "), QStringLiteral("Loss")});
        draft.setWorldTheme(QStringLiteral("moor"));
        draft.setWorldImageStyle(QStringLiteral("ink"));
        draft.protagonist()->setName(QStringLiteral("  Ada "));
        draft.protagonist()->setPronouns(QStringLiteral(" she/her "));
        draft.protagonist()->toggleArchetype(QStringLiteral("herald"), 2);
        // Only the humor is set. The cadence checked in the record further down therefore has to
        // come from the archetype.
        Domain::VoiceProfile own;
        own.humor = QStringLiteral("dry");
        draft.protagonist()->setVoice(own);
        draft.addCompanion();
        draft.companions().last()->setName(QStringLiteral(" Bo "));
        draft.companions().last()->setPronouns(QStringLiteral("he/him"));
        // These collapse on restore: " s " is trimmed to "s", and "S" is then the same secret
        // apart from case, so one is left. The themes above hold a similar pair and keep both.
        draft.companions().last()->setSecrets({QStringLiteral(" s "), QStringLiteral("S")});
        draft.addCompanion();  // no content: kept by the copy all the same
        draft.setDirection(QStringLiteral(" quiet "));
        draft.setGameMode(QStringLiteral("tabletop"));
        draft.setWriter(QStringLiteral("w2"));
        draft.setChoices(false);
        draft.setGenres({QStringLiteral("Gothic")});
        draft.setControls({{HostAPI::DraftControl::hopefulBleak, 4}});
        draft.setRomance(Domain::RomanceWeight::important);
        draft.toggleLock(DraftField::title);
        draft.toggleLock(DraftField::companions);
        Domain::CharacterSeed suggestion;
        suggestion.name = QStringLiteral("Cy");
        draft.setSuggestedCompanions({suggestion});
        // A route without a model still counts as a generation. Only when both are empty does a
        // restore give none.
        draft.setLastGeneration(StoryDraft::Generation{QStringLiteral("route"), QString()});
        draft.setPerspective(Domain::Perspective::first);
        draft.setRules(Domain::RulesMode::strict);
        draft.setQuality(Domain::QualityMode::studio);
        draft.setResponseWords(800);
        draft.setImageStyle(QStringLiteral("charcoal"));
        draft.setAutoIllustrate(true);
        draft.setExpression(Domain::Expression::restrained);
        draft.setVisualsEnabled(true);
        draft.setImageFrequency(Domain::ImageFrequency::lavish);
        draft.setImageProvider(Domain::ImageProvider::grokImagine);
        draft.setImageWorkflow(QStringLiteral("wf"));

        const Recovery copy = draft.recovery();
        // The record does not follow the order of locking: title was locked first, yet companions
        // stands before it.
        QCOMPARE(copy.locked, (QList<QString>{"companions", "title"}));
        // The record holds the voice as worked out, the archetype's cadence joined with the
        // reader's own humor. The restored character gives back just the reader's notes, which is
        // why it is compared with `own` below.
        QCOMPARE(copy.protagonist.voice.cadence, QStringLiteral("rolling"));
        QCOMPARE(copy.protagonist.voice.humor, QStringLiteral("dry"));

        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("d.json")), JsonSettings::format());
        {
            // This store is gone before the next one opens the same folder, so nothing it kept in
            // memory can answer the read.
            DraftStore store(settings, dir.filePath(QStringLiteral("drafts")));
            QVERIFY(store.save(QStringLiteral("ID"), QString(), DraftEditor::creation, copy));
        }
        DraftStore restarted(settings, dir.filePath(QStringLiteral("drafts")));
        const auto read = restarted.read<Recovery>(QStringLiteral("ID"), QString(), DraftEditor::creation);
        QVERIFY(read);
        QCOMPARE(*read, copy);

        StoryDraft restored(m_voices);
        // Restoring puts a new protagonist in place instead of refilling the old one. Whoever
        // holds the old one must fetch it again when protagonistChanged arrives, which happens
        // once per restore.
        const auto oldProtagonist = restored.protagonist();
        QSignalSpy protagonistChanged(&restored, &StoryDraft::protagonistChanged);
        restored.restore(*read);
        QCOMPARE(protagonistChanged.count(), 1);
        QVERIFY(restored.protagonist() != oldProtagonist);

        // Texts as typed.
        QCOMPARE(restored.title(), QStringLiteral("  Spaced title  "));
        QCOMPARE(restored.premise(), QStringLiteral("An idea\n"));
        QCOMPARE(restored.themes(), (QList<QString>{" loss ", "Loss"}));
        QCOMPARE(restored.direction(), QStringLiteral(" quiet "));
        // Characters come back trimmed and cleaned, with new ids; what the
        // reader chose (pronouns, their own voice notes) as chosen.
        QCOMPARE(restored.protagonist()->name(), QStringLiteral("Ada"));
        QCOMPARE(restored.protagonist()->pronouns(), QStringLiteral(" she/her "));
        QCOMPARE(restored.protagonist()->voice(), own);
        QCOMPARE(restored.protagonist()->archetypeIDs(), QList<QString>{"herald"});
        QVERIFY(restored.protagonist()->id() != draft.protagonist()->id());
        QCOMPARE(restored.companions().size(), 2);
        QCOMPARE(restored.companions().first()->name(), QStringLiteral("Bo"));
        QCOMPARE(restored.companions().first()->pronouns(), QStringLiteral("he/him"));
        // This companion had no voice notes, so its own voice comes back empty.
        QCOMPARE(restored.companions().first()->voice(), Domain::VoiceProfile{});
        QCOMPARE(restored.companions().first()->secrets(), QList<QString>{"s"});
        // The companion without content is still second in the list after the round trip.
        QVERIFY(!restored.companions().last()->hasContent());
        // Everything else as it was.
        QCOMPARE(restored.worldTheme(), QStringLiteral("moor"));
        QCOMPARE(restored.worldImageStyle(), QStringLiteral("ink"));
        QCOMPARE(restored.gameMode(), QStringLiteral("tabletop"));
        QCOMPARE(restored.writer(), QStringLiteral("w2"));
        QCOMPARE(restored.choices(), false);
        QCOMPARE(restored.genres(), QList<QString>{"Gothic"});
        QCOMPARE(restored.controls(), draft.controls());
        QCOMPARE(restored.romance(), Domain::RomanceWeight::important);
        QCOMPARE(restored.lockedIDs(), draft.lockedIDs());
        QCOMPARE(restored.suggestedCompanions(), draft.suggestedCompanions());
        QCOMPARE(restored.lastGeneration(), (StoryDraft::Generation{QStringLiteral("route"), QString()}));
        QCOMPARE(restored.perspective(), Domain::Perspective::first);
        QCOMPARE(restored.rules(), Domain::RulesMode::strict);
        QCOMPARE(restored.quality(), Domain::QualityMode::studio);
        QCOMPARE(restored.responseWords(), 800);
        QCOMPARE(restored.imageStyle(), QStringLiteral("charcoal"));
        QVERIFY(restored.autoIllustrate());
        QCOMPARE(restored.expression(), Domain::Expression::restrained);
        QVERIFY(restored.visualsEnabled());
        QCOMPARE(restored.imageFrequency(), Domain::ImageFrequency::lavish);
        QCOMPARE(restored.imageProvider(), Domain::ImageProvider::grokImagine);
        QCOMPARE(restored.imageWorkflow(), QStringLiteral("wf"));
        // A second copy of the restored draft is the same record.
        const Recovery again = restored.recovery();
        // Compared field by field before the whole record, so that a failure points at the field.
        QCOMPARE(again.protagonist.voice, copy.protagonist.voice);
        QCOMPARE(again.protagonistPronouns, copy.protagonistPronouns);
        QCOMPARE(again.companions.first().pronouns, QStringLiteral("he/him"));
        // Equal although the restored characters have new ids, so ids play no part in comparing
        // two records.
        QCOMPARE(again, copy);
    }

    // Looks at the encoded text itself, since a read that fills in defaults would hide a key that
    // was not written.
    void freshDraftCopyWritesEveryRequiredKey()
    {
        StoryDraft draft(m_voices);
        draft.setPerspective(std::nullopt);
        const QByteArray json = JsonEncoder::quorlin().encode(draft.recovery());
        // A draft that was never generated writes two empty strings here instead of leaving the
        // keys out.
        QVERIFY(json.contains(R"("lastGenerationRoute":"","lastGenerationModel":"","agency":"player")"));
        // An unset perspective is left out altogether and not written as null.
        QVERIFY(!json.contains("perspective"));
        QVERIFY(!json.contains("null"));
        QVERIFY(json.endsWith(R"("imageWorkflow":"auto","writer":"current","choices":true})"));
        QVERIFY(json.startsWith(R"({"title":"","premise":"","world":"","worldTheme":"",)"));
    }

    // The second column says whether the store gives back a record at all; what a restore makes of
    // it is tested separately.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        using J = wire::Json;
        const auto with = [&](std::function<void(J&)> change) { return freshCopyWith(m_voices, change); };

        // The unchanged copy must read, otherwise the refusals below would prove nothing.
        QTest::newRow("fresh") << with([](J&) {}) << true;
        QTest::newRow("without the three optionals")
            << with([](J& j) { j.erase("perspective"); j.erase("writer"); j.erase("choices"); }) << true;
        // For these three keys null means the same as missing. A null title, further down, is
        // refused.
        QTest::newRow("optionals null")
            << with([](J& j) { j["perspective"] = nullptr; j["writer"] = nullptr; j["choices"] = nullptr; }) << true;
        // Unknown keys are passed over, so a record with additional keys can still be read.
        QTest::newRow("extra key") << with([](J& j) { j["future"] = {1, 2}; }) << true;
        QTest::newRow("without genres") << with([](J& j) { j.erase("genres"); }) << false;
        QTest::newRow("without protagonistPronouns") << with([](J& j) { j.erase("protagonistPronouns"); }) << false;
        QTest::newRow("null title") << with([](J& j) { j["title"] = nullptr; }) << false;
        // An unknown name refuses the whole record; it does not fall back to a default.
        QTest::newRow("unknown romance") << with([](J& j) { j["romance"] = "slow-burn"; }) << false;
        QTest::newRow("unknown image provider") << with([](J& j) { j["imageProvider"] = "OpenAI"; }) << false;
        // Perspective may be missing, but a value that is present has to be a known one.
        QTest::newRow("unknown perspective") << with([](J& j) { j["perspective"] = "fourth"; }) << false;
        // The nested braces build an object, so controls becomes {"hopefulBleak": "3"}, with a
        // string where a number belongs.
        QTest::newRow("control not an integer") << with([](J& j) { j["controls"] = {{"hopefulBleak", "3"}}; }) << false;
        QTest::newRow("responseWords a fraction") << with([](J& j) { j["responseWords"] = 1.5; }) << false;
        QTest::newRow("protagonist without voice") << with([](J& j) { j["protagonist"].erase("voice"); }) << false;
        // Of the character's keys only voice is required. It may be an empty object, and a null
        // name is accepted.
        QTest::newRow("lenient seed keys")
            << with([](J& j) { j["protagonist"] = {{"voice", J::object()}, {"name", nullptr}}; }) << true;
        // JSON cut off in the middle gives no record and must not throw out of the read.
        QTest::newRow("not json") << QByteArray("{\"title\":") << false;
    }
    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QCOMPARE(readAsStored(json).has_value(), reads);
    }

    // Uses records that read well but hold gaps and unknown names, and checks what a restore makes
    // of them.
    void restoringDefaultsAndUnknownMembers()
    {
        using J = wire::Json;
        const auto copy = readAsStored(freshCopyWith(m_voices, [](J& j) {
            j.erase("perspective");
            j.erase("writer");
            j.erase("choices");
            // The unknown control sadHappy is dropped on restore, while hopefulBleak keeps its -2,
            // negative as it is.
            j["controls"] = {{"hopefulBleak", -2}, {"sadHappy", 5}};
            // The duplicate and the unknown field name fall away on restore, which leaves one
            // lock, premise.
            j["locked"] = {"premise", "premise", "protagonist.mood"};
            j["lastGenerationRoute"] = "";
            j["lastGenerationModel"] = "";
        }));
        QVERIFY(copy);
        QCOMPARE(copy->perspective, std::nullopt);
        StoryDraft draft(m_voices);
        // Values other than the defaults, so the checks below fail if the restore merely leaves
        // alone what the record lacks.
        draft.setWriter(QStringLiteral("other"));
        draft.setChoices(false);
        draft.setLastGeneration(StoryDraft::Generation{QStringLiteral("r"), QStringLiteral("m")});
        draft.restore(*copy);
        QCOMPARE(draft.perspective(), std::nullopt);
        // With the premise and the pronouns filled in, the missing perspective is what remaining()
        // asks for.
        draft.setPremise(QStringLiteral("idea"));
        draft.protagonist()->setPronouns(QStringLiteral("she/her"));
        QCOMPARE(draft.remaining(), QStringLiteral("Choose a perspective."));
        QCOMPARE(draft.writer(), QStringLiteral("current"));
        QVERIFY(draft.choices());
        QCOMPARE(draft.controls(), (QMap<HostAPI::DraftControl, qint64>{{HostAPI::DraftControl::hopefulBleak, -2}}));
        QCOMPARE(draft.locked(), std::set<DraftField>{DraftField::premise});
        QCOMPARE(draft.lastGeneration(), std::nullopt);

        // Restored into the same draft as before, so it also has to replace the unset perspective
        // and the default choices.
        const auto chosen = readAsStored(freshCopyWith(m_voices, [](J& j) {
            j["perspective"] = "first";
            j["choices"] = false;
            j["lastGenerationModel"] = "m";
        }));
        QVERIFY(chosen);
        draft.restore(*chosen);
        QCOMPARE(draft.perspective(), Domain::Perspective::first);
        QVERIFY(!draft.choices());
        // A model alone is enough for a generation; its route stays empty.
        QCOMPARE(draft.lastGeneration(), (StoryDraft::Generation{QString(), QStringLiteral("m")}));
    }

    // The record must not follow edits made to the draft after it was taken.
    void aCopyIsAValue()
    {
        StoryDraft draft(m_voices);
        draft.setTitle(QStringLiteral("Before"));
        const Recovery copy = draft.recovery();
        draft.setTitle(QStringLiteral("After"));
        QCOMPARE(copy.title, QStringLiteral("Before"));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStoryDraftRecovery)
#include "tst_storydraftrecovery.moc"
