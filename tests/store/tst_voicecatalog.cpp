// The voice catalog as the picker arranges it: casting a character's voice,
// searching with spellings, the suggested shelf and the host's shelves, and
// how a voice sounds in words.

#include "media/voicecatalog.h"
#include "media/voicesearch.h"

#include <QLocale>
#include <QTest>

// Each test builds its voices in memory, asks the catalog, the casting rules or the search for an
// answer, and compares it with a literal expectation. Tables of rows feed most tests through Qt's
// metatype system, which is why VoiceCasting is declared to it here. Voices and shelves are
// flattened to lists of strings before they are compared, so a wrong order fails just as a wrong
// member does. The tests hand nothing on to one another apart from the default locale, which is
// set once before the first of them.
Q_DECLARE_METATYPE(VoiceCasting)
using Labels = QMap<QString, QString>;

namespace {

// Id and name are required; a row names just the further fields its case depends on, and the
// others stay empty.
Domain::SpokenVoice voice(const QString& id, const QString& name, const QString& shelf = {},
                          QMap<QString, QString> labels = {}, const QString& description = {})
{
    Domain::SpokenVoice v;
    v.id = id;
    v.name = name;
    v.shelf = shelf;
    // The map was passed by value, so it can be moved from here without touching the caller's
    // copy.
    v.labels = std::move(labels);
    v.description = description;
    return v;
}

// Keeps the order of the voices, duplicates included, so comparing two id lists also checks the
// sorting.
QStringList ids(const QList<Domain::SpokenVoice>& voices)
{
    QStringList out;
    for (const auto& v : voices)
        out.append(v.id);
    return out;
}

// Each shelf as "Title: id id".
QStringList layout(const QList<VoiceShelf>& shelves)
{
    // Order is kept at both levels: a shelf Men holding m1 and then m2 becomes "Men: m1 m2", and
    // an empty list of shelves gives an empty list.
    QStringList out;
    for (const auto& shelf : shelves)
        out.append(shelf.title + QStringLiteral(": ") + ids(shelf.voices).join(u' '));
    return out;
}

// The values are given by position, so a change to the order of VoiceCatalog's members has to be
// followed here.
VoiceCatalog catalogOf(QList<Domain::SpokenVoice> voices)
{
    return VoiceCatalog{true, QString(), std::move(voices), true};
}

} // namespace

// Qt Test runs the private slots as tests, with initTestCase first. A slot ending in _data is
// called to fill the table of the test with the same stem, so the two names must be changed
// together.
class TestVoiceCatalog : public QObject {
    Q_OBJECT
private slots:
    // Code that asks for the default locale now gets en_US whatever the machine is set to, so
    // results that depend on it do not vary.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void casting_data();
    void casting();
    void isElderly_data();
    void isElderly();
    void pronounSubject_data();
    void pronounSubject();
    void searchTerms_data();
    void searchTerms();
    void closestAndApproximate_data();
    void closestAndApproximate();
    void shelves_data();
    void shelves();
    void suggestedVoicesInPreferenceOrder();
    void byNameIsStableAndIgnoresCase();
    void soundsLike_data();
    void soundsLike();
    void voiceByID();
};

// The rows fix the precedence: villain words win over signs of age, and signs of age win over
// pronouns, which decide when nothing else does.
void TestVoiceCatalog::casting_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("nature");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("pronouns");
    QTest::addColumn<QStringList>("archetypes");
    QTest::addColumn<VoiceCasting>("expected");
    QTest::newRow("rival") << "Rival swordsman" << "" << "" << "he/him" << QStringList() << VoiceCasting::villain;
    QTest::newRow("grandmother") << "" << "a kind grandmother" << "" << "she/her" << QStringList() << VoiceCasting::elder;
    QTest::newRow("aged 67") << "" << "" << "67" << "she/her" << QStringList() << VoiceCasting::elder;
    QTest::newRow("aged old") << "" << "" << "old" << "" << QStringList() << VoiceCasting::elder;
    // The word "old" decides here, not the number: a bare 35, in the next row, falls through to
    // the pronouns.
    QTest::newRow("35 years old") << "" << "" << "35 years old" << "he" << QStringList() << VoiceCasting::elder;
    QTest::newRow("35, she") << "" << "" << "35" << "she/her" << QStringList() << VoiceCasting::femaleLead;
    QTest::newRow("he / him") << "" << "" << "" << "he / him" << QStringList() << VoiceCasting::maleLead;
    QTest::newRow("They/them") << "" << "" << "" << "They/them" << QStringList() << VoiceCasting::neutral;
    QTest::newRow("no pronouns") << "" << "" << "" << "" << QStringList() << VoiceCasting::neutral;
    // Three cues compete. An age of 90 alone would give elder and "she" alone femaleLead, yet the
    // role is judged first.
    QTest::newRow("villain over elder") << "ancient tyrant" << "" << "90" << "she" << QStringList()
                                        << VoiceCasting::villain;
    // Villain words are found inside longer ones: "arrival" contains "rival", as "frenemy" below
    // contains "enemy". Matching whole words instead would change both rows.
    QTest::newRow("new arrival holds rival") << "new arrival" << "" << "" << "she" << QStringList()
                                             << VoiceCasting::villain;
    QTest::newRow("frenemy holds enemy") << "" << "frenemy of the court" << "" << "he" << QStringList()
                                         << VoiceCasting::villain;
    // Archetypes are searched as well as role and nature, and the capital letter makes no
    // difference.
    QTest::newRow("archetype") << "" << "" << "" << "he" << QStringList{"the", "Patriarch"} << VoiceCasting::elder;
    QTest::newRow("mood") << "" << "" << "" << "she" << QStringList() << VoiceCasting::femaleLead;
}

