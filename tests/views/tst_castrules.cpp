// The cast pane's rules without widgets: memory positions and the people
// the writer added, visual-bible actions, the character card's entry, the
// dossier card's derivations, the portrait header's state and what the cast
// editor sends.

#include "cast/castrules.h"

#include <QTest>

using namespace Cast;

namespace {

// An empty name falls back to the id, so person("m3") is a character named m3. A nameless record
// has to be made by clearing the name afterwards.
Domain::Character person(const QString& id, const QString& name = {})
{
    Domain::Character character;
    character.id = id;
    character.name = name.isEmpty() ? id : name;
    character.active = true;
    return character;
}

Domain::CharacterSeed seed(const QString& name, const QString& storytellerID = {})
{
    Domain::CharacterSeed character;
    character.name = name;
    character.storytellerID = storytellerID;
    return character;
}

// C companions, O others, `memory` characters named m0, m1, ...
Domain::Story story(int companions, int others, int memory, bool visuals = true)
{
    // Memory is matched to the seed by position: record 0 is the protagonist, then come the
    // companions, then the others, and what is left over lies beyond the seed. So story(1, 2, 6)
    // makes m0 the protagonist, m1 the companion, m2 and m3 the others, and leaves m4 and m5 over.
    Domain::Story s;
    for (int i = 0; i < companions; ++i)
        s.seed.companions.append(seed(QStringLiteral("c%1").arg(i)));
    for (int j = 0; j < others; ++j)
        s.seed.others.append(seed(QStringLiteral("o%1").arg(j)));
    for (int k = 0; k < memory; ++k)
        s.continuity.characters.append(person(QStringLiteral("m%1").arg(k)));
    s.settings.visualsEnabled = visuals;
    return s;
}

// Order is kept, so comparing the result with a list also checks the order of the people.
QStringList ids(const QList<Domain::Character>& people)
{
    QStringList out;
    for (const auto& p : people)
        out.append(p.id);
    return out;
}

} // namespace

// Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row. The class has no fields and each slot builds its own input, so a slot can run alone.
class TestCastRules : public QObject {
    Q_OBJECT
private slots:
    void memoryPositions_data();
    void memoryPositions();
    void seededCharacterNeedsTheName_data();
    void seededCharacterNeedsTheName();
    void storytellerPeople_data();
    void storytellerPeople();
    void noVisualBibleWhileVisualsAreOff();
    void castEntry();
    void castEntryMarksAndNames();
    void dossier_data();
    void dossier();
    void dossierVoiceAndSecrets();
    void portraitState_data();
    void portraitState();
    void editorRequest_data();
    void editorRequest();
    void editorCleansOnlySecrets();
    void protagonistNeedsPronouns_data();
    void protagonistNeedsPronouns();
    void chipsAndTitles();
    void memberFoundByIdentity_data();
    void memberFoundByIdentity();
    void memberIdentityIsNoPlace();
};

// `seeded` lists the expected ids by position, with an empty string for a position past the end of
// the memory. In "fewer than seeded" there are four positions but two records, so positions 2 and
// 3, the second companion and the other, come out empty.
void TestCastRules::memoryPositions_data()
{
    QTest::addColumn<int>("companions");
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("memory");
    QTest::addColumn<QStringList>("seeded"); // protagonist, companions, others
    QTest::newRow("no memory characters") << 1 << 1 << 0 << QStringList{"", "", ""};
    QTest::newRow("fewer than seeded") << 2 << 1 << 2 << QStringList{"m0", "m1", "", ""};
    QTest::newRow("exactly enough") << 1 << 1 << 3 << QStringList{"m0", "m1", "m2"};
    QTest::newRow("more than seeded") << 1 << 2 << 6 << QStringList{"m0", "m1", "m2", "m3"};
    QTest::newRow("no companions") << 0 << 2 << 3 << QStringList{"m0", "m1", "m2"};
}

