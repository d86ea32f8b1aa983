/*
 * Feeds small JSON documents to a BundledLibrary and checks what it exposes afterwards: the
 * archetype list, groups for a search query, lookups by id, and the voice composed from chosen
 * archetypes plus a custom profile. The helpers at the top build the JSON and flatten groups into
 * one string, so the expected results fit in table rows. Each test makes its own library and,
 * except for the one reading the bundled data, its own temporary directory, so no state passes
 * between tests. Loading comes first everywhere, because the queries answer from the last load.
 */
#include "drafting/bundledlibrary.h"
#include "voicefile.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Domain::VoiceProfile;

namespace {
// Builds one JSON object by plain concatenation, with no escaping: arguments must already be valid
// inside a JSON string. A null tradition leaves the key out, while an empty or blank one is
// written as it is. The voice argument is raw JSON members without a leading comma, placed beside
// id and name rather than in a nested object.
QByteArray archetype(const char* id, const char* name, const char* tradition, const QByteArray& voice = {})
{
    QByteArray out = "{\"id\":\"" + QByteArray(id) + "\",\"name\":\"" + QByteArray(name) + "\"";
    if (tradition)
        out += ",\"tradition\":\"" + QByteArray(tradition) + "\"";
    if (!voice.isEmpty())
        out += "," + voice;
    return out + "}";
}

QByteArray file(const QList<QByteArray>& archetypes)
{
    QByteArray out = "{\"version\":3,\"archetypes\":[";
    // The comma goes before each entry but the first, so an empty list still gives a valid empty
    // array.
    for (qsizetype i = 0; i < archetypes.size(); ++i)
        out += (i ? "," : "") + archetypes.at(i);
    return out + "]}";
}

// The sample library of the grouping table.
QByteArray sampleFile()
{
    // Ten entries, of which eight should survive loading: "nameless" has an empty name and "No id"
    // an empty id. The doubled backslash in the last entry reaches the JSON as the escape \t, so
    // the parsed tradition holds a real tab.
    return file({archetype("gothic-a", "Confessor", "Gothic novel"),
                 archetype("epic", "Herald", "Epic poetry"),
                 archetype("gothic-b", "Heroine", "Gothic romance"),
                 archetype("nameless", "", "Gothic novel"),
                 archetype("", "No id", "Gothic novel"),
                 archetype("loose", "Wanderer", nullptr),
                 archetype("blank", "Blank Tradition", "   "),
                 archetype("spaced", "Spaced", "  Victorian   detective"),
                 archetype("lower", "Lower", "gothic tale"),
                 archetype("tabbed", "Tabbed", "Fairy\\ttale")});
}

// Gives "Gothic:gothic-a,gothic-b Epic:epic" for two groups. A group without entries would still
// show as "Gothic:", so comparing with an empty string also proves that no empty groups are
// returned.
QString describe(const QList<ArchetypeGroup>& groups)
{
    QStringList parts;
    for (const ArchetypeGroup& g : groups) {
        QStringList ids;
        for (const VoiceArchetype& a : g.entries)
            ids << a.id;
        parts << g.id + u':' + ids.join(u',');
    }
    return parts.join(u' ');
}

VoiceProfile profile(const QString& cadence, const QList<QString>& tells = {})
{
    VoiceProfile v;
    v.cadence = cadence;
    v.physicalTells = tells;
    return v;
}
} // namespace

class TestBundledLibrary : public QObject {
    Q_OBJECT
private slots:
    void bundledResourceLoads();
    void unreadableFilesLeaveTheLibraryEmpty_data();
    void unreadableFilesLeaveTheLibraryEmpty();
    void readsFlatVoiceKeysAndNotifiesOnlyOnChange();
    void groups_data();
    void groups();
    void lookups();
    void composedVoice_data();
    void composedVoice();
};

void TestBundledLibrary::bundledResourceLoads()
{
    BundledLibrary library;
    library.load();
    QVERIFY(library.archetypes().size() >= 10);
    QSet<QString> ids;
    for (const VoiceArchetype& a : library.archetypes()) {
        QVERIFY(!a.id.isEmpty() && !a.name.isEmpty() && !a.tradition.isEmpty());
        QVERIFY(!a.publicDomainBasis.isEmpty());
        QVERIFY(!a.voice.cadence.isEmpty() && !a.voice.inventedSampleLines.isEmpty());
        ids.insert(a.id);
    }
    // The set drops repeats, so equal sizes mean the bundled ids are unique. Loading does not
    // enforce this: a lookup finds just the first of two twins.
    QCOMPARE(ids.size(), library.archetypes().size());
    QVERIFY(!library.groups(QString()).isEmpty());
}