void TestVoiceCatalog::casting()
{
    QFETCH(QString, role);
    QFETCH(QString, nature);
    QFETCH(QString, age);
    QFETCH(QString, pronouns);
    QFETCH(QStringList, archetypes);
    QFETCH(VoiceCasting, expected);
    // Fields outside the table keep their defaults, so the five set here are what the casting is
    // decided by.
    Domain::Character character;
    character.role = role;
    character.nature = nature;
    character.age = age;
    character.pronouns = pronouns;
    character.archetypes = archetypes;
    QCOMPARE(VoiceCastings::casting(character), expected);
}

// A number counts from 60 to 120, both included, and certain words count whatever their case.
void TestVoiceCatalog::isElderly_data()
{
    QTest::addColumn<QString>("age");
    QTest::addColumn<bool>("elderly");
    QTest::newRow("59") << "59" << false;
    QTest::newRow("60") << "60" << true;
    QTest::newRow("120") << "120" << true;
    QTest::newRow("121") << "121" << false;
    // 45 is out of range but 70 is in it, so looking at the first run of digits is not enough.
    QTest::newRow("between runs") << "about 45, looks 70" << true;
    QTest::newRow("an old word") << "Bold and young" << true;  // "bold" holds "old"
    QTest::newRow("venerable") << "Venerable" << true;
    // The value does not fit a 64-bit integer; a failed conversion has to mean no usable age.
    QTest::newRow("huge number") << "99999999999999999999999" << false;
    // These are Arabic-Indic digits. Read as a number they would make 67 and count as elderly, so
    // the expected false limits the scan to ASCII digits.
    QTest::newRow("other script digits") << "\u0666\u0667" << false;
    QTest::newRow("empty") << "" << false;
}

void TestVoiceCatalog::isElderly()
{
    QFETCH(QString, age);
    QFETCH(bool, elderly);
    QCOMPARE(VoiceCastings::isElderly(age), elderly);
}

// The subject is the first part between slashes that is not empty, trimmed and in lower case: "he
// / him" gives "he".
void TestVoiceCatalog::pronounSubject_data()
{
    QTest::addColumn<QString>("pronouns");
    QTest::addColumn<QString>("subject");
    QTest::newRow("She/Her") << "She/Her" << "she";
    QTest::newRow("he / him") << "he / him" << "he";
    // The empty part before the first slash is skipped instead of being returned.
    QTest::newRow("leading slash") << "/she/her" << "she";
    QTest::newRow("tabs") << "\tHe\t" << "he";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("slash only") << "/" << "";
}

void TestVoiceCatalog::pronounSubject()
{
    QFETCH(QString, pronouns);
    QFETCH(QString, subject);
    QCOMPARE(VoiceCastings::pronounSubject(pronouns), subject);
}

void TestVoiceCatalog::searchTerms_data()
{
    QTest::addColumn<QString>("query");
    // One inner list for each word kept from the query, holding the alternative forms that may
    // satisfy that word.
    QTest::addColumn<QList<QStringList>>("terms");
    QTest::newRow("single letters dropped") << "a b" << QList<QStringList>();
    QTest::newRow("spelled") << "Woman, OLD!" << QList<QStringList>{{"female"}, {"old"}};
    // A spelling may replace the word, as with "monster", or stand beside it, as with "elders",
    // which is still searched as typed.
    QTest::newRow("two forms") << "monster elders" << QList<QStringList>{{"otherworldly", "creature"}, {"old", "elders"}};
    // The hyphen separates words, and a word without a spelling is its own single form.
    QTest::newRow("as itself") << "gravel-voiced" << QList<QStringList>{{"gravel"}, {"voiced"}};
    // Two letters are enough to survive the rule that drops "a" and "b" above.
    QTest::newRow("us") << "us" << QList<QStringList>{{"american"}};
}