void TestCastRules::memoryPositions()
{
    QFETCH(int, companions);
    QFETCH(int, others);
    QFETCH(int, memory);
    QFETCH(QStringList, seeded);
    const Domain::Story s = story(companions, others, memory);
    // The protagonist's position needs no story because it does not depend on the counts. The
    // others' positions do: with one companion and two others they are 2 and 3, with no companions
    // they start at 1.
    QStringList got{memoryID(s, protagonistPosition())};
    for (int i = 0; i < companions; ++i)
        got.append(memoryID(s, companionPosition(s, i)));
    for (int j = 0; j < others; ++j)
        got.append(memoryID(s, otherPosition(s, j)));
    // The check after this one relies on story() leaving visuals on by default; with them off no
    // position would have an action.
    QCOMPARE(got, seeded);
    // A position without a memory record has no visual-bible action either.
    for (int p = 0; p < seeded.size(); ++p)
        QCOMPARE(visualBible(s, p).has_value(), p < memory);
}

// A position only proposes a record, and the name has to confirm it. Case, outer spaces and the
// width of inner gaps do not count, but the whole name does: "Mara" is not "Mara Vell".
void TestCastRules::seededCharacterNeedsTheName_data()
{
    QTest::addColumn<QString>("seedName");
    QTest::addColumn<QString>("memoryName");
    QTest::addColumn<bool>("matched");
    QTest::newRow("the same name") << "Mara" << "Mara" << true;
    QTest::newRow("spaces around the seed's") << "  Mara  " << "Mara" << true;
    QTest::newRow("another case") << "the registrar" << "The Registrar" << true;
    QTest::newRow("inner spaces") << "The  Registrar" << "The Registrar" << true;
    QTest::newRow("another character") << "Tobin" << "Mara" << false;
    QTest::newRow("a longer name") << "Mara" << "Mara Vell" << false;
    // A blank seed name does not act as a wildcard, so it refuses a named record. In the next row
    // a single space matches an empty name because both are empty once trimmed.
    QTest::newRow("an unnamed seed over a named record") << "" << "Mara" << false;
    QTest::newRow("both unnamed") << " " << "" << true;
}

void TestCastRules::seededCharacterNeedsTheName()
{
    QFETCH(QString, seedName);
    QFETCH(QString, memoryName);
    QFETCH(bool, matched);
    // One companion and no others put the companion at position 1, so m1 is the record to rename.
    // m0 is the protagonist's and must not be the one returned.
    Domain::Story s = story(1, 0, 2);
    s.continuity.characters[1].name = memoryName;
    const std::optional<Domain::Character> found = seededCharacter(s, companionPosition(s, 0), seed(seedName));
    QCOMPARE(found.has_value(), matched);
    if (matched)
        QCOMPARE(found->id, QStringLiteral("m1"));
    // A position the memory does not hold matches no one.
    QVERIFY(!seededCharacter(s, 2, seed(memoryName)));
    // The seed carries the record's own name here, so only the position can cause the refusal: 2
    // is one past the two records, and -1 lies before the first.
    QVERIFY(!seededCharacter(s, -1, seed(memoryName)));
}

// The seeded count is the protagonist, one companion and one other for each entry of `adopted`.
// The people are the records after that, less those whose id an other carries. Five records with
// {"m4"} give a count of 3, which leaves m3 and m4, and then m4 is taken out.
void TestCastRules::storytellerPeople_data()
{
    QTest::addColumn<int>("memory");
    QTest::addColumn<QStringList>("adopted"); // storytellerID of each other (one other per entry)
    QTest::addColumn<QStringList>("people");
    // One companion; the others follow `adopted`.
    QTest::newRow("no memory") << 0 << QStringList{""} << QStringList{};
    QTest::newRow("exactly the seeded") << 3 << QStringList{""} << QStringList{};
    QTest::newRow("writer added two") << 5 << QStringList{""} << QStringList{"m3", "m4"};
    QTest::newRow("one adopted as an other") << 5 << QStringList{"m4"} << QStringList{"m3"};
    // Two others raise the seeded count to 4, so m3 now falls to the second of them and only m4 is
    // left over.
    QTest::newRow("an empty storyteller id excludes no one") << 5 << QStringList{"", ""} << QStringList{"m4"};
    QTest::newRow("an id with a space is not trimmed") << 5 << QStringList{" m3"} << QStringList{"m3", "m4"};
}