// Qt Test pairs this slot with the test by the _data suffix and runs the test once per row;
// renaming one without the other breaks the link.
void TestBundledLibrary::unreadableFilesLeaveTheLibraryEmpty_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("malformed") << QByteArray("{\"archetypes\":[");
    QTest::newRow("version as text") << QByteArray("{\"version\":\"1\",\"archetypes\":[]}");
    QTest::newRow("archetypes an object") << QByteArray("{\"archetypes\":{}}");
    // From here to the basis row the JSON itself is well formed, and a single field of the only
    // archetype has the wrong type.
    QTest::newRow("id a number") << file({"{\"id\":5,\"name\":\"N\"}"});
    QTest::newRow("name a list") << file({"{\"id\":\"a\",\"name\":[]}"});
    QTest::newRow("tradition a bool") << file({"{\"id\":\"a\",\"name\":\"N\",\"tradition\":true}"});
    QTest::newRow("basis a text") << file({"{\"id\":\"a\",\"name\":\"N\",\"publicDomainBasis\":\"x\"}"});
    QTest::newRow("top level array") << QByteArray("[]");
}

void TestBundledLibrary::unreadableFilesLeaveTheLibraryEmpty()
{
    QFETCH(QByteArray, json);
    QTemporaryDir dir;
    BundledLibrary library;
    // A good file goes in first. Without it the library would be empty from the start, and the
    // checks below could not tell a cleared list from one never filled.
    loadVoices(library, dir, sampleFile());
    QVERIFY(!library.archetypes().isEmpty());
    loadVoices(library, dir, json);
    QVERIFY(library.archetypes().isEmpty());
    QVERIFY(library.groups(QString()).isEmpty());
    // The id is no longer known, so just the custom profile comes back, with its list still
    // cleaned: "A" repeats "a" and the blank entry goes.
    QCOMPARE(library.composedVoice({QStringLiteral("gothic-a")}, profile(QStringLiteral("own"), {"a", "A", ""})),
             profile(QStringLiteral("own"), {"a"}));

    // No file at all.
    loadVoices(library, dir, sampleFile());
    library.load(dir.filePath(QStringLiteral("missing")));
    QVERIFY(library.archetypes().isEmpty());
}

void TestBundledLibrary::readsFlatVoiceKeysAndNotifiesOnlyOnChange()
{
    QTemporaryDir dir;
    BundledLibrary library;
    QSignalSpy changed(&library, &BundledLibrary::archetypesChanged);
    // Covers three lenient cases at once: a null text reads as empty, an unknown key is ignored,
    // and voice keys sit directly in the archetype.
    const QByteArray json = file({archetype("a", "A", "Epic poetry",
                                            "\"publicDomainBasis\":[\"Homer\"],\"cadence\":\"slow\",\"humor\":null,"
                                            "\"avoid\":[\"slang\"],\"unknown\":1")});
    loadVoices(library, dir, json);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(library.archetypes().size(), 1);
    const VoiceArchetype a = library.archetypes().first();
    QCOMPARE(a.publicDomainBasis, QList<QString>{"Homer"});
    QCOMPARE(a.voice.cadence, QStringLiteral("slow"));
    QCOMPARE(a.voice.humor, QString());
    QCOMPARE(a.voice.avoid, QList<QString>{"slang"});
    // The same content again leaves the count at 1; the "{}" after it takes the list from one
    // entry to none and raises it to 2.
    loadVoices(library, dir, json);
    QCOMPARE(changed.count(), 1);
    loadVoices(library, dir, "{}");
    QCOMPARE(changed.count(), 2);
}

void TestBundledLibrary::groups_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("groups");

    // The group id is the tradition's first word with its case kept, so "Gothic" and "gothic" stay
    // apart. A tab does not end a word, and a missing or blank tradition falls under "Other".
    // Groups stand where their first member stands in the file: gothic-b joins Gothic ahead of
    // Epic, and "Other" is not moved to the end.
    QTest::newRow("everything, in order of first words")
        << QString()
        << "Gothic:gothic-a,gothic-b Epic:epic Other:loose,blank Victorian:spaced gothic:lower Fairy\ttale:tabbed";
    QTest::newRow("blank query is everything")
        << " \n" << "Gothic:gothic-a,gothic-b Epic:epic Other:loose,blank Victorian:spaced gothic:lower Fairy\ttale:tabbed";
    QTest::newRow("last word of a tradition, spaced and capitalised") << "  ROMANCE " << "Gothic:gothic-b";
    QTest::newRow("name") << "herald" << "Epic:epic";
    // Matching ignores case though grouping does not, so one query returns both the "Gothic" and
    // the "gothic" group.
    QTest::newRow("tradition case-insensitive") << "Gothic" << "Gothic:gothic-a,gothic-b gothic:lower";
    QTest::newRow("id as stored") << "gothic-" << "Gothic:gothic-a,gothic-b";
    QTest::newRow("inner spaces of a tradition") << "victorian   det" << "Victorian:spaced";
    QTest::newRow("no match") << "zzz" << "";
}