void TestVoiceCatalog::searchTerms()
{
    QFETCH(QString, query);
    QFETCH(QList<QStringList>, terms);
    QCOMPARE(VoiceSearch(query).terms(), terms);
    // Pins the size of the spelling table: adding or removing an entry fails every row until this
    // count is updated.
    QCOMPARE(VoiceSearch::spellings().size(), 43);
}

void TestVoiceCatalog::closestAndApproximate_data()
{
    QTest::addColumn<QList<Domain::SpokenVoice>>("voices");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("closest");
    QTest::addColumn<bool>("approximate");
    // No voice here meets all of "old british woman": v_old meets two of the words, v_woman one
    // and v_man none.
    const QList<Domain::SpokenVoice> split{voice("v_old", "Ward", "", {{"age", "old"}, {"accent", "british"}}),
                                           voice("v_woman", "Ada", "", {{"gender", "female"}}),
                                           voice("v_man", "Bo", "", {{"gender", "male"}})};
    const QList<Domain::SpokenVoice> whole{
        voice("v_all", "Eve", "", {{"age", "old"}, {"accent", "british"}, {"gender", "female"}}),
        voice("v_old", "Ward", "", {{"age", "old"}, {"accent", "british"}})};
    // "female" contains "male", so a plain substring search would wrongly return v_woman too.
    QTest::newRow("man is male, not female") << split << "man" << QStringList{"v_man"} << false;
    QTest::newRow("woman is female") << split << "woman" << QStringList{"v_woman"} << false;
    // v_old wins with two words out of three. The result is approximate because each word is met
    // by some voice, but no voice meets them all.
    QTest::newRow("split across voices") << split << "old british woman" << QStringList{"v_old"} << true;
    QTest::newRow("one voice has all") << whole << "old british woman" << QStringList{"v_all"} << false;
    // A word that no voice meets is left out of the reckoning, so v_old meets everything that
    // remains and the result is not approximate.
    QTest::newRow("a word nobody has") << split << "zzz british" << QStringList{"v_old"} << false;
    // Without terms there is nothing to narrow by, and the whole list comes back in its given
    // order.
    QTest::newRow("no terms") << split << "a b" << QStringList{"v_old", "v_woman", "v_man"} << false;
    QTest::newRow("nothing matches") << split << "zzz" << QStringList() << false;
    QTest::newRow("no voices") << QList<Domain::SpokenVoice>() << "old" << QStringList() << false;
}

void TestVoiceCatalog::closestAndApproximate()
{
    QFETCH(QList<Domain::SpokenVoice>, voices);
    QFETCH(QString, query);
    QFETCH(QStringList, closest);
    QFETCH(bool, approximate);
    const VoiceSearch search(query);
    QCOMPARE(ids(search.closest(voices)), closest);
    QCOMPARE(search.isApproximate(voices), approximate);
}

void TestVoiceCatalog::shelves_data()
{
    QTest::addColumn<QList<Domain::SpokenVoice>>("voices");
    QTest::addColumn<VoiceCasting>("casting");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // The voices are deliberately out of order, a1 has no shelf, and Spirits is a title that the
    // catalog's own order does not know.
    const QList<Domain::SpokenVoice> mixed{voice("m2", "Zed", "Men"),         voice("r1", "Unit - cold", "Robots"),
                                           voice("n1", "George - warm", "Narrators"), voice("a1", "Plain"),
                                           voice("m1", "adam", "Men"),        voice("x1", "Ghost", "Spirits")};
    // Known titles come in the catalog's order, voices without a shelf go under "All voices", and
    // unknown titles follow. Within Men, adam precedes Zed although he is listed later.
    QTest::newRow("known, unknown and no shelf")
        << mixed << VoiceCasting::neutral << ""
        << QStringList{"Narrators: n1", "Men: m1 m2", "Robots: r1", "All voices: a1", "Spirits: x1"};
    // A suggested voice leaves its own shelf. n1 was alone in Narrators, so that shelf disappears.
    QTest::newRow("narrator suggested") << mixed << VoiceCasting::narrator << ""
                                        << QStringList{"Suggested: n1", "Men: m1 m2", "Robots: r1",
                                                       "All voices: a1", "Spirits: x1"};
    QTest::newRow("villain suggests Adam from Men") << mixed << VoiceCasting::villain << ""
                                                    << QStringList{"Suggested: m1", "Narrators: n1", "Men: m2",
                                                                   "Robots: r1", "All voices: a1", "Spirits: x1"};
    // Only r1 has the word, in its name. The narrator n1 does not match, so there is no Suggested
    // shelf either.
    QTest::newRow("a query narrows") << mixed << VoiceCasting::narrator << "cold"
                                     << QStringList{"Robots: r1"};
    QTest::newRow("nothing matches") << mixed << VoiceCasting::narrator << "zzz" << QStringList();
    QTest::newRow("empty catalog") << QList<Domain::SpokenVoice>() << VoiceCasting::narrator << ""
                                   << QStringList();
}