void TestCastRules::storytellerPeople()
{
    QFETCH(int, memory);
    QFETCH(QStringList, adopted);
    QFETCH(QStringList, people);
    // story() is asked for no others because the loop appends them with their storyteller ids.
    // Others made here as well would move the boundary between seeded and added people.
    Domain::Story s = story(1, 0, memory);
    for (const QString& id : adopted)
        s.seed.others.append(seed(QStringLiteral("other"), id));
    // Inside this slot the bare name would find the slot itself, so the function is called through
    // its namespace.
    QCOMPARE(ids(Cast::storytellerPeople(s)), people);
}

void TestCastRules::noVisualBibleWhileVisualsAreOff()
{
    // Six records cover each position tried, so a missing record cannot be why there is no action.
    // Only the setting differs between the two stories.
    const Domain::Story s = story(1, 1, 6, false);
    for (int p = 0; p < 6; ++p)
        QVERIFY(!visualBible(s, p));
    const Domain::Story on = story(1, 1, 6, true);
    // Position 4 lies past the three seeded ones, so a character added later has an action too.
    QCOMPARE(visualBible(on, 4)->id, QStringLiteral("m4"));
}

void TestCastRules::castEntry()
{
    // The entry takes the memory beside the character because a field may hold an id instead of
    // text. The padded names show that a name found by its id is trimmed as well.
    Domain::ContinuityState memory;
    Domain::Location archive;
    archive.id = QStringLiteral("location_archive");
    archive.name = QStringLiteral("  The Archive ");
    memory.locations.append(archive);
    memory.characters.append(person(QStringLiteral("character_mara"), QStringLiteral(" Mara ")));

    Domain::Character c = person(QStringLiteral("character_x"));
    c.appearance = QStringLiteral("  tall, grey coat \n");
    c.nature = QStringLiteral("   ");
    // A field that is nothing but an id has no text to show, so the desire is dropped, and so is
    // the condition below. The fear only mentions the same id within a sentence and is kept whole.
    c.desire = QStringLiteral("thread_key");
    c.fear = QStringLiteral("thread_key and the dark");
    c.location = QStringLiteral("location_archive");
    c.mood = QStringLiteral(" wary ");
    c.condition = QStringLiteral("item_rope");
    // Each pair is a person and a description. A description is shown if there is one; otherwise
    // the person is, by name for a known id and as written for free text. An unknown id without a
    // description gives nothing, so four pairs make three entries.
    c.relationships = {{QStringLiteral("character_mara"), QString()},
                       {QStringLiteral("character_gone"), QStringLiteral("owes her a debt")},
                       {QStringLiteral("character_gone"), QString()},
                       {QStringLiteral("the old captain"), QStringLiteral("  ")}};
    // Blanks and the bare id go, while order and repeats stay: six secrets become b, a, b.
    c.secrets = {QString(), QStringLiteral("  "), QStringLiteral("fact_1"), QStringLiteral("b"), QStringLiteral("a"),
                 QStringLiteral("b")};
    const CastEntry entry(c, memory);
    using Line = CastEntry::Line;
    QCOMPARE(entry.portrait, (QList<Line>{{"Appearance", "tall, grey coat"}, {"Fears", "thread_key and the dark"}}));
    QCOMPARE(entry.lines, (QList<Line>{{"Where", "The Archive"}, {"Mood", "wary"}}));
    QCOMPARE(entry.relationships, (QStringList{"Mara", "owes her a debt", "the old captain"}));
    QCOMPARE(entry.secrets, (QStringList{"b", "a", "b"}));

    c.location = QStringLiteral("by the north gate");
    QCOMPARE(CastEntry(c, memory).lines.first(), (Line{"Where", "by the north gate"}));
    // An id the memory cannot resolve is dropped, not shown raw, so the mood becomes the first
    // line. The free text tried just before is no id and stays.
    c.location = QStringLiteral("location_nowhere");
    QCOMPARE(CastEntry(c, memory).lines.first().label, QStringLiteral("Mood"));
}

