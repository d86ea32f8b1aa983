/*
 * Checks how a CharacterDraft collects what is known of a character and exchanges it with
 * CharacterSeed values. Setters fill a draft, seed() and payloadSeed() turn it into a full or a
 * reduced seed, and the constructor and adoptCreative() take a seed's content back in under
 * different rules. The list cleaning that seeds rely on is tested by itself through cleaned(). A
 * BundledLibrary is needed only for the full seed, whose voice is composed from the chosen
 * archetypes, so it must be loaded before seed() is called.
 */
#include "drafting/bundledlibrary.h"
#include "drafting/characterdraft.h"
#include "cleaned.h"
#include "voicefile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The two archetypes overlap on purpose: both have a cadence, and "Nods" and "nods" differ only in
// case, so a composed voice shows both joining and the removal of repeats.
void loadHeraldAndFool(BundledLibrary& library, const QTemporaryDir& dir)
{
    loadVoices(library, dir, R"({"archetypes":[
        {"id":"herald","name":"Herald","tradition":"Epic","cadence":"rolling","physicalTells":["bows","Nods"]},
        {"id":"fool","name":"Fool","tradition":"Comedy","cadence":"quick","humor":"teasing","physicalTells":["nods"]}]})");
    // A failing QCOMPARE returns from this helper only; the calling test is marked failed but runs
    // on.
    QCOMPARE(library.archetypes().size(), 2);
}

// Pronouns, voice, ownership and storytellerID are filled so that a test can tell a value left
// behind from one that was never there. The spaces in the name and the repeated secret show
// whether a draft cleans what it receives.
Domain::CharacterSeed fullSeed()
{
    Domain::CharacterSeed s;
    s.name = QStringLiteral(" Ada ");
    s.pronouns = QStringLiteral("she/her");
    s.age = QStringLiteral("30");
    s.role = QStringLiteral("pilot");
    s.appearance = QStringLiteral("tall");
    s.nature = QStringLiteral("calm");
    s.history = QStringLiteral("war");
    s.desire = QStringLiteral("home");
    s.fear = QStringLiteral("water");
    s.secrets = {QStringLiteral(" a "), QStringLiteral("A")};
    s.voice.cadence = QStringLiteral("slow");
    s.archetypes = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    s.playerOwned = true;
    s.storytellerID = QStringLiteral("character_1");
    return s;
}
} // namespace