void TestVoiceCatalog::shelves()
{
    QFETCH(QList<Domain::SpokenVoice>, voices);
    QFETCH(VoiceCasting, casting);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(layout(catalogOf(voices).shelves(casting, query)), expected);
}

void TestVoiceCatalog::suggestedVoicesInPreferenceOrder()
{
    // The catalog lists adam before callum, but the villain preferences put callum first. "Adam -
    // Deep" is matched by the part before the dash, and the second Adam stays in Men because one
    // voice is taken for that name.
    const VoiceCatalog catalog = catalogOf({voice("adam", "Adam - Deep", "Menace"), voice("other", "Bram", "Menace"),
                                            voice("callum", "Callum", "Menace"), voice("adam2", "ADAM", "Men")});
    const QList<VoiceShelf> shelves = catalog.shelves(VoiceCasting::villain, QString());
    QCOMPARE(layout(shelves), (QStringList{"Suggested: callum adam", "Men: adam2", "Menace: other"}));
}

void TestVoiceCatalog::byNameIsStableAndIgnoresCase()
{
    // "Alpha - one" and "alpha" tie once case and the part after the dash are ignored, so A1 stays
    // ahead of a2 as in the input.
    const QList<Domain::SpokenVoice> sorted = VoiceCatalog::byName(
        {voice("b", "beta"), voice("A1", "Alpha - one"), voice("a2", "alpha"), voice("c", "\u00c9clair")});
    QCOMPARE(ids(sorted), (QStringList{"A1", "a2", "b", "c"}));
    QCOMPARE(VoiceCatalog::order({"Robots", "Men", "All voices", "Narrators"}),
             (QStringList{"Narrators", "Men", "Robots", "All voices"}));
}

void TestVoiceCatalog::soundsLike_data()
{
    QTest::addColumn<Labels>("labels");
    QTest::addColumn<QString>("expected");
    // The map itself iterates accent, age, use_case; the words come out with the use before the
    // age, so the order is set by soundsLike.
    QTest::newRow("all three") << QMap<QString, QString>{{"accent", "british"}, {"use_case", "conversational"},
                                                          {"age", "middle_aged"}}
                               << "british \u00b7 conversational \u00b7 middle-aged";
    QTest::newRow("only old") << QMap<QString, QString>{{"age", "old"}} << "older";
    QTest::newRow("none") << QMap<QString, QString>() << "";
    QTest::newRow("story use") << QMap<QString, QString>{{"use_case", "quillmere_story"}} << "storytelling";
    // Values without a wording of their own are shown with underscores turned into spaces, unlike
    // "middle_aged", which gets a hyphen.
    QTest::newRow("unknown values") << QMap<QString, QString>{{"use_case", "late_night_radio"}, {"age", "very_young"}}
                                    << "late night radio \u00b7 very young";
    QTest::newRow("young, tv") << QMap<QString, QString>{{"use_case", "entertainment_tv"}, {"age", "young"}}
                               << "presenting \u00b7 young";
}

void TestVoiceCatalog::soundsLike()
{
    QFETCH(Labels, labels);
    QFETCH(QString, expected);
    QCOMPARE(voice("v", "V", "", labels).soundsLike(), expected);
}

void TestVoiceCatalog::voiceByID()
{
    // One voice has an empty id and two share "a", the two cases in which a lookup could return
    // the wrong voice.
    const VoiceCatalog catalog = catalogOf({voice("", "Nameless"), voice("a", "First"), voice("a", "Second")});
    // An empty id means no voice was chosen, so it finds nothing even though Nameless carries it.
    QCOMPARE(catalog.voice(QString()), std::nullopt);
    // With duplicate ids the first in the list wins.
    QCOMPARE(catalog.voice("a")->name, QString("First"));
    QCOMPARE(catalog.voice("zzz"), std::nullopt);
    QCOMPARE(VoiceCatalog::empty(), VoiceCatalog());
    QVERIFY(!VoiceCatalog::empty().isLoaded && !VoiceCatalog::empty().isEnabled);
}

// Runs under a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVoiceCatalog)
#include "tst_voicecatalog.moc"