void TestCastRules::castEntryMarksAndNames()
{
    Domain::Character c;
    c.playerOwned = true;
    c.active = false;
    const CastEntry entry(c, {});
    QCOMPARE(entry.marks, (QList<CastEntry::Mark>{{"you", true}, {"off-stage", false}}));
    QCOMPARE(characterDisplayName(c), QStringLiteral("Your character"));
    // The fallback name depends on who owns the character, so clearing the flag turns the same
    // nameless record into "Unnamed".
    c.playerOwned = false;
    QCOMPARE(characterDisplayName(c), QStringLiteral("Unnamed"));
    // The separator appears only between two parts that have text, after both are trimmed. A
    // single part stands alone, and blank parts give an empty headline without a stray dot.
    QCOMPARE(headline(QStringLiteral("40"), QString()), QStringLiteral("40"));
    QCOMPARE(headline(QStringLiteral(" 40 "), QStringLiteral("smith")), QStringLiteral("40 \u00B7 smith"));
    QCOMPARE(headline(QStringLiteral("  "), QString()), QString());
}

void TestCastRules::dossier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isReader");
    QTest::addColumn<QString>("shown");
    QTest::newRow("reader unnamed") << "   " << true << "Your character";
    QTest::newRow("other unnamed") << "" << false << "Someone new";
    QTest::newRow("trimmed") << "  Mara " << false << "Mara";
}

void TestCastRules::dossier()
{
    QFETCH(QString, name);
    QFETCH(bool, isReader);
    QFETCH(QString, shown);
    Domain::CharacterSeed s = seed(name);
    // The age is blank, so the headline is the role alone. The fields below are set in another
    // order than the one checked: the order of the lines is the dossier's own.
    s.age = QStringLiteral("  ");
    s.role = QStringLiteral(" keeper ");
    s.pronouns = QStringLiteral("  ");
    s.appearance = QStringLiteral("a");
    s.history = QStringLiteral(" h ");
    s.desire = QStringLiteral("d");
    s.fear = QStringLiteral("f");
    s.nature = QStringLiteral("n");
    const Dossier d(s, isReader);
    QCOMPARE(d.name, shown);
    QCOMPARE(d.headline, QStringLiteral("keeper"));
    QCOMPARE(d.pronouns, QString());
    QCOMPARE(d.lines, (QList<CastEntry::Line>{
                          {"Appearance", "a"}, {"Nature", "n"}, {"History", "h"}, {"Wants", "d"}, {"Fears", "f"}}));
}

void TestCastRules::dossierVoiceAndSecrets()
{
    Domain::CharacterSeed s;
    s.voice.emotionalLeakage = QStringLiteral(" softens ");
    s.voice.humor = QStringLiteral("dry");
    // Trimming makes " x " and "x" equal, yet both are kept, because repeats are not merged.
    s.secrets = {QStringLiteral("  "), QStringLiteral(" x "), QStringLiteral("x")};
    const Dossier d(s, false);
    QCOMPARE(d.voiceLines, (QStringList{"Humour: dry", "Gives away: softens"}));
    QCOMPARE(d.secrets, (QStringList{"x", "x"}));

    // A voice can have content and still no lines to show: `avoid` gives no line but counts as
    // written. Empty voiceLines must therefore not be read as an empty voice.
    Domain::CharacterSeed lists;
    lists.voice.avoid = {QStringLiteral("slang")};
    QVERIFY(Dossier(lists, false).voiceLines.isEmpty());
    QVERIFY(voiceWritten(lists.voice));
    QVERIFY(!voiceWritten(Domain::VoiceProfile{}));
}