void TestBundledLibrary::groups()
{
    QFETCH(QString, query);
    QFETCH(QString, groups);
    QTemporaryDir dir;
    BundledLibrary library;
    loadVoices(library, dir, sampleFile());
    QCOMPARE(library.archetypes().size(), 8);  // without the nameless and the id-less
    QCOMPARE(describe(library.groups(query)), groups);
}

void TestBundledLibrary::lookups()
{
    QTemporaryDir dir;
    BundledLibrary library;
    loadVoices(library, dir,
             file({archetype("a", "First", "X"), archetype("b", "Second", "X"), archetype("a", "Twin", "X")}));
    QCOMPARE(library.archetypes().size(), 3);  // duplicate ids stay
    QCOMPARE(library.archetype(QStringLiteral("a"))->name, QStringLiteral("First"));
    // Ids are compared with their case, unlike search queries.
    QCOMPARE(library.archetype(QStringLiteral("A")), std::nullopt);
    // Names follow the order of the ids asked for, not that of the file, and an unknown id is
    // skipped without leaving a gap.
    QCOMPARE(library.names({"b", "missing", "a"}), (QStringList{"Second", "First"}));
    QCOMPARE(library.names({}), QStringList{});
}

void TestBundledLibrary::composedVoice_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<VoiceProfile>("custom");
    QTest::addColumn<VoiceProfile>("expected");

    // Archetype "one": cadence "slow", diction "plain", tells ["Sigh", "", "nod"].
    // Archetype "two": cadence "quick", humor "dry", tells ["sigh", "Shrug"].
    // Archetype "same": cadence "slow".
    VoiceProfile oneAndTwo = profile(QStringLiteral("slow; quick"), {"Sigh", "nod", "Shrug"});
    oneAndTwo.diction = QStringLiteral("plain");
    oneAndTwo.humor = QStringLiteral("dry");
    VoiceProfile twoAndOne = profile(QStringLiteral("quick; slow"), {"sigh", "Shrug", "nod"});
    twoAndOne.diction = QStringLiteral("plain");
    twoAndOne.humor = QStringLiteral("dry");
    VoiceProfile customOver = oneAndTwo;
    customOver.cadence = QStringLiteral("halting");
    // The custom tells SIGH, Stare, blank, stare give SIGH and Stare; "one" then adds only nod and
    // "two" only Shrug. Diction and humor still come from the archetypes, since the custom profile
    // leaves them empty.
    customOver.physicalTells = {"SIGH", "Stare", "nod", "Shrug"};

    VoiceProfile oneOnly = profile(QStringLiteral("slow"), {"Sigh", "nod"});
    oneOnly.diction = QStringLiteral("plain");

    QTest::newRow("one archetype") << QStringList{"one"} << VoiceProfile{} << oneOnly;
    QTest::newRow("two archetypes in id order") << QStringList{"one", "two"} << VoiceProfile{} << oneAndTwo;
    QTest::newRow("reverse order") << QStringList{"two", "one"} << VoiceProfile{} << twoAndOne;
    QTest::newRow("equal cadences are not collapsed")
        << QStringList{"one", "same"} << VoiceProfile{} << [&] {
               VoiceProfile v = oneOnly;
               v.cadence = QStringLiteral("slow; slow");
               return v;
           }();
    QTest::newRow("custom wins texts whole, its list entries first")
        << QStringList{"one", "two"} << profile(QStringLiteral("halting"), {"SIGH", "Stare", "", "stare"}) << customOver;
    QTest::newRow("unknown ids ignored") << QStringList{"nope", "one", "NOPE"} << VoiceProfile{} << oneOnly;
    QTest::newRow("no ids: the custom profile deduplicated")
        << QStringList{} << profile(QStringLiteral("own"), {"a", "", "A", "b"}) << profile(QStringLiteral("own"), {"a", "b"});
}

void TestBundledLibrary::composedVoice()
{
    QFETCH(QStringList, ids);
    QFETCH(VoiceProfile, custom);
    QFETCH(VoiceProfile, expected);
    QTemporaryDir dir;
    BundledLibrary library;
    loadVoices(library, dir,
             file({archetype("one", "One", "X",
                             "\"cadence\":\"slow\",\"diction\":\"plain\",\"physicalTells\":[\"Sigh\",\"\",\"nod\"]"),
                   archetype("two", "Two", "X", "\"cadence\":\"quick\",\"humor\":\"dry\",\"physicalTells\":[\"sigh\",\"Shrug\"]"),
                   archetype("same", "Same", "X", "\"cadence\":\"slow\"")}));
    const VoiceProfile got = library.composedVoice(ids, custom);
    // QCOMPARE leaves the test at the first mismatch, so a wrong cadence or tell is reported by
    // field. Diction and humor are left to the whole-profile comparison.
    QCOMPARE(got.cadence, expected.cadence);
    QCOMPARE(got.physicalTells, expected.physicalTells);
    QCOMPARE(got, expected);
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestBundledLibrary)
#include "tst_bundledlibrary.moc"