class TestCharacterDraft : public QObject {
    Q_OBJECT
private slots:
    void cleanedLists_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Entries are trimmed before they are compared, and the first spelling wins: "  Grief "
        // becomes "Grief", and "grief" is then a repeat.
        QTest::newRow("repeats, blanks, spaces")
            << QStringList{"  Grief ", "grief", "", "   ", "Hope"} << QStringList{"Grief", "Hope"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("only blank") << QStringList{"", " \n", "\t"} << QStringList{};
        // Only the ends are trimmed. "A  B" repeats "a  b", but "a b" with a single space is a
        // different entry.
        QTest::newRow("inner spaces kept") << QStringList{"a  b", "A  B", "a b"} << QStringList{"a  b", "a b"};
        // Case folding has to reach beyond ASCII, or the three spellings would all remain.
        QTest::newRow("unicode case") << QStringList{"Ärger", "ärger", "ÄRGER"} << QStringList{"Ärger"};
    }
    void cleanedLists()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QCOMPARE(cleaned(entries), expected);
    }

    void toggleArchetype_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("toggled");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("add to empty") << QStringList{} << "a" << 2 << QStringList{"a"};
        // The list is in order of choice, so going over the limit drops entries from the front.
        QTest::newRow("third drops the oldest") << QStringList{"a", "b"} << "c" << 2 << QStringList{"b", "c"};
        QTest::newRow("chosen one unchosen") << QStringList{"b", "c"} << "b" << 2 << QStringList{"c"};
        // A stored list may already exceed the limit. Adding "d" to a, b, c with limit 2 drops two
        // entries, not one, and leaves c, d.
        QTest::newRow("three stored, new one") << QStringList{"a", "b", "c"} << "d" << 2 << QStringList{"c", "d"};
        // Unchoosing removes one occurrence, the first; the later "a" stays.
        QTest::newRow("twice stored, first removed") << QStringList{"a", "b", "a"} << "a" << 2 << QStringList{"b", "a"};
        // With limit zero, not even the newly chosen id remains.
        QTest::newRow("limit zero") << QStringList{} << "a" << 0 << QStringList{};
        QTest::newRow("case counts") << QStringList{"a"} << "A" << 2 << QStringList{"a", "A"};
    }
    void toggleArchetype()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, toggled);
        QFETCH(int, limit);
        QFETCH(QStringList, after);
        CharacterDraft draft;
        draft.setArchetypeIDs(before);
        draft.toggleArchetype(toggled, limit);
        QCOMPARE(draft.archetypeIDs(), after);
    }

    void isNamed()
    {
        CharacterDraft draft;
        QVERIFY(!draft.isNamed());
        draft.setName(QStringLiteral(" \n\t"));
        QVERIFY(!draft.isNamed());
        draft.setName(QStringLiteral(" Bo "));
        QVERIFY(draft.isNamed());
    }

    void changeSignalsFireOnlyOnRealChanges()
    {
        CharacterDraft draft;
        QSignalSpy name(&draft, &CharacterDraft::nameChanged);
        QSignalSpy voice(&draft, &CharacterDraft::voiceChanged);
        draft.setName(QStringLiteral("Ada"));
        draft.setName(QStringLiteral("Ada"));
        QCOMPARE(name.count(), 1);
        // A default profile equals the one a new draft holds, so setting it sends nothing. Of the
        // two later calls with "slang", only the first is a change.
        Domain::VoiceProfile v;
        draft.setVoice(v);
        QCOMPARE(voice.count(), 0);
        v.avoid = {QStringLiteral("slang")};
        draft.setVoice(v);
        draft.setVoice(v);
        QCOMPARE(voice.count(), 1);
    }

    void fullAndReducedSeeds()
    {
        QTemporaryDir dir;
        BundledLibrary voices;
        loadHeraldAndFool(voices, dir);
        CharacterDraft draft;
        draft.setName(QStringLiteral("  Ada\n"));
        draft.setPronouns(QStringLiteral(" she/her "));
        draft.setFear(QStringLiteral(" water "));
        draft.setSecrets({QStringLiteral(" one "), QStringLiteral("ONE"), QString()});
        // "gone" is not in the library, and three ids are more than the toggle limit of 2 used
        // above; the setter takes them all the same.
        draft.setArchetypeIDs({QStringLiteral("herald"), QStringLiteral("fool"), QStringLiteral("gone")});
        Domain::VoiceProfile own;
        own.humor = QStringLiteral("bleak");
        own.physicalTells = {QStringLiteral("NODS")};
        draft.setVoice(own);

        const Domain::CharacterSeed full = draft.seed(true, voices);
        QCOMPARE(full.name, QStringLiteral("Ada"));
        QCOMPARE(full.pronouns, QStringLiteral("she/her"));
        QCOMPARE(full.fear, QStringLiteral("water"));
        QCOMPARE(full.secrets, QList<QString>{"one"});
        // The unknown id stays in the seed's list although it adds nothing to the voice.
        QCOMPARE(full.archetypes, (QList<QString>{"herald", "fool", "gone"}));
        // The draft has no cadence of its own, so both archetypes' texts are joined. Its humor
        // replaces the fool's "teasing" outright, and its "NODS" comes first and shuts out "Nods"
        // and "nods", leaving only "bows" to add.
        QCOMPARE(full.voice.cadence, QStringLiteral("rolling; quick"));
        QCOMPARE(full.voice.humor, QStringLiteral("bleak"));
        QCOMPARE(full.voice.physicalTells, (QList<QString>{"NODS", "bows"}));
        QVERIFY(full.playerOwned);
        QCOMPARE(full.storytellerID, QString());

        // The reduced seed needs no library, as it carries no voice. It leaves out pronouns and
        // ownership too, yet cleans name and secrets like the full one and keeps the archetype
        // ids.
        const Domain::CharacterSeed reduced = draft.payloadSeed();
        QCOMPARE(reduced.name, QStringLiteral("Ada"));
        QCOMPARE(reduced.pronouns, QString());
        QCOMPARE(reduced.voice, Domain::VoiceProfile{});
        QCOMPARE(reduced.secrets, QList<QString>{"one"});
        QCOMPARE(reduced.archetypes, full.archetypes);
        QVERIFY(!reduced.playerOwned);
        QVERIFY(!draft.seed(false, voices).playerOwned);
    }

    void fromSeedTakesNoPronounsOrVoice()
    {
        const Domain::CharacterSeed seed = fullSeed();
        CharacterDraft draft(seed);
        QCOMPARE(draft.name(), QStringLiteral(" Ada "));  // as received
        QCOMPARE(draft.pronouns(), QString());
        QCOMPARE(draft.voice(), Domain::VoiceProfile{});
        // The secrets also arrive untouched, repeat included; trimming waits until a seed is made.
        QCOMPARE(draft.secrets(), seed.secrets);
        QCOMPARE(draft.archetypeIDs(), seed.archetypes);
        QCOMPARE(draft.history(), QStringLiteral("war"));
        // The id belongs to the draft, not to the seed: two drafts from one seed must not share
        // it.
        QVERIFY(draft.id() != CharacterDraft(seed).id());
    }

    void adoptCreative()
    {
        CharacterDraft draft;
        draft.setName(QStringLiteral("Mine"));
        draft.setRole(QStringLiteral("cook"));
        draft.setPronouns(QStringLiteral("they/them"));
        draft.setSecrets({QStringLiteral("kept")});
        draft.setArchetypeIDs({QStringLiteral("chosen")});

        Domain::CharacterSeed seed;
        // A blank text in the seed must not overwrite the draft's own, whereas "  spy " replaces
        // "cook" and is trimmed on the way in.
        seed.name = QStringLiteral("   ");
        seed.role = QStringLiteral("  spy ");
        seed.pronouns = QStringLiteral("he/him");
        seed.voice.cadence = QStringLiteral("fast");
        seed.archetypes = {QStringLiteral("host-pick")};
        seed.secrets = {QStringLiteral(" "), QString()};
        draft.adoptCreative(seed);
        QCOMPARE(draft.name(), QStringLiteral("Mine"));
        QCOMPARE(draft.role(), QStringLiteral("spy"));
        QCOMPARE(draft.pronouns(), QStringLiteral("they/them"));
        QCOMPARE(draft.voice(), Domain::VoiceProfile{});
        QCOMPARE(draft.secrets(), QList<QString>{});  // only blank entries: emptied
        // The seed's archetypes are ignored while the draft has a choice of its own. The second
        // round clears that choice first, and only then is "host-pick" taken.
        QCOMPARE(draft.archetypeIDs(), QList<QString>{"chosen"});

        Domain::CharacterSeed second;
        second.archetypes = {QStringLiteral("host-pick")};
        draft.setSecrets({QStringLiteral("kept")});
        draft.setArchetypeIDs({});
        draft.adoptCreative(second);
        QCOMPARE(draft.secrets(), QList<QString>{"kept"});  // no secrets: its own stay
        QCOMPARE(draft.archetypeIDs(), QList<QString>{"host-pick"});
    }

    void companionWithContent_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("counts");
        // An empty field name matches no branch in the test, so this row checks an untouched
        // draft.
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("pronouns and archetype only") << "pronouns" << false;
        QTest::newRow("name of spaces") << "blankName" << false;
        // A secret counts by being in the list, even when blank, while a name made of spaces does
        // not count.
        QTest::newRow("one blank secret") << "blankSecret" << true;
        QTest::newRow("fear") << "fear" << true;
        QTest::newRow("appearance") << "appearance" << true;
    }
    void companionWithContent()
    {
        QFETCH(QString, field);
        QFETCH(bool, counts);
        CharacterDraft c;
        if (field == QLatin1String("pronouns")) {
            c.setPronouns(QStringLiteral("she/her"));
            // This branch sets an archetype and a voice as well as pronouns, so the row shows that
            // none of the three makes content, even together.
            c.toggleArchetype(QStringLiteral("herald"), 2);
            Domain::VoiceProfile v;
            v.cadence = QStringLiteral("slow");
            c.setVoice(v);
        } else if (field == QLatin1String("blankName")) {
            c.setName(QStringLiteral("   "));
        } else if (field == QLatin1String("blankSecret")) {
            c.setSecrets({QStringLiteral(" ")});
        } else if (field == QLatin1String("fear")) {
            c.setFear(QStringLiteral("dark"));
        } else if (field == QLatin1String("appearance")) {
            c.setAppearance(QStringLiteral("scarred"));
        }
        QCOMPARE(c.hasContent(), counts);
    }
};

QTEST_GUILESS_MAIN(TestCharacterDraft)
#include "tst_characterdraft.moc"