// `drawing` is the one id being drawn, empty for none, while `pending` puts the row's own id among
// those waiting. Waiting counts as busy only without a portrait to show; being drawn counts as
// busy even with one.
void TestCastRules::portraitState_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("hasPortrait");
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<bool>("busy");
    // The portrait and the waiting mark are both filed under the empty id, and still neither is
    // reported.
    QTest::newRow("empty id") << "" << true << "" << true << false << false;
    QTest::newRow("nothing") << "a" << false << "" << false << false << false;
    QTest::newRow("portrait") << "a" << true << "" << false << true << false;
    QTest::newRow("pending without portrait") << "a" << false << "" << true << false << true;
    QTest::newRow("pending with portrait") << "a" << true << "" << true << true << false;
    QTest::newRow("drawing with portrait") << "a" << true << "a" << false << true << true;
    QTest::newRow("another drawing") << "a" << false << "b" << false << false << false;
}

void TestCastRules::portraitState()
{
    QFETCH(QString, id);
    QFETCH(bool, hasPortrait);
    QFETCH(QString, drawing);
    QFETCH(bool, pending);
    QFETCH(bool, shows);
    QFETCH(bool, busy);
    QMap<QString, Domain::CharacterPortrait> portraits;
    if (hasPortrait)
        portraits.insert(id, {id, 1, QStringLiteral("v1")});
    QSet<QString> waiting;
    if (pending)
        waiting.insert(id);
    const PortraitState state = Cast::portraitState(
        id, portraits, drawing.isEmpty() ? std::nullopt : std::optional<QString>(drawing), waiting);
    QCOMPARE(state.portrait.has_value(), shows);
    QCOMPARE(state.busy, busy);
}

void TestCastRules::editorRequest_data()
{
    using Slot = HostAPI::UpdateCastRequest::Target;
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("target");
    QTest::addColumn<qint64>("index"); // -1: unset
    QTest::addColumn<QString>("storytellerID");
    QTest::newRow("protagonist") << 0 << int(Slot::protagonist) << qint64(-1) << "seeded";
    QTest::newRow("new companion") << 1 << int(Slot::companion) << qint64(-1) << "seeded";
    QTest::newRow("companion 2") << 2 << int(Slot::companion) << qint64(2) << "seeded";
    QTest::newRow("other 0") << 3 << int(Slot::other) << qint64(0) << "seeded";
    // This character has no place in the seed, so it is sent as an other without an index, and its
    // own id replaces the one in the dossier.
    QTest::newRow("storyteller") << 4 << int(Slot::other) << qint64(-1) << "character_x";
}

void TestCastRules::editorRequest()
{
    QFETCH(int, which);
    QFETCH(int, target);
    QFETCH(qint64, index);
    QFETCH(QString, storytellerID);
    // The order has to match the `which` column: 1 is a companion without an index, 2 the
    // companion at index 2.
    const QList<CastEditing::Target> targets{CastEditing::Protagonist{}, CastEditing::Companion{},
                                             CastEditing::Companion{2}, CastEditing::Other{0},
                                             CastEditing::Storyteller{QStringLiteral("character_x")}};
    Domain::CharacterSeed dossier = seed(QStringLiteral("Name  "), QStringLiteral("seeded"));
    // Without pronouns the protagonist's row would be refused and have no request to look at.
    dossier.pronouns = QStringLiteral("they/them");
    const EditorSave outcome = editorSave(targets[which], dossier, 17);
    QVERIFY(outcome.request);
    QCOMPARE(int(outcome.request->target), target);
    QCOMPARE(outcome.request->index.value_or(-1), index);
    QCOMPARE(outcome.request->expectedRevision, std::optional<qint64>(17));
    QVERIFY(!outcome.request->remove);
    QCOMPARE(outcome.request->character->storytellerID, storytellerID);
    QCOMPARE(outcome.request->character->name, QStringLiteral("Name  "));
}

void TestCastRules::editorCleansOnlySecrets()
{
    Domain::CharacterSeed dossier;
    // Secrets are trimmed and empty ones dropped, but repeats and other spellings stay: five go in
    // and a, b, a, A come out.
    dossier.secrets = {QStringLiteral(" a "), QString(), QStringLiteral("b"), QStringLiteral("a"),
                       QStringLiteral("A")};
    dossier.nature = QStringLiteral(" loyal \n");
    dossier.voice.avoid = {QStringLiteral("slang")};
    // A companion may go without pronouns, so this dossier still gives a request. No revision is
    // passed, and the request must then carry none.
    const EditorSave outcome = editorSave(CastEditing::Companion{}, dossier, std::nullopt);
    QCOMPARE(outcome.request->character->secrets, (QStringList{"a", "b", "a", "A"}));
    QCOMPARE(outcome.request->character->nature, QStringLiteral(" loyal \n"));
    QCOMPARE(outcome.request->character->voice.avoid, QStringList{"slang"});
    QVERIFY(!outcome.request->expectedRevision);
}

void TestCastRules::protagonistNeedsPronouns_data()
{
    QTest::addColumn<QString>("pronouns");
    QTest::addColumn<bool>("protagonist");
    QTest::addColumn<bool>("sent");
    QTest::newRow("protagonist empty") << "" << true << false;
    QTest::newRow("protagonist spaces") << "   " << true << false;
    QTest::newRow("protagonist chosen") << "she/her" << true << true;
    QTest::newRow("companion empty") << "" << false << true;
}

void TestCastRules::protagonistNeedsPronouns()
{
    QFETCH(QString, pronouns);
    QFETCH(bool, protagonist);
    QFETCH(bool, sent);
    Domain::CharacterSeed dossier;
    dossier.pronouns = pronouns;
    // The conditional operator needs one type for both branches, so each is wrapped in Target
    // first.
    const CastEditing::Target target =
        protagonist ? CastEditing::Target(CastEditing::Protagonist{}) : CastEditing::Target(CastEditing::Companion{0});
    const EditorSave outcome = editorSave(target, dossier, 1);
    // Request and problem exclude each other: a refusal has a message and no request, a save has a
    // request and an empty message.
    QCOMPARE(outcome.request.has_value(), sent);
    QCOMPARE(outcome.problem, sent ? QString() : QStringLiteral("Choose pronouns for your character."));
}

void TestCastRules::chipsAndTitles()
{
    const CastEditing::Target protagonist = CastEditing::Protagonist{};
    const CastEditing::Target other = CastEditing::Other{1};
    // Tapping the chosen chip clears it, except for the protagonist, who could not be saved
    // without pronouns. Tapping a different one replaces the value.
    QCOMPARE(tappedPronouns(QStringLiteral("he/him"), QStringLiteral("he/him"), other), QString());
    QCOMPARE(tappedPronouns(QStringLiteral("he/him"), QStringLiteral("he/him"), protagonist), QStringLiteral("he/him"));
    QCOMPARE(tappedPronouns(QStringLiteral("xe/xem"), QStringLiteral("she/her"), other), QStringLiteral("she/her"));
    QCOMPARE(editorTitle(protagonist), QStringLiteral("Your character"));
    QCOMPARE(editorTitle(CastEditing::Companion{}), QStringLiteral("New companion"));
    // Index 0 is a real place. The title depends on whether there is an index, not on its value.
    QCOMPARE(editorTitle(CastEditing::Companion{0}), QStringLiteral("Companion"));
    QCOMPARE(editorTitle(other), QStringLiteral("In the story"));
    QCOMPARE(editorTitle(CastEditing::Storyteller{QStringLiteral("x")}), QStringLiteral("In the story"));
}

void TestCastRules::memberFoundByIdentity_data()
{
    QTest::addColumn<QStringList>("now");     // the companions' names now; "Mara*" is Mara changed
    QTest::addColumn<int>("opened");          // Mara's place when the editor opened
    QTest::addColumn<int>("found");           // her place now; -1: no longer there
    QTest::addColumn<bool>("changed");
    QTest::newRow("where she was") << QStringList{"Mara", "Tobin"} << 0 << 0 << false;
    // Her old index 1 is past the end of this one-name list, so it cannot be used to read the
    // list.
    QTest::newRow("moved up, one before her removed") << QStringList{"Mara"} << 1 << 0 << false;
    // Index 0 is still valid but holds Tobin, and he must not be reported as a changed Mara.
    QTest::newRow("removed: her place is Tobin's") << QStringList{"Tobin"} << 0 << -1 << false;
    QTest::newRow("changed elsewhere, found by name") << QStringList{"Tobin", "Mara*"} << 0 << 1 << true;
    QTest::newRow("none left") << QStringList{} << 0 << -1 << false;
}

// The cast editor finds the companion it opened on by who she is, never by
// her place: a removal elsewhere gives her place to another.
void TestCastRules::memberFoundByIdentity()
{
    QFETCH(QStringList, now);
    QFETCH(int, opened);
    QFETCH(int, found);
    QFETCH(bool, changed);
    Domain::CharacterSeed mara = seed(QStringLiteral("Mara"));
    mara.role = QStringLiteral("Ferrywoman");
    Domain::Story s;
    for (const QString& name : now) {
        // The star is stripped from a copy and only decides the role, so "Mara*" becomes a Mara
        // with another role: the same person with a changed dossier.
        Domain::CharacterSeed one = seed(QString(name).remove(QLatin1Char('*')));
        one.role = name == QStringLiteral("Mara") ? mara.role
                   : name == QStringLiteral("Mara*") ? QStringLiteral("Lighthouse keeper")
                                                     : QStringLiteral("Lamplighter");
        s.seed.companions.append(one);
    }
    // `mara` is the dossier the editor opened on, and `mine` is the same one after editing. Its
    // role is held by no one in the list, so the match cannot come from it.
    Domain::CharacterSeed mine = mara;
    mine.role = QStringLiteral("Keeper of the late ferry");
    const MemberNow member = memberNow(s, CastEditing::Companion{opened}, mara, mine);
    // When she is gone neither field is set, and the slot stops here because the checks below read
    // through the dossier.
    if (found < 0) {
        QVERIFY(!member.dossier);
        QVERIFY(!member.position);
        return;
    }
    QVERIFY(member.dossier);
    QCOMPARE(member.position, std::optional<int>(found));
    QCOMPARE(member.dossier->name, QStringLiteral("Mara"));
    // The comparison is with the dossier as opened, not with `mine`: it asks whether the stored
    // companion changed, not whether the editor's copy did.
    QCOMPARE(!sameDossier(*member.dossier, mara), changed);
}

void TestCastRules::memberIdentityIsNoPlace()
{
    const Domain::CharacterSeed mara = seed(QStringLiteral(" Mara "));
    // The index does not enter the identity, so a companion who moves from place 3 to place 0
    // stays the same member.
    QCOMPARE(memberIdentity(CastEditing::Companion{0}, mara), memberIdentity(CastEditing::Companion{3}, mara));
    QVERIFY(memberIdentity(CastEditing::Companion{0}, mara) !=
            memberIdentity(CastEditing::Companion{0}, seed(QStringLiteral("Tobin"))));
    // A storyteller id outweighs both name and place: two different names under c7 are one member.
    QCOMPARE(memberIdentity(CastEditing::Companion{0}, seed(QStringLiteral("MARA"), QStringLiteral("c7"))),
             memberIdentity(CastEditing::Companion{1}, seed(QStringLiteral("Mara the elder"), QStringLiteral("c7"))));
    // A companion without an index gets a fixed identity whatever the dossier's name, and so does
    // the protagonist.
    QCOMPARE(memberIdentity(CastEditing::Companion{}, mara), QStringLiteral("companion-new"));
    QCOMPARE(memberIdentity(CastEditing::Protagonist{}, mara), QStringLiteral("protagonist"));
}

// This main creates no GUI application, which is enough as long as the slots build no widgets.
QTEST_GUILESS_MAIN(TestCastRules)
#include "tst_castrules.moc"
