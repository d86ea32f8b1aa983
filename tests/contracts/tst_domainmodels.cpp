/*
 * Checks how the domain records are read from JSON and written back, mostly by comparing whole
 * byte strings. A row names a record, gives a JSON sample and states the outcome: either the exact
 * bytes written back, or a failure mark with the error kind and key path. The row's record name
 * selects a pair of type-erased functions from one shared table, one that decodes and encodes
 * again and one that decodes two samples and compares them. The data functions only fill rows, and
 * a shared check runs them. Separate tests take one large fixture story through a round trip,
 * field checks and single-field damage, and the last test encodes request bodies built in C++.
 */
#include "domainmodels.h"
#include "pathcontracts.h"
#include "readercontracts.h"
#include "storyfixture.h"
#include "wiretesting.h"

#include <QTest>

using namespace Domain;

namespace {

// Decodes and encodes in one step, so the result shows both which keys were understood and how
// absent ones are filled in. A wire::DecodeError from decode passes through to the caller.
template <class T>
QByteArray rewrite(const QByteArray& json)
{
    return JsonEncoder::quorlin().encode(decode<T>(json));
}

// Compares decoded values, not bytes, so key order and a null that reads like an absent key make
// no difference. Both samples must decode, because an error is not caught here.
template <class T>
bool same(const QByteArray& a, const QByteArray& b)
{
    return decode<T>(a) == decode<T>(b);
}

// Holds the two operations for one record type behind plain function pointers, so records of
// different types fit in one hash. A value-initialized RecordKind has two null pointers, which the
// lookups use as the sign of an unknown name.
struct RecordKind {
    QByteArray (*rewrite)(const QByteArray&);
    bool (*same)(const QByteArray&, const QByteArray&);
};

// Taking both addresses instantiates decode, encode and operator== for T. A type that lacks one of
// them therefore fails to compile as soon as it is entered in the table.
template <class T>
constexpr RecordKind kind()
{
    return {rewrite<T>, same<T>};
}

// Maps the record names used in the rows to their operations. A new record needs an entry here
// before a row can name it, and the spelling must match exactly.
const QHash<QString, RecordKind>& recordKinds()
{
    // Built once, on the first call, and then shared by all rows through the returned reference.
    // The CharacterSeeds entry decodes a bare list, which is how a key path that starts with an
    // index gets tested.
    static const QHash<QString, RecordKind> kinds{
        {"CharacterSeed", kind<CharacterSeed>()},
        {"CharacterSeeds", kind<QList<CharacterSeed>>()},
        {"VoiceProfile", kind<VoiceProfile>()},
        {"SpokenVoice", kind<SpokenVoice>()},
        {"CharacterPortrait", kind<CharacterPortrait>()},
        {"TemporalState", kind<TemporalState>()},
        {"Deadline", kind<Deadline>()},
        {"TemporalPatch", kind<TemporalPatch>()},
        {"ContinuityState", kind<ContinuityState>()},
        {"Fact", kind<Fact>()},
        {"Character", kind<Character>()},
        {"Relationship", kind<Relationship>()},
        {"StoryThread", kind<StoryThread>()},
        {"Location", kind<Location>()},
        {"Item", kind<Item>()},
        {"ArcSummary", kind<ArcSummary>()},
        {"StatePatch", kind<StatePatch>()},
        {"CharacterPatch", kind<CharacterPatch>()},
        {"ItemPatch", kind<ItemPatch>()},
        {"ImageBeat", kind<ImageBeat>()},
        {"ContinuityOverride", kind<ContinuityOverride>()},
        {"ModelUsage", kind<ModelUsage>()},
        {"ModelAttempt", kind<ModelAttempt>()},
        {"AdvisorIssue", kind<AdvisorIssue>()},
        {"GameState", kind<GameState>()},
        {"CharacterSheet", kind<CharacterSheet>()},
        {"GameItem", kind<GameItem>()},
        {"GameResource", kind<GameResource>()},
        {"GameRoll", kind<GameRoll>()},
        {"ReaderState", kind<ReaderState>()},
        {"StoryOrigin", kind<StoryOrigin>()},
        {"StoryRest", kind<StoryRest>()},
        {"Keepsake", kind<Keepsake>()},
        {"Savepoint", kind<Savepoint>()},
        {"VariantExperience", kind<VariantExperience>()},
        {"Turn", kind<Turn>()},
        {"PlayerAction", kind<PlayerAction>()},
        {"QuillmereVariant", kind<QuillmereVariant>()},
        {"PassageChoice", kind<PassageChoice>()},
        {"SceneImage", kind<SceneImage>()},
        {"VisualShot", kind<VisualShot>()},
        {"ImageJob", kind<ImageJob>()},
        {"VisualBible", kind<VisualBible>()},
        {"Story", kind<Story>()},
        {"StorySettings", kind<StorySettings>()},
        {"SavepointRequest", kind<HostAPI::SavepointRequest>()},
        {"SavedPlacesResponse", kind<HostAPI::SavedPlacesResponse>()},
        {"RevisionRequest", kind<HostAPI::RevisionRequest>()},
        {"ForkRequest", kind<HostAPI::ForkRequest>()},
        {"KeepsakeRequest", kind<HostAPI::KeepsakeRequest>()},
        {"GameRequest", kind<HostAPI::GameRequest>()},
        {"RollRequest", kind<HostAPI::RollRequest>()},
        {"PathCatalog", kind<HostAPI::PathCatalog>()},
        {"PathFamily", kind<PathFamily>()},
        {"StoryPath", kind<StoryPath>()},
        {"PathPassage", kind<PathPassage>()},
        {"PathVersions", kind<PathVersions>()},
        {"PathPreview", kind<HostAPI::PathPreview>()},
    };
    return kinds;
}

// Spells out the error kind for the failure marks. The switch has no default, so a compiler that
// checks enum switches can point out a newly added kind; a value outside the four gives an empty
// string.
QString kindName(wire::DecodeError::Kind kind)
{
    switch (kind) {
    case wire::DecodeError::Kind::keyNotFound: return QStringLiteral("keyNotFound");
    case wire::DecodeError::Kind::valueNotFound: return QStringLiteral("valueNotFound");
    case wire::DecodeError::Kind::typeMismatch: return QStringLiteral("typeMismatch");
    case wire::DecodeError::Kind::dataCorrupted: return QStringLiteral("dataCorrupted");
    }
    return {};
}

// Reads `json` as `record` and answers the JSON written back, or
// "!<kind>@<key path>" when it cannot be read.
QByteArray outcomeOf(const QString& record, const QByteArray& json)
{
    // QHash::value returns a value-initialized RecordKind for an unknown name, so rewrite is null
    // and the next check catches it. qFatal then ends the whole run, because a misspelled record
    // name is a mistake in the test and not an outcome to compare.
    const auto kind = recordKinds().value(record);
    if (!kind.rewrite)
        qFatal("unknown record kind %s", qPrintable(record));
    // Only wire::DecodeError becomes an outcome. Any other exception leaves this function, so it
    // can't be mistaken for an expected failure mark.
    try {
        return kind.rewrite(json);
    } catch (const wire::DecodeError& e) {
        // The join puts a dot before each index as well, and the replace takes it out: the parts
        // characters, [1], voice give "characters.[1].voice" and then "characters[1].voice". A
        // path that begins with an index, such as "[1].voice", has no dot before it and stays as
        // it is.
        QString path = e.path.join(u'.');
        path.replace(QStringLiteral(".["), QStringLiteral("["));
        return ("!" + kindName(e.kind) + "@" + path).toUtf8();
    }
}

// Gives a readable marker for a value that is not a string, so a comparison against the expected
// text fails with that marker instead of asking a non-string value for a std::string.
QString text(const wire::Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QStringLiteral("<not text>");
}

// The written form of a date given without a fraction.
const QByteArray D = R"("2026-12-01T09:00:00Z")";
// The encoder writes dates with three fraction digits, so a row that reads D has to expect DW. A
// sample meant to come back unchanged must already use DW, or the bytes differ.
const QByteArray DW = R"("2026-12-01T09:00:00.000Z")";

// What a voice read from {} looks like when written. The order of the keys matters, since this
// text is spliced into expected outputs that are compared byte for byte.
const QByteArray emptyVoice = R"({"cadence":"","diction":"","figurativeLanguage":"","humor":"",)"
                              R"("emotionalLeakage":"","conflictStyle":"","physicalTells":[],)"
                              R"("signatureMoves":[],"avoid":[],"inventedSampleLines":[]})";

// A story with only its five required keys; `more` adds keys after them.
QByteArray story(const QByteArray& continuity = "{}", const QByteArray& more = {})
{
    // The protagonist still needs a voice object, because a seed without one is refused. The text
    // in `more` is placed just before the closing brace, so it must start with a comma when it is
    // not empty.
    return R"({"seed":{"protagonist":{"voice":{}}},"settings":{},"continuity":)" + continuity
           + R"(,"createdAt":)" + D + R"(,"updatedAt":)" + D + more + "}";
}

// A roll with its required keys only; label, dice and the optional keys are left for `more`, which
// must begin with a comma. The fixed values let the rows spell out the written form exactly.
QByteArray roll(const QByteArray& more = {})
{
    return R"({"id":"r1","expression":"d20","modifier":0,"total":12,"sequence":1,"createdAt":)" + D + more + "}";
}

// A path node without excerpt, brokenLink, parentId and origin, the keys that may be missing. Rows
// that need a damaged node edit a copy of this text, so the exact spelling of the keys here is
// part of what those edits search for.
QByteArray node(const QByteArray& more = {})
{
    return R"({"id":"s1","title":"A","available":true,"turnCount":3,"savedPlaceCount":1,"alternatePassages":0,)"
           R"("resting":false,"createdAt":)"
           + D + R"(,"depth":0,"childCount":0,"lastSibling":true)" + more + "}";
}

// The smallest passage version that decodes: patch, usage and createdAt are required, and empty
// objects are enough for the first two. As in the other builders, `more` starts with a comma.
QByteArray variant(const QByteArray& more = {})
{
    return R"({"patch":{},"usage":{},"createdAt":)" + D + more + "}";
}

// Takes the action as raw JSON text, so a row can pass "{}" for the mildest case or an object with
// a bad direction. Both dates are supplied because a turn without them is refused.
QByteArray turn(const QByteArray& action, const QByteArray& more = {})
{
    return R"({"action":)" + action + R"(,"createdAt":)" + D + R"(,"updatedAt":)" + D + more + "}";
}

// The three column names and types have to match the QFETCH lines in check(). A data function must
// call this before it adds its first row.
void columns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("outcome");
}

// The outcome is either the full JSON expected back or a mark such as "!keyNotFound@voice". JSON
// for these records starts with a brace or bracket, so a leading exclamation mark can't be
// confused with it.
void row(const char* name, const char* record, const QByteArray& json, const QByteArray& outcome)
{
    QTest::newRow(name) << QString::fromLatin1(record) << json << outcome;
}

// A row whose JSON is written back unchanged.
void same(const char* name, const char* record, const QByteArray& json)
{
    // Since the comparison is by bytes, the sample must already have the encoder's key order, no
    // spaces, three-digit date fractions and each key the encoder always writes.
    row(name, record, json, json);
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Both names must therefore change together. The helper check() sits outside the
// slots section so that it is not run as a test by itself.
class TestDomainModels : public QObject {
    Q_OBJECT
private slots:
    void fullStoryReadsWritesAndReadsAgainEqual();
    void fullStoryHoldsWhatTheHostSent();
    void fullStoryFailsOnOneBadNestedField_data();
    void fullStoryFailsOnOneBadNestedField();

    void charactersAndVoices_data();
    // The record families differ only in their rows, so their bodies all call check(). Keeping
    // them as separate slots lets one family be run alone and gives its failures a telling name.
    void charactersAndVoices() { check(); }
    void storyTime_data();
    void storyTime() { check(); }
    void storyMemory_data();
    void storyMemory() { check(); }
    void memoryPatches_data();
    void memoryPatches() { check(); }
    void modelReports_data();
    void modelReports() { check(); }
    void tabletop_data();
    void tabletop() { check(); }
    void readerLayer_data();
    void readerLayer() { check(); }
    void turnsAndVersions_data();
    void turnsAndVersions() { check(); }
    void images_data();
    void images() { check(); }
    void storyRecord_data();
    void storyRecord() { check(); }
    void readerRequests_data();
    void readerRequests() { check(); }
    void pathRecords_data();
    void pathRecords() { check(); }

    void equality_data();
    void equality();
    void requestBodiesAreWrittenInTheirOrder();

private:
    void check();
};

// Runs once for each row of the calling test. It works only with data functions that used
// columns(), because it fetches exactly those three columns.
void TestDomainModels::check()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, outcome);
    QCOMPARE(outcomeOf(record, json), outcome);
}

// ---- The full story ---------------------------------------------------------

void TestDomainModels::fullStoryReadsWritesAndReadsAgainEqual()
{
    // Reads, writes and reads again. Equality of the two stories shows that writing loses nothing
    // the type holds, and the second encoding shows that the written form is stable from then on.
    const Story story = decode<Story>(fullStoryJson());
    const QByteArray written = JsonEncoder::quorlin().encode(story);
    const Story again = decode<Story>(written);
    QVERIFY(story == again);
    QCOMPARE(JsonEncoder::quorlin().encode(again), written);

    // What the app writes back is what it read, less unnamed keys and nulls of
    // optional fields, with empty values for absent tolerant ones.
    const auto doc = wire::Json::parse(written.toStdString());
    QVERIFY(!doc.contains("unknownTopLevel"));
    // An optional field without a value is left out of the output altogether, which is why this
    // asks for the absence of the key and not for a null.
    QCOMPARE(doc["reader"]["origin"].contains("variantId"), false);
    QCOMPARE(doc["reader"]["keepsakes"][0].contains("updatedAt"), false);
    // Six is the number of keys a keepsake always writes: id, kind, title, text, note and pinned.
    // A larger size would mean that an optional key was written without a value.
    QCOMPARE(doc["reader"]["keepsakes"][1].size(), size_t(6));
    // Enumeration fields such as this one behave differently from other optional fields: without a
    // known value they are written as null and the key stays.
    QVERIFY(doc["turns"][0]["variants"][0]["modelAttempts"][1]["role"].is_null());
    QCOMPARE(text(doc["turns"][0]["variants"][0]["modelAttempts"][1]["failureCategory"]), QStringLiteral("rate_limit"));
    QVERIFY(doc["images"][1]["shotKind"].is_null());
    // The largest unsigned 64-bit number cannot be held exactly by a double or at all by a signed
    // 64-bit integer, so this fails if the seed takes either detour on its way through.
    QCOMPARE(doc["images"][0]["seed"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    QCOMPARE(text(doc["turns"][1]["variants"][1]["quillmere"]), QStringLiteral("The lock holds."));
    QVERIFY(!doc["turns"][1]["variants"][1].contains("experience"));
    QCOMPARE(text(doc["turns"][1]["action"]["rollId"]), QStringLiteral("roll_1"));
    QCOMPARE(text(doc["settings"]["imageProvider"]), QStringLiteral("grok-imagine"));
    // The millisecond part must survive the round trip. A date handled in whole seconds would lose
    // the 125 here.
    QCOMPARE(text(doc["continuityOverrides"][0]["createdAt"]), QStringLiteral("2026-12-01T09:20:00.125Z"));
    QCOMPARE(text(doc["turns"][0]["variants"][0]["modelAttempts"][1]["completedAt"]), QStringLiteral("2026-12-01T09:00:00.100Z"));
}

// The round trip alone would also pass if a field were dropped the same way on each reading. This
// test looks at the decoded members directly, so it ties keys to the members they must land in.
void TestDomainModels::fullStoryHoldsWhatTheHostSent()
{
    const Story story = decode<Story>(fullStoryJson());
    QCOMPARE(story.schemaVersion, 3);
    QCOMPARE(story.revision, 12);
    QCOMPARE(story.seed.protagonist.voice.physicalTells, QList<QString>{"rubs his thumb"});
    QCOMPARE(story.seed.companions.size(), 1);
    QCOMPARE(story.settings.perspective, Perspective::second);
    QCOMPARE(story.settings.imageProvider, ImageProvider::grokImagine);
    QCOMPARE(story.settings.characterVoices.value("character_maren"), QStringLiteral("v_maren"));
    QCOMPARE(story.turns.size(), 2);

    const Turn& first = story.turns.at(0);
    QCOMPARE(first.action.mode, ActionMode::continue_);
    QCOMPARE(first.variants.size(), 2);
    // The first turn has two versions and the selected one is not the first, so a
    // selectedVariant() that simply returned the front of the list would be caught.
    QCOMPARE(first.selectedVariant()->id, QStringLiteral("var_1b"));
    QCOMPARE(first.selectedVariant()->experience->director, DirectorIntent::retone);
    const QuillmereVariant& written = first.variants.at(0);
    QCOMPARE(written.usage.durationMS, 1250.5);
    // An attempt has no id key in its written form; id() computes this text from other data. The
    // exact comparison fixes the separator and how the fraction in the last part is printed.
    QCOMPARE(written.modelAttempts.at(0).id(), QStringLiteral("writer|primary|1796115600.25"));
    // A missing role does not stop the rest of the attempt from being read: the failure category
    // and date checked next belong to the same attempt.
    QCOMPARE(written.modelAttempts.at(1).role, std::nullopt);
    QCOMPARE(written.modelAttempts.at(1).failureCategory, ModelFailureCategory::rateLimit);
    QCOMPARE(written.modelAttempts.at(1).completedAt, QDateTime::fromString("2026-12-01T09:00:00.100Z", Qt::ISODateWithMs));
    QCOMPARE(written.patch.changeCount(), 4);
    // A cast patch tells an empty list from no value. Secrets are present but empty here, while
    // pronouns on the same entry have no value, and mixing the two up would turn an untouched
    // field into a change or the reverse.
    QCOMPARE(written.patch.charactersUpsert.at(0).secrets, QList<QString>{});
    QCOMPARE(written.patch.charactersUpsert.at(0).pronouns, std::nullopt);
    QCOMPARE(written.choices.at(1).label, QStringLiteral("Wait"));

    const Turn& second = story.turns.at(1);
    QCOMPARE(second.action.director, DirectorIntent::stay);
    QCOMPARE(second.action.rollID, QStringLiteral("roll_1"));
    QCOMPARE(second.selectedVariant()->experience->rolls.at(0).success, true);

    // The lookups turn an id into a display name using the lists held by the same continuity
    // state.
    QCOMPARE(story.continuity.personName("character_maren"), QStringLiteral("Maren"));
    QCOMPARE(story.continuity.placeName(story.continuity.characters.at(0).location), QStringLiteral("The Toll Gate"));
    // In the fixture this location is the plain text "the toll house" and not an id. placeName
    // hands such text back unchanged, so a place that is described but not recorded still has a
    // name to show.
    QCOMPARE(story.continuity.placeName(story.continuity.characters.at(1).location), QStringLiteral("the toll house"));
    QCOMPARE(story.continuity.facts.at(0).statement(), QStringLiteral("gate is closed at night"));
    // The time state is optional, so its presence is tested before it is dereferenced.
    QVERIFY(story.continuity.temporal && !story.continuity.temporal->isEmpty());
    QCOMPARE(story.continuityOverrides.at(0).patch.changeCount(), 1);

    QCOMPARE(story.images.at(0).shotKind, ShotKind::lowLight);
    // The fixture gives this image the shot kind "polaroid", which is no known value. It reads as
    // no value and the image is kept.
    QCOMPARE(story.images.at(1).shotKind, std::nullopt);
    QCOMPARE(story.image(first)->id, QStringLiteral("img_1"));
    // A turn without a matching image gives an empty result, which callers have to test before
    // they use it as the line above does.
    QCOMPARE(story.image(second), std::nullopt);

    QVERIFY(story.reader);
    // The origin is present although one of its optional parts is not, so a missing part does not
    // remove the whole object.
    QCOMPARE(story.reader->origin->variantID, std::nullopt);
    QCOMPARE(story.reader->keepsakes.size(), 2);
    // The id of a keepsake is tolerant: without a value it becomes an empty string, and the
    // keepsake stays in the list.
    QCOMPARE(story.reader->keepsakes.at(1).id, QString());
    QCOMPARE(story.reader->game->sheets.at(0).inventory.at(0).note, QStringLiteral("must stay lit"));
    QCOMPARE(story.reader->game->lastRoll->label, QString());
    QCOMPARE(story.reader->initialGame, std::nullopt);
}

// Each row swaps one piece of the fixture text for another and names the failure this must cause.
// An empty `to` deletes the piece, and an empty outcome means that the story must still be
// readable.
void TestDomainModels::fullStoryFailsOnOneBadNestedField_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("outcome");

    // The neighbouring location is included in the search text to single out one cast member,
    // since a bare empty voice could match in more than one place. The expected index 1 shows that
    // the path points to the second entry.
    QTest::newRow("cast member without voice")
        << QByteArray(R"("voice": {}, "location": "the toll house")") << QByteArray(R"("location": "the toll house")")
        << QByteArray("!keyNotFound@continuity.characters[1].voice");
    QTest::newRow("deadline active as text")
        << QByteArray(R"("status": "open", "active": true)") << QByteArray(R"("status": "open", "active": "true")")
        << QByteArray("!typeMismatch@continuity.temporal.deadlines[0].active");
    // A direction is strict: unknown text fails, and with it the whole story. Compare the
    // perspective row at the end of this function, where unknown text is accepted.
    QTest::newRow("unknown direction of a move")
        << QByteArray(R"("director": "stay")") << QByteArray(R"("director": "linger")")
        << QByteArray("!dataCorrupted@turns[1].action.director");
    // The search text includes the comma and space after the usage object, so that deleting it
    // leaves valid JSON. Otherwise the row would test a syntax error and not a missing key.
    QTest::newRow("version without usage")
        << QByteArray(R"("usage": {"model": "atlas-2"}, )") << QByteArray()
        << QByteArray("!keyNotFound@turns[1].variants[0].usage");
    QTest::newRow("sheet without name")
        << QByteArray(R"("name": "Ivo", "description": "courier")") << QByteArray(R"("description": "courier")")
        << QByteArray("!keyNotFound@reader.game.sheets[0].name");
    // The closing brace in the search text belongs to the match and is put back by the
    // replacement. Only the date changes, from a full timestamp to a bare day.
    QTest::newRow("override date not RFC 3339")
        << QByteArray(R"("createdAt": "2026-12-01T09:20:00.125Z"})") << QByteArray(R"("createdAt": "2026-12-01"})")
        << QByteArray("!dataCorrupted@continuityOverrides[0].createdAt");
    // This raw string contains a line break and the indentation after it, so it matches only while
    // the fixture is laid out the same way. Reformatting the fixture there makes the count check
    // fail.
    QTest::newRow("image without createdAt")
        << QByteArray(R"(, "shotKind": "polaroid",
     "createdAt": "2026-12-01T09:07:00Z")") << QByteArray(R"(, "shotKind": "polaroid")")
        << QByteArray("!keyNotFound@images[1].createdAt");
    // Tolerance covers the list as a whole, which may be null or absent, but not its elements. A
    // null among them is a type mismatch reported with its index.
    QTest::newRow("null element in a tolerant list")
        << QByteArray(R"("themes": ["duty", "weather"])") << QByteArray(R"("themes": ["duty", null])")
        << QByteArray("!typeMismatch@seed.themes[1]");
    // The perspective "fourth" is unknown but readable, so no failure is expected. The empty
    // outcome selects the looser check in the test body.
    QTest::newRow("unknown enumeration text is no failure")
        << QByteArray(R"("perspective": "second")") << QByteArray(R"("perspective": "fourth")") << QByteArray();
}

void TestDomainModels::fullStoryFailsOnOneBadNestedField()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, outcome);
    QByteArray json = fullStoryJson();
    // Guards the row against a changed fixture. With no match the story would go through
    // undamaged, and with two matches more than one field would be damaged, so neither result
    // would say anything about the intended field.
    QCOMPARE(json.count(from), 1);
    json.replace(from, to);
    const QByteArray result = outcomeOf(QStringLiteral("Story"), json);
    // Without a stated outcome it is enough that no failure mark came back. The full written story
    // is not compared here, as it would have to be repeated in the row.
    if (outcome.isEmpty())
        QVERIFY2(!result.startsWith('!'), result.constData());
    else
        QCOMPARE(result, outcome);
}

// ---- Tolerance per record family ---------------------------------------------

void TestDomainModels::charactersAndVoices_data()
{
    columns();
    // Shows which parts of a seed are tolerant: each key gets an empty default except voice, whose
    // object must be there even though its own contents may be missing.
    const QByteArray emptySeed = R"({"name":"","pronouns":"","age":"","role":"","appearance":"","nature":"",)"
                                 R"("history":"","desire":"","fear":"","secrets":[],"voice":)"
                                 + emptyVoice + R"(,"archetypes":[],"playerOwned":false,"storytellerId":""})";
    row("seed with only an empty voice", "CharacterSeed", R"({"voice":{}})", emptySeed);
    // The three rows from here separate the error kinds for a required key: absent gives
    // keyNotFound, null gives valueNotFound, and a value of the wrong type gives typeMismatch.
    row("seed without voice", "CharacterSeed", "{}", "!keyNotFound@voice");
    row("seed with null voice", "CharacterSeed", R"({"voice":null})", "!valueNotFound@voice");
    row("seed with a text voice", "CharacterSeed", R"({"voice":"soft"})", "!typeMismatch@voice");
    // Key names are matched with exact case. A key ending in ID is treated as unknown and dropped,
    // so storytellerId stays empty without any error. Similar rows for other records guard against
    // silently accepting both spellings.
    row("seed key with capital D is ignored", "CharacterSeed", R"({"voice":{},"storytellerID":"character_x"})",
        emptySeed);
    // The first companion is readable and the second has no voice. The list is not shortened to
    // its good entries; it fails as a whole, and the path starts with the index.
    row("one bad companion fails the list", "CharacterSeeds", R"([{"voice":{}},{"name":"Maren"}])",
        "!keyNotFound@[1].voice");
    row("seed secrets with null", "CharacterSeed", R"({"voice":{},"secrets":["a",null]})", "!typeMismatch@secrets[1]");
    QByteArray archetypeVoice = emptyVoice;
    // Edits a copy of the empty voice, because the replacements happen in place. The result has
    // only the two keys that the sample sets, while id, name and tradition from the sample are
    // dropped.
    archetypeVoice.replace(R"("cadence":"")", R"("cadence":"slow")").replace(R"("avoid":[])", R"("avoid":["haste"])");
    row("profile reads only its keys beside others", "VoiceProfile",
        R"({"id":"a1","name":"The Ferryman","tradition":"river","cadence":"slow","avoid":["haste"]})", archetypeVoice);
    row("profile cadence as number", "VoiceProfile", R"({"cadence":3})", "!typeMismatch@cadence");
    row("profile avoid as text", "VoiceProfile", R"({"avoid":"haste"})", "!typeMismatch@avoid");
    row("spoken voice from empty object", "SpokenVoice", "{}",
        R"({"id":"","name":"","category":"","shelf":"","description":"","labels":{},"previewUrl":""})");
    // In a map the path continues with the entry's own key, hence labels.accent and not an index.
    row("spoken voice label value not text", "SpokenVoice", R"({"labels":{"accent":1}})",
        "!typeMismatch@labels.accent");
    row("spoken voice key with capital URL is ignored", "SpokenVoice", R"({"previewURL":"https://x"})",
        R"({"id":"","name":"","category":"","shelf":"","description":"","labels":{},"previewUrl":""})");
    // 18446744073709551615 is the top of the unsigned 64-bit range, and it has to come back digit
    // for digit.
    same("portrait with the largest seed", "CharacterPortrait",
         R"({"characterId":"c","seed":18446744073709551615,"version":"v1"})");
    row("portrait without seed", "CharacterPortrait", R"({"characterId":"c","version":"v1"})", "!keyNotFound@seed");
    row("portrait with null version", "CharacterPortrait", R"({"characterId":"c","seed":1,"version":null})",
        "!valueNotFound@version");
    // The value is a number, so this is not a type mismatch. It lies outside the unsigned range
    // and is reported as dataCorrupted.
    row("portrait with negative seed", "CharacterPortrait", R"({"characterId":"c","seed":-1,"version":"v"})",
        "!dataCorrupted@seed");
    row("portrait without characterId", "CharacterPortrait", R"({"seed":1,"version":"v"})",
        "!keyNotFound@characterId");
}

void TestDomainModels::storyTime_data()
{
    columns();
    row("time state from empty object", "TemporalState", "{}",
        R"({"currentMoment":"","elapsedSinceOpening":"","deadlines":[]})");
    row("deadline key with capital D is ignored", "Deadline", R"({"id":"dl","sourceTurnID":"turn_1"})",
        R"({"id":"dl","name":"","due":"","remaining":"","status":"","active":false,"sourceTurnId":""})");
    // For a tolerant flag null means the same as absent, and both give false. The next row shows
    // that the text "true" is not converted.
    row("deadline with null active", "Deadline", R"({"active":null})",
        R"({"id":"","name":"","due":"","remaining":"","status":"","active":false,"sourceTurnId":""})");
    row("deadline active as text", "Deadline", R"({"active":"true"})", "!typeMismatch@active");
    // The first deadline is an empty object and reads without trouble, so the index 1 proves that
    // the path counts entries and is not fixed at the start of the list.
    row("state with a bad deadline", "TemporalState", R"({"deadlines":[{},{"active":"true"}]})",
        "!typeMismatch@deadlines[1].active");
    // In a patch, the moment and the elapsed time are left out when they have no value, while the
    // two lists are written even when empty.
    row("time patch from empty object", "TemporalPatch", "{}", R"({"deadlinesUpsert":[],"deadlinesClose":[]})");
    // An empty text is a value in a patch and is written back. Together with the null row below,
    // this keeps "set to empty" apart from "not mentioned".
    row("time patch with empty moment", "TemporalPatch", R"({"currentMoment":""})",
        R"({"currentMoment":"","deadlinesUpsert":[],"deadlinesClose":[]})");
    row("time patch with null moment", "TemporalPatch", R"({"currentMoment":null})",
        R"({"deadlinesUpsert":[],"deadlinesClose":[]})");
    row("time patch with numeric elapsed", "TemporalPatch", R"({"elapsedSinceOpening":3})",
        "!typeMismatch@elapsedSinceOpening");
    row("time patch closing null", "TemporalPatch", R"({"deadlinesClose":["dl_1",null]})",
        "!typeMismatch@deadlinesClose[1]");
    // The deadline inside a patch is a smaller record than a stored deadline: it has neither
    // active nor sourceTurnId, so the active key given here is dropped as unknown.
    row("deadline patch has no active", "TemporalPatch", R"({"deadlinesUpsert":[{"id":"d","active":true}]})",
        R"({"deadlinesUpsert":[{"id":"d","name":"","due":"","remaining":"","status":""}],"deadlinesClose":[]})");
}

void TestDomainModels::storyMemory_data()
{
    columns();
    row("memory from empty object", "ContinuityState", "{}",
        R"({"facts":[],"characters":[],"threads":[],"locations":[],"items":[],"arcSummaries":[]})");
    // Null leaves the time state without a value and nothing is written for it. The next row gives
    // an empty object, which counts as present and is written out with its defaults as the last
    // key.
    row("memory with null temporal", "ContinuityState", R"({"temporal":null})",
        R"({"facts":[],"characters":[],"threads":[],"locations":[],"items":[],"arcSummaries":[]})");
    row("memory with empty temporal", "ContinuityState", R"({"temporal":{}})",
        R"({"facts":[],"characters":[],"threads":[],"locations":[],"items":[],"arcSummaries":[],)"
        R"("temporal":{"currentMoment":"","elapsedSinceOpening":"","deadlines":[]}})");
    row("fact from empty object", "Fact", "{}",
        R"({"id":"","kind":"","subject":"","relation":"","object":"","importance":0,"tags":[],)"
        R"("sourceTurnId":"","active":false})");
    row("fact importance as text", "Fact", R"({"importance":"2"})", "!typeMismatch@importance");
    // A cast member is written with the keys of a seed, less storytellerId, followed by the keys
    // for its present state. The voice is as strictly required as it is in the seed.
    row("cast member with empty voice", "Character", R"({"voice":{}})",
        R"({"id":"","name":"","pronouns":"","age":"","role":"","appearance":"","nature":"","history":"",)"
        R"("desire":"","fear":"","secrets":[],"voice":)"
            + emptyVoice
            + R"(,"archetypes":[],"playerOwned":false,"location":"","condition":"","mood":"","knowledge":[],)"
              R"("relationships":[],"active":false,"sourceTurnId":""})");
    row("cast member without voice", "Character", R"({"id":"character_a"})", "!keyNotFound@voice");
    // The good first entry makes the path show index 1, and the null voice gives valueNotFound,
    // where an absent one would give keyNotFound.
    row("memory with a voiceless cast member", "ContinuityState", R"({"characters":[{"voice":{}},{"voice":null}]})",
        "!valueNotFound@characters[1].voice");
    row("relationship from empty object", "Relationship", "{}",
        R"({"characterId":"","dynamic":"","trust":0,"intimacy":0,"tension":0})");
    // Leaving out open reads as false, so a sender that wants an open thread must say so.
    row("thread without open is closed", "StoryThread", R"({"id":"thread_a","urgency":5})",
        R"({"id":"thread_a","title":"","description":"","urgency":5,"open":false,"sourceTurnId":""})");
    row("location from empty object", "Location", "{}",
        R"({"id":"","name":"","description":"","state":"","tags":[],"sourceTurnId":""})");
    row("item keys with capital D are ignored", "Item", R"({"ownerID":"character_a","locationID":"location_b"})",
        R"({"id":"","name":"","description":"","ownerId":"","locationId":"","state":"","sourceTurnId":""})");
    // The counterpart to the row above: with the right case in their key names, both ids are kept.
    same("item keeps its owner and place", "Item",
         R"({"id":"item_a","name":"Lamp","description":"","ownerId":"character_a","locationId":"location_b",)"
         R"("state":"lit","sourceTurnId":"turn_1"})");
    row("summary from empty object", "ArcSummary", "{}",
        R"({"id":"","throughTurn":0,"text":"","sourceTurnId":""})");
}

void TestDomainModels::memoryPatches_data()
{
    columns();
    // An empty patch still writes its lists, the summary and the sceneEnded flag. Only the picture
    // moment and the time patch are left out when absent.
    const QByteArray emptyPatch = R"({"factsUpsert":[],"factsRetire":[],"charactersUpsert":[],"threadsUpsert":[],)"
                                  R"("threadsClose":[],"locationsUpsert":[],"itemsUpsert":[],"arcSummary":"",)"
                                  R"("sceneEnded":false})";
    row("patch from empty object", "StatePatch", "{}", emptyPatch);
    QByteArray withBeat = emptyPatch;
    // Removes the closing brace so that the picture moment can be appended as the last key; the
    // appended text brings its own closing brace.
    withBeat.chop(1);
    withBeat += R"(,"imageBeat":{"caption":"","prompt":"","characters":[],"locationId":"","mood":""}})";
    // An empty object is a picture moment with empty fields and not a missing one, so it must
    // appear in the output.
    row("empty picture moment is kept", "StatePatch", R"({"imageBeat":{}})", withBeat);
    row("picture moment not an object", "StatePatch", R"({"imageBeat":"dusk"})", "!typeMismatch@imageBeat");
    row("time patch not an object", "StatePatch", R"({"temporal":[]})", "!typeMismatch@temporal");
    row("picture moment key with capital D is ignored", "ImageBeat", R"({"locationID":"location_a"})",
        R"({"caption":"","prompt":"","characters":[],"locationId":"","mood":""})");
    // In a cast patch only id and name are always written. All other keys appear only when the
    // patch has a value for them, so that an untouched field can't be taken for one to be cleared.
    same("cast patch with id and name only", "CharacterPatch", R"({"id":"character_a","name":"A"})");
    // An empty list and false are real values in a patch. Leaving them out because they look like
    // defaults would lose the change.
    same("cast patch keeps empty list and false", "CharacterPatch",
         R"({"id":"character_a","name":"A","secrets":[],"playerOwned":false})");
    row("cast patch drops a null pronoun", "CharacterPatch", R"({"id":"character_a","name":"A","pronouns":null})",
        R"({"id":"character_a","name":"A"})");
    // The sample's keys are in a different order on purpose. The output follows the record's fixed
    // order, with desire before history, adds the empty id and expands the empty voice to its full
    // form.
    row("cast patch writes its own order", "CharacterPatch",
        R"({"active":true,"knowledgeAdd":["k"],"history":"h","desire":"d","voice":{},"name":"A"})",
        R"({"id":"","name":"A","desire":"d","history":"h","voice":)" + emptyVoice
            + R"(,"knowledgeAdd":["k"],"active":true})");
    row("cast patch with a bad relationship", "CharacterPatch", R"({"relationships":[{"trust":"high"}]})",
        "!typeMismatch@relationships[0].trust");
    row("object patch keys with capital D are ignored", "ItemPatch", R"({"ownerID":"a","locationID":"b"})",
        R"({"id":"","name":"","description":"","ownerId":"","locationId":"","state":""})");
    row("override without patch", "ContinuityOverride", R"({"id":"o","createdAt":)" + D + "}",
        "!keyNotFound@patch");
    // The date of an override is required, so null is an error here, unlike the optional date of a
    // keepsake. The next row shows the third case: a bare day is text but not a timestamp, which
    // gives dataCorrupted.
    row("override with null date", "ContinuityOverride", R"({"patch":{},"createdAt":null})",
        "!valueNotFound@createdAt");
    row("override with a bare day", "ContinuityOverride", R"({"patch":{},"createdAt":"2026-12-01"})",
        "!dataCorrupted@createdAt");
    row("override from patch and date", "ContinuityOverride", R"({"patch":{},"createdAt":)" + D + "}",
        R"({"id":"","note":"","patch":)" + emptyPatch + R"(,"createdAt":)" + DW + "}");
    // emptyPatch is constant, so it is copied before the replacement. The unknown mood key leaves
    // no trace in the output.
    row("unnamed keys are dropped", "StatePatch", R"({"mood":"grim","arcSummary":"x"})",
        QByteArray(emptyPatch).replace(R"("arcSummary":"")", R"("arcSummary":"x")"));
}

void TestDomainModels::modelReports_data()
{
    columns();
    // Token counts are integers and written as 0, while cost and the two durations are
    // floating-point numbers and written as 0.0. The byte comparison would fail if a field changed
    // from one sort to the other.
    const QByteArray emptyUsage = R"({"provider":"","model":"","inputTokens":0,"outputTokens":0,"cacheRead":0,)"
                                  R"("cacheWrite":0,"cost":0.0,"durationMs":0.0,"ttftMs":0.0})";
    row("usage from empty object", "ModelUsage", "{}", emptyUsage);
    row("usage duration in ms", "ModelUsage", R"({"durationMs":1250.5})",
        QByteArray(emptyUsage).replace(R"("durationMs":0.0)", R"("durationMs":1250.5)"));
    // The C++ member is called durationMS but the JSON key is durationMs. The capital spelling is
    // ignored and the value stays 0.0.
    row("usage key with capital MS is ignored", "ModelUsage", R"({"durationMS":1250.5})", emptyUsage);
    row("usage tokens as text", "ModelUsage", R"({"inputTokens":"12"})", "!typeMismatch@inputTokens");
    row("usage provider as number", "ModelUsage", R"({"provider":1})", "!typeMismatch@provider");
    row("note from empty object", "AdvisorIssue", "{}", R"({"severity":"","code":"","detail":"","fix":""})");
    // Several required keys are missing, and the error names usage. It is therefore looked up
    // before the two dates, and changing the reading order would change this outcome.
    row("attempt from empty object", "ModelAttempt", "{}", "!keyNotFound@usage");
    row("attempt without completedAt", "ModelAttempt", R"({"usage":{},"startedAt":)" + D + "}",
        "!keyNotFound@completedAt");
    // An unknown role becomes null in the output and its original text is not kept. The failure
    // category is absent from the sample and is also written as null.
    row("attempt with unknown role", "ModelAttempt",
        R"({"role":"poet","usage":{},"startedAt":)" + D + R"(,"completedAt":)" + D + "}",
        R"({"role":null,"requestedRoute":"","provider":"","model":"","success":false,"failureCategory":null,)"
        R"("detail":"","usage":)"
            + emptyUsage + R"(,"startedAt":)" + DW + R"(,"completedAt":)" + DW + "}");
    // Only unknown text is tolerated for a role. A number is still a type mismatch, so a badly
    // formed report is not quietly accepted.
    row("attempt with role as number", "ModelAttempt",
        R"({"role":1,"usage":{},"startedAt":)" + D + R"(,"completedAt":)" + D + "}", "!typeMismatch@role");
    row("attempt success as text", "ModelAttempt",
        R"({"success":"yes","usage":{},"startedAt":)" + D + R"(,"completedAt":)" + D + "}",
        "!typeMismatch@success");
    // The raw texts don't share one style: stateExtractor is camel case and rate_limit uses an
    // underscore. Both must be written exactly as they were read.
    same("attempt keeps its raw values", "ModelAttempt",
         R"({"role":"stateExtractor","requestedRoute":"r","provider":"p","model":"m","success":false,)"
         R"("failureCategory":"rate_limit","detail":"d","usage":)"
             + emptyUsage + R"(,"startedAt":)" + DW + R"(,"completedAt":)" + DW + "}");
}

void TestDomainModels::tabletop_data()
{
    columns();
    row("tabletop from empty object", "GameState", "{}", R"({"sheets":[]})");
    // A sheet needs id and name, while the description and the three lists are filled in when
    // absent. The rows that follow show null and missing keys for the required pair.
    row("sheet with id and name", "CharacterSheet", R"({"id":"s","name":"Ivo"})",
        R"({"id":"s","name":"Ivo","description":"","attributes":[],"resources":[],"inventory":[]})");
    row("sheet with null name", "CharacterSheet", R"({"id":"s","name":null})", "!valueNotFound@name");
    row("sheet without id", "CharacterSheet", R"({"name":"Ivo"})", "!keyNotFound@id");
    row("attribute without modifier", "CharacterSheet", R"({"id":"s","name":"n","attributes":[{"name":"Hands"}]})",
        "!keyNotFound@attributes[0].modifier");
    row("belonging without quantity", "GameItem", R"({"name":"Rope"})", "!keyNotFound@quantity");
    row("belonging without note", "GameItem", R"({"name":"Rope","quantity":2})",
        R"({"name":"Rope","quantity":2,"note":""})");
    // Digits inside a text are not converted to a number, so "3" is a type mismatch even though
    // its meaning is clear.
    row("resource current as digits", "GameResource", R"({"name":"Luck","current":"3","maximum":3})",
        "!typeMismatch@current");
    row("resource without maximum", "GameResource", R"({"name":"Luck","current":3})", "!keyNotFound@maximum");
    row("roll with only required keys", "GameRoll", roll(),
        R"({"id":"r1","expression":"d20","label":"","dice":[],"modifier":0,"total":12,"sequence":1,"createdAt":)" + DW
            + "}");
    // Null dice give the same output as absent dice: the list is tolerant and becomes empty. The
    // last row of this function shows that a null inside the list is not accepted.
    row("roll with null dice", "GameRoll", roll(R"(,"dice":null)"),
        R"({"id":"r1","expression":"d20","label":"","dice":[],"modifier":0,"total":12,"sequence":1,"createdAt":)" + DW
            + "}");
    row("roll sheet key with capital D is ignored", "GameRoll", roll(R"(,"sheetID":"s")"),
        R"({"id":"r1","expression":"d20","label":"","dice":[],"modifier":0,"total":12,"sequence":1,"createdAt":)" + DW
            + "}");
    // Fixes where the optional keys go: sheetId and attribute before dice, target and success
    // between total and sequence. It also shows that success false is written, since it differs
    // from having no result, and that a die value may be negative.
    row("roll with every optional", "GameRoll",
        roll(R"(,"sheetId":"s","attribute":"Hands","target":12,"success":false,"dice":[3,-1])"),
        R"({"id":"r1","expression":"d20","label":"","sheetId":"s","attribute":"Hands","dice":[3,-1],"modifier":0,)"
        R"("total":12,"target":12,"success":false,"sequence":1,"createdAt":)"
            + DW + "}");
    row("roll without createdAt", "GameRoll",
        R"({"id":"r1","expression":"d20","modifier":0,"total":12,"sequence":1})", "!keyNotFound@createdAt");
    row("roll with a bare day", "GameRoll",
        R"({"id":"r1","expression":"d20","modifier":0,"total":12,"sequence":1,"createdAt":"2026-12-01"})",
        "!dataCorrupted@createdAt");
    // The missing key sits inside the optional last roll. An optional object may be absent, but
    // once it is there it must be complete.
    row("last roll without total", "GameState",
        R"({"lastRoll":{"id":"r1","expression":"d20","modifier":0,"sequence":1,"createdAt":)" + D + "}}",
        "!keyNotFound@lastRoll.total");
    row("dice with null", "GameRoll", roll(R"(,"dice":[1,null])"), "!typeMismatch@dice[1]");
}

void TestDomainModels::readerLayer_data()
{
    columns();
    // The three lists are the only keys written for an empty reader layer; the optional parts,
    // such as rest and origin, are left out.
    const QByteArray emptyReader = R"({"keepsakes":[],"initialRolls":[],"rolls":[]})";
    row("reader layer from empty object", "ReaderState", "{}", emptyReader);
    row("reader layer with null keepsakes", "ReaderState", R"({"keepsakes":null})", emptyReader);
    row("reader layer with keepsakes as object", "ReaderState", R"({"keepsakes":{}})", "!typeMismatch@keepsakes");
    // The same omission is tested again below on the rest record alone. Here the path has the
    // parent key in front, which shows that nested errors keep their place.
    row("rest without createdAt", "ReaderState", R"({"rest":{"turnId":"t","variantId":"v"}})",
        "!keyNotFound@rest.createdAt");
    row("origin without storyId", "ReaderState", R"({"origin":{"title":"A","sequence":0}})",
        "!keyNotFound@origin.storyId");
    row("origin without sequence", "StoryOrigin", R"({"storyId":"s","title":"A"})", "!keyNotFound@sequence");
    row("origin sequence as text", "StoryOrigin", R"({"storyId":"s","title":"A","sequence":"2"})",
        "!typeMismatch@sequence");
    // The excerpt is the tolerant key of an origin and becomes an empty text. The next row gives a
    // null turn, which is optional and disappears from the output.
    row("origin without excerpt", "StoryOrigin", R"({"storyId":"s","title":"A","sequence":0})",
        R"({"storyId":"s","title":"A","sequence":0,"excerpt":""})");
    row("origin with null turn", "StoryOrigin", R"({"storyId":"s","title":"A","turnId":null,"sequence":2})",
        R"({"storyId":"s","title":"A","sequence":2,"excerpt":""})");
    row("rest with only turn and version", "StoryRest", R"({"turnId":"t","variantId":"v"})",
        "!keyNotFound@createdAt");
    row("keepsake from empty object", "Keepsake", "{}",
        R"({"id":"","kind":"","title":"","text":"","note":"","pinned":false})");
    // A keepsake's date may be null or absent and is then not written. The next row marks the
    // limit: text that is present but not a timestamp is still an error and does not count as
    // missing.
    row("keepsake with null date", "Keepsake", R"({"createdAt":null})",
        R"({"id":"","kind":"","title":"","text":"","note":"","pinned":false})");
    row("keepsake with a date that is no timestamp", "Keepsake", R"({"createdAt":"yesterday"})",
        "!dataCorrupted@createdAt");
    row("keepsake pinned as text", "Keepsake", R"({"pinned":"true"})", "!typeMismatch@pinned");
    row("keepsake title as number", "Keepsake", R"({"title":5})", "!typeMismatch@title");
    row("saved point without kind", "Savepoint",
        R"({"id":"p","label":"L","revision":1,"turnCount":2,"createdAt":)" + D + "}", "!keyNotFound@kind");
    row("saved point revision as text", "Savepoint",
        R"({"id":"p","label":"L","kind":"manual","revision":"1","turnCount":2,"createdAt":)" + D + "}",
        "!typeMismatch@revision");
    same("saved point with all six", "Savepoint",
         R"({"id":"p","label":"L","kind":"manual","revision":1,"turnCount":2,"createdAt":)" + DW + "}");
    // "rest" is one of the known directions and is written between rolls and note. Null is
    // accepted for it, but unknown text and numbers are not, each with its own error kind.
    row("experience with rest", "VariantExperience", R"({"director":"rest"})",
        R"({"rolls":[],"director":"rest","note":"","resting":false})");
    row("experience with null direction", "VariantExperience", R"({"director":null})",
        R"({"rolls":[],"note":"","resting":false})");
    row("experience with unknown direction", "VariantExperience", R"({"director":"pause"})",
        "!dataCorrupted@director");
    row("experience with numeric direction", "VariantExperience", R"({"director":2})", "!typeMismatch@director");
    row("experience with a tabletop", "VariantExperience", R"({"game":{},"resting":true})",
        R"({"game":{"sheets":[]},"rolls":[],"note":"","resting":true})");
}

void TestDomainModels::turnsAndVersions_data()
{
    columns();
    // Starts with a comma because it is appended right after the action object. It holds what a
    // turn writes when nothing else was given.
    const QByteArray emptyTurnTail = R"(,"variants":[],"selectedVariantId":"","createdAt":)" + DW
                                     + R"(,"updatedAt":)" + DW + "}";
    row("move without direction or roll", "PlayerAction", R"({"mode":"speak","text":"Hello"})",
        R"({"mode":"speak","text":"Hello"})");
    // A move without a mode writes mode as null, while an absent direction or roll id is not
    // written at all. The rows below rely on this difference.
    row("move without mode", "PlayerAction", "{}", R"({"mode":null,"text":""})");
    // Mode and direction treat unknown text differently: an unknown mode becomes null and the text
    // of the move is kept, but an unknown direction, as in the "linger" row below, fails the turn.
    row("move with unknown mode", "PlayerAction", R"({"mode":"sing","text":"la"})", R"({"mode":null,"text":"la"})");
    same("move with direction and roll", "PlayerAction",
         R"({"mode":"act","text":"I pick the lock.","director":"delegate","rollId":"roll_1"})");
    row("move with null direction and roll", "PlayerAction", R"({"mode":"act","director":null,"rollId":null})",
        R"({"mode":"act","text":""})");
    row("move with numeric roll id", "PlayerAction", R"({"rollId":7})", "!typeMismatch@rollId");
    row("turn with unknown direction", "Turn", turn(R"({"mode":"act","director":"linger"})"),
        "!dataCorrupted@action.director");
    row("turn with unknown mode", "Turn", turn(R"({"mode":"sing"})"),
        R"({"id":"","sequence":0,"action":{"mode":null,"text":""})" + emptyTurnTail);
    row("turn with null variants", "Turn", turn("{}", R"(,"variants":null)"),
        R"({"id":"","sequence":0,"action":{"mode":null,"text":""})" + emptyTurnTail);
    row("turn without action", "Turn", R"({"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        "!keyNotFound@action");
    row("turn without updatedAt", "Turn", R"({"action":{},"createdAt":)" + D + "}", "!keyNotFound@updatedAt");
    // The first version is complete and the second lacks usage, so the error must carry index 1.
    // One bad version fails the whole turn.
    row("turn with a version without usage", "Turn",
        turn("{}", R"(,"variants":[)" + variant() + R"(,{"patch":{},"createdAt":)" + D + "}]"),
        "!keyNotFound@variants[1].usage");
    const QByteArray usage = R"({"provider":"","model":"","inputTokens":0,"outputTokens":0,"cacheRead":0,)"
                             R"("cacheWrite":0,"cost":0.0,"durationMs":0.0,"ttftMs":0.0})";
    const QByteArray patch = R"({"factsUpsert":[],"factsRetire":[],"charactersUpsert":[],"threadsUpsert":[],)"
                             R"("threadsClose":[],"locationsUpsert":[],"itemsUpsert":[],"arcSummary":"",)"
                             R"("sceneEnded":false})";
    // Built from the two texts above so that the nested defaults appear in full. The optional
    // experience is missing from it, which the next rows depend on.
    const QByteArray emptyVersion = R"({"id":"","quillmere":"","memory":"","writerRoute":"","writerModel":"",)"
                                    R"("advisorRoute":"","advisorNotes":[],"patch":)"
                                    + patch + R"(,"usage":)" + usage + R"(,"modelAttempts":[],"createdAt":)" + DW
                                    + R"(,"manual":false,"choices":[]})";
    row("version without prose", "QuillmereVariant", variant(), emptyVersion);
    row("version without usage", "QuillmereVariant", R"({"quillmere":"x","patch":{},"createdAt":)" + D + "}",
        "!keyNotFound@usage");
    row("version without patch", "QuillmereVariant", R"({"usage":{},"createdAt":)" + D + "}",
        "!keyNotFound@patch");
    row("version with null experience", "QuillmereVariant", variant(R"(,"experience":null)"), emptyVersion);
    // An empty experience is present and gets written, between manual and choices. The row before
    // gives null, which counts as none and yields the same output as leaving the key out.
    row("version with an experience", "QuillmereVariant", variant(R"(,"experience":{})"),
        QByteArray(emptyVersion)
            .replace(R"("manual":false,)", R"("manual":false,"experience":{"rolls":[],"note":"","resting":false},)"));
    // Both keys are given, and only the value under quillmere is taken. The prose key is unknown
    // and is dropped.
    row("version prose under its own key", "QuillmereVariant", variant(R"(,"quillmere":"Rain.","prose":"x")"),
        QByteArray(emptyVersion).replace(R"("quillmere":"")", R"("quillmere":"Rain.")"));
    row("choice from empty object", "PassageChoice", "{}", R"({"label":"","description":""})");
}

void TestDomainModels::images_data()
{
    columns();
    // Provider, shot kind and status have no default member to fall back on, so they are written
    // as null, while texts, numbers and lists get empty values.
    const QByteArray emptyImage = R"({"id":"","turnId":"","variantId":"","caption":"","prompt":"","style":"",)"
                                  R"("mimeType":"","path":"","seed":0,"provider":null,"workflow":"","shotKind":null,)"
                                  R"("status":null,"referenceImageIds":[],"createdAt":)"
                                  + DW + "}";
    row("image with only createdAt", "SceneImage", R"({"createdAt":)" + D + "}", emptyImage);
    row("image without createdAt", "SceneImage", "{}", "!keyNotFound@createdAt");
    row("image with null createdAt", "SceneImage", R"({"createdAt":null})", "!valueNotFound@createdAt");
    row("image with the largest seed", "SceneImage", R"({"seed":18446744073709551615,"createdAt":)" + D + "}",
        QByteArray(emptyImage).replace(R"("seed":0)", R"("seed":18446744073709551615)"));
    // Expects the same bytes as an image without any shot kind: the unknown text is neither an
    // error nor carried over to the output.
    row("image with unknown shot kind", "SceneImage", R"({"shotKind":"polaroid","createdAt":)" + D + "}",
        emptyImage);
    row("image key with capital IDs is ignored", "SceneImage",
        R"({"referenceImageIDs":["a"],"createdAt":)" + D + "}", emptyImage);
    // The raw texts include a hyphen in "full-body", so they can't be derived from a C++ member
    // name alone. The three replacements work because each of these nulls occurs once in the empty
    // image.
    row("image with raw values", "SceneImage",
        R"({"provider":"openai","shotKind":"full-body","status":"complete","createdAt":)" + D + "}",
        QByteArray(emptyImage)
            .replace(R"("provider":null)", R"("provider":"openai")")
            .replace(R"("shotKind":null)", R"("shotKind":"full-body")")
            .replace(R"("status":null)", R"("status":"complete")"));
    const QByteArray emptyShot = R"({"id":"","kind":null,"workflow":"","characters":[],"location":"",)"
                                 R"("composition":"","prompt":"","priority":0,"referenceImageIds":[]})";
    row("shot from empty object", "VisualShot", "{}", emptyShot);
    row("job without shot", "ImageJob", R"({"createdAt":)" + D + R"(,"updatedAt":)" + D + "}", "!keyNotFound@shot");
    row("job without updatedAt", "ImageJob", R"({"shot":{},"createdAt":)" + D + "}", "!keyNotFound@updatedAt");
    row("job with a bad shot", "ImageJob",
        R"({"shot":{"priority":"high"},"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        "!typeMismatch@shot.priority");
    // startedAt is given as null and then left out, whereas provider, status and errorCategory
    // without a value are written as null. Dates follow the rule for optional fields and
    // enumerations follow their own.
    row("job without its three optional dates", "ImageJob",
        R"({"shot":{},"startedAt":null,"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        R"({"id":"","storyId":"","turnId":"","variantId":"","shot":)" + emptyShot
            + R"(,"provider":null,"workflow":"","status":null,"progress":0,"errorCategory":null,"errorDetail":"",)"
              R"("imageId":"","retryOf":"","attempt":0,"createdAt":)"
            + DW + R"(,"updatedAt":)" + DW + "}");
    // 10:00 at one hour ahead of UTC is 09:00 UTC, so the written date equals DW. The offset of
    // the sender is not kept. The started date has its place between createdAt and updatedAt.
    row("job with a started date", "ImageJob",
        R"({"shot":{},"status":"running","startedAt":"2026-12-01T10:00:00+01:00","createdAt":)" + D
            + R"(,"updatedAt":)" + D + "}",
        R"({"id":"","storyId":"","turnId":"","variantId":"","shot":)" + emptyShot
            + R"(,"provider":null,"workflow":"","status":"running","progress":0,"errorCategory":null,)"
              R"("errorDetail":"","imageId":"","retryOf":"","attempt":0,"createdAt":)"
            + DW + R"(,"startedAt":)" + DW + R"(,"updatedAt":)" + DW + "}");
    row("job with a numeric error category", "ImageJob",
        R"({"shot":{},"errorCategory":3,"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        "!typeMismatch@errorCategory");
    // A visual bible has no required key besides its two dates, so all its texts and lists are
    // written empty.
    row("visual bible with only its dates", "VisualBible", R"({"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        R"({"characterId":"","canonicalAppearance":"","approvedPortraitImageId":"","approvedFullBodyImageId":"",)"
        R"("approvedSheetImageId":"","clothingVariants":[],"props":[],"avoidTraits":[],"preferredWorkflow":"",)"
        R"("referenceImageIds":[],"createdAt":)"
            + DW + R"(,"updatedAt":)" + DW + "}");
    row("visual bible without updatedAt", "VisualBible", R"({"createdAt":)" + D + "}", "!keyNotFound@updatedAt");
}

void TestDomainModels::storyRecord_data()
{
    columns();
    // Settings have no required key. The five fields written as null are enumerations, and the
    // rest get empty, zero or false defaults.
    const QByteArray emptySettings = R"({"perspective":null,"agency":"","writer":"","rules":null,"gameMode":"",)"
                                     R"("mature":false,"quality":null,"responseWords":0,"imageStyle":"",)"
                                     R"("autoIllustrate":false,"expression":null,"visualsEnabled":false,)"
                                     R"("imageFrequency":null,"imageProvider":null,"imageWorkflow":"",)"
                                     R"("voiceEnabled":false,"narratorVoiceId":"","characterVoices":{},)"
                                     R"("autoNarrate":false,"autoPortraits":false,"choices":false})";
    row("settings from empty object", "StorySettings", "{}", emptySettings);
    row("settings with unknown perspective", "StorySettings", R"({"perspective":"fourth"})", emptySettings);
    row("settings with numeric perspective", "StorySettings", R"({"perspective":1})", "!typeMismatch@perspective");
    // The map itself may be absent, but each value in it must be text. The error path ends with
    // the key of the entry that failed.
    row("settings voice map with null", "StorySettings", R"({"characterVoices":{"character_a":null}})",
        "!typeMismatch@characterVoices.character_a");
    // Contains the protagonist in full, including the empty voice, because these required objects
    // are given as nearly empty in the story() builder.
    const QByteArray emptySeed = R"({"premise":"","openingImage":"","direction":"","current":"","worldTheme":"",)"
                                 R"("worldSetting":"","world":"","tone":"","themes":[],"protagonist":{"name":"",)"
                                 R"("pronouns":"","age":"","role":"","appearance":"","nature":"","history":"",)"
                                 R"("desire":"","fear":"","secrets":[],"voice":)"
                                 + emptyVoice
                                 + R"(,"archetypes":[],"playerOwned":false,"storytellerId":""},"companions":[],)"
                                   R"("others":[],"castChanges":[]})";
    const QByteArray emptyMemory =
        R"({"facts":[],"characters":[],"threads":[],"locations":[],"items":[],"arcSummaries":[]})";
    row("story with only the five required keys", "Story", story(),
        R"({"schemaVersion":0,"id":"","revision":0,"title":"","seed":)" + emptySeed + R"(,"settings":)"
            + emptySettings + R"(,"turns":[],"continuity":)" + emptyMemory
            + R"(,"continuityOverrides":[],"images":[],"createdAt":)" + DW + R"(,"updatedAt":)" + DW + "}");
    // A schema version of 99 is read and written like any other number; decoding does not branch
    // on it or refuse it. The unknown format key is dropped.
    row("story of a schema never seen", "Story", story("{}", R"(,"schemaVersion":99,"format":"next")"),
        R"({"schemaVersion":99,"id":"","revision":0,"title":"","seed":)" + emptySeed + R"(,"settings":)"
            + emptySettings + R"(,"turns":[],"continuity":)" + emptyMemory
            + R"(,"continuityOverrides":[],"images":[],"createdAt":)" + DW + R"(,"updatedAt":)" + DW + "}");
    // An empty reader layer stays present and is written as the last key, after updatedAt. Without
    // the key in the sample nothing would be written, as the first story row shows.
    row("story with an empty reader layer", "Story", story("{}", R"(,"reader":{})"),
        R"({"schemaVersion":0,"id":"","revision":0,"title":"","seed":)" + emptySeed + R"(,"settings":)"
            + emptySettings + R"(,"turns":[],"continuity":)" + emptyMemory
            + R"(,"continuityOverrides":[],"images":[],"createdAt":)" + DW + R"(,"updatedAt":)" + DW
            + R"(,"reader":{"keepsakes":[],"initialRolls":[],"rolls":[]}})");
    row("story without seed", "Story",
        R"({"settings":{},"continuity":{},"createdAt":)" + D + R"(,"updatedAt":)" + D + "}", "!keyNotFound@seed");
    row("story with null settings", "Story",
        R"({"seed":{"protagonist":{"voice":{}}},"settings":null,"continuity":{},"createdAt":)" + D
            + R"(,"updatedAt":)" + D + "}",
        "!valueNotFound@settings");
    row("story without continuity", "Story",
        R"({"seed":{"protagonist":{"voice":{}}},"settings":{},"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        "!keyNotFound@continuity");
    row("story without updatedAt", "Story",
        R"({"seed":{"protagonist":{"voice":{}}},"settings":{},"continuity":{},"createdAt":)" + D + "}",
        "!keyNotFound@updatedAt");
    // The seed object is there but empty, so the error has to name the inner key seed.protagonist
    // and not the seed.
    row("story seed without protagonist", "Story",
        R"({"seed":{},"settings":{},"continuity":{},"createdAt":)" + D + R"(,"updatedAt":)" + D + "}",
        "!keyNotFound@seed.protagonist");
    row("story with a bare-day date", "Story",
        R"({"seed":{"protagonist":{"voice":{}}},"settings":{},"continuity":{},"createdAt":"2026-12-01",)"
        R"("updatedAt":)" + D + "}",
        "!dataCorrupted@createdAt");
    // Four levels of nesting separate the story from the missing name. The path must list each of
    // them, as it is the only hint at which part of a large record failed.
    row("story whose reader tabletop fails", "Story",
        story("{}", R"(,"reader":{"game":{"sheets":[{"id":"s"}]}})"), "!keyNotFound@reader.game.sheets[0].name");
}

void TestDomainModels::readerRequests_data()
{
    columns();
    // Optional keys of a request body are omitted when they have no value, so a short body stays
    // short when it is written back.
    same("fork with a title only", "ForkRequest", R"({"revision":7,"title":"Other road"})");
    same("fork with every key", "ForkRequest",
         R"({"revision":7,"title":"T","turnId":"t","variantId":"v","savepointId":"p"})");
    same("roll with dice only", "RollRequest", R"({"revision":3,"expression":"2d6+1"})");
    same("roll with a target", "RollRequest", R"({"revision":3,"expression":"d20","target":12})");
    // The note is an empty text and is still written, because an empty note is a value and not a
    // missing one.
    same("keepsake with empty note", "KeepsakeRequest",
         R"({"revision":2,"kind":"excerpt","title":"T","text":"x","note":"","pinned":false})");
    same("revision body", "RevisionRequest", R"({"revision":4})");
    same("saved point body", "SavepointRequest", R"({"revision":4,"label":"Before the gate"})");
    same("tabletop body", "GameRequest", R"({"revision":4,"game":{"sheets":[]}})");
    // The list is tolerant and written first even though the sample leaves it out. The undo id is
    // optional, so absent and null, as in the next row, both lead to no key.
    row("saved points with revision only", "SavedPlacesResponse", R"({"revision":4})",
        R"({"savepoints":[],"revision":4})");
    row("saved points with empty list and null undo", "SavedPlacesResponse",
        R"({"savepoints":[],"revision":4,"undoId":null})", R"({"savepoints":[],"revision":4})");
    same("saved points with an undo id", "SavedPlacesResponse", R"({"savepoints":[],"revision":4,"undoId":"u1"})");
    row("saved points with text revision", "SavedPlacesResponse", R"({"revision":"4"})", "!typeMismatch@revision");
    row("saved points without revision", "SavedPlacesResponse", R"({"savepoints":[]})", "!keyNotFound@revision");
    row("saved points with a bad point", "SavedPlacesResponse",
        R"({"savepoints":[{"id":"p","label":"L","kind":"k","revision":1,"createdAt":)" + D + R"(}],"revision":4})",
        "!keyNotFound@savepoints[0].turnCount");
    row("roll body missing expression", "RollRequest", R"({"revision":1})", "!keyNotFound@expression");
}

void TestDomainModels::pathRecords_data()
{
    columns();
    row("catalog from empty object", "PathCatalog", "{}", R"({"families":[]})");
    row("family without nodes", "PathFamily", R"({"id":"f","title":"Road","storyCount":1})",
        R"({"id":"f","title":"Road","storyCount":1,"nodes":[]})");
    row("family without storyCount", "PathFamily", R"({"id":"f","title":"Road"})", "!keyNotFound@storyCount");
    // The excerpt and brokenLink appear with defaults although node() lacks them, while parentId
    // and origin stay out because they are optional.
    const QByteArray writtenNode = R"({"id":"s1","title":"A","available":true,"excerpt":"","turnCount":3,)"
                                   R"("savedPlaceCount":1,"alternatePassages":0,"resting":false,"createdAt":)"
                                   + DW + R"(,"depth":0,"childCount":0,"lastSibling":true,"brokenLink":false})";
    row("node without its tolerant and optional keys", "StoryPath", node(), writtenNode);
    row("node parent key with capital D is ignored", "StoryPath", node(R"(,"parentID":"s0")"), writtenNode);
    // Two flags of the same record react differently to null: brokenLink turns into false, but
    // lastSibling, in the next row, is required and gives valueNotFound.
    row("node with null brokenLink", "StoryPath", node(R"(,"brokenLink":null)"), writtenNode);
    row("node with null lastSibling", "StoryPath", QByteArray(node()).replace(R"("lastSibling":true)",
                                                                              R"("lastSibling":null)"),
        "!valueNotFound@lastSibling");
    // The sample adds both keys at the end, and the output moves parentId behind id and origin
    // behind available. The origin also gains its empty excerpt.
    row("node with parent and origin", "StoryPath",
        node(R"(,"parentId":"s0","origin":{"storyId":"s0","title":"Z","sequence":4})"),
        R"({"id":"s1","parentId":"s0","title":"A","available":true,"origin":{"storyId":"s0","title":"Z",)"
        R"("sequence":4,"excerpt":""},"excerpt":"","turnCount":3,"savedPlaceCount":1,"alternatePassages":0,)"
        R"("resting":false,"createdAt":)"
            + DW + R"(,"depth":0,"childCount":0,"lastSibling":true,"brokenLink":false})");
    // Only the second node has its date replaced, so the path must name families[0] and nodes[1].
    // One unreadable node fails the entire catalog.
    row("catalog with a node whose date is no timestamp", "PathCatalog",
        R"({"families":[{"id":"f","title":"t","storyCount":2,"nodes":[)" + node() + ","
            + QByteArray(node()).replace(D, R"("last week")") + "]}]}",
        "!dataCorrupted@families[0].nodes[1].createdAt");
    // The comma is removed along with the key and its value, which keeps the remaining text valid
    // JSON.
    row("catalog with a node without depth", "PathCatalog",
        R"({"families":[{"id":"f","title":"t","storyCount":1,"nodes":[)"
            + QByteArray(node()).replace(R"("depth":0,)", "") + "]}]}",
        "!keyNotFound@families[0].nodes[0].depth");
    // The miswritten key is ignored as elsewhere, but here the proper key is required, so the
    // result is an error and not an empty default.
    row("passage with capital-D turn key", "PathPassage",
        R"({"turnID":"t","variantId":"v","sequence":1,"text":"x","truncated":false})", "!keyNotFound@turnId");
    same("passage with every key", "PathPassage",
         R"({"turnId":"t","variantId":"v","sequence":1,"text":"x","truncated":true})");
    row("version count without count", "PathVersions", R"({"turnId":"t","sequence":1})", "!keyNotFound@count");
    // Saved places and versions become empty lists, and the optional latest passage is left out.
    // The row after it shows that recoverableChanges has no such default.
    row("preview without its tolerant and optional keys", "PathPreview",
        R"({"path":)" + node() + R"(,"revision":5,"premise":"P","recoverableChanges":0})",
        R"({"path":)" + writtenNode + R"(,"revision":5,"premise":"P","savedPlaces":[],"versions":[],)"
                                      R"("recoverableChanges":0})");
    row("preview without recoverableChanges", "PathPreview",
        R"({"path":)" + node() + R"(,"revision":5,"premise":"P"})", "!keyNotFound@recoverableChanges");
    row("preview whose latest passage lacks text", "PathPreview",
        R"({"path":)" + node()
            + R"(,"revision":5,"premise":"P","latest":{"turnId":"t","variantId":"v","sequence":1,"truncated":false},)"
              R"("recoverableChanges":0})",
        "!keyNotFound@latest.text");
}

// ---- Equality -------------------------------------------------------------------

void TestDomainModels::equality_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");

    // Takes the expected answer as a flag, so unequal pairs are tested as well as equal ones. Both
    // samples must be readable, since equality() does not catch decoding errors.
    auto pair = [](const char* name, const char* record, const QByteArray& a, const QByteArray& b, bool equal) {
        QTest::newRow(name) << QString::fromLatin1(record) << a << b << equal;
    };
    pair("same keys in another order", "Fact", R"({"id":"f","subject":"a"})", R"({"subject":"a","id":"f"})", true);
    pair("absent and null tolerant text", "Fact", R"({"kind":null})", "{}", true);
    // The first text has the single character U+00E9, the second a plain e followed by the
    // combining accent U+0301. Unicode treats them as canonically equal, and so must the
    // comparison of records, although the code units differ.
    pair("canonically equal texts", "Fact", "{\"subject\":\"caf\\u00e9\"}", "{\"subject\":\"cafe\\u0301\"}", true);
    pair("portraits differing in version", "CharacterPortrait", R"({"characterId":"c","seed":1,"version":"v1"})",
         R"({"characterId":"c","seed":1,"version":"v2"})", false);
    // Both lists hold the same two deadlines, so only their order differs. Order counts in
    // comparisons, here and in the other rows with swapped entries.
    pair("deadlines swapped", "TemporalState", R"({"deadlines":[{"id":"a"},{"id":"b"}]})",
         R"({"deadlines":[{"id":"b"},{"id":"a"}]})", false);
    pair("deadlines differing in active", "Deadline", R"({"id":"a","active":true})", R"({"id":"a"})", false);
    // An empty text and no value differ in a patch, while null and absent, in the next row, are
    // the same. Equality follows the same line as the written form.
    pair("time patch empty text and none", "TemporalPatch", R"({"currentMoment":""})", "{}", false);
    pair("time patch null and absent", "TemporalPatch", R"({"currentMoment":null})", "{}", true);
    pair("facts in another order", "StatePatch", R"({"factsUpsert":[{"id":"a"},{"id":"b"}]})",
         R"({"factsUpsert":[{"id":"b"},{"id":"a"}]})", false);
    pair("empty picture moment and none", "StatePatch", R"({"imageBeat":{}})", "{}", false);
    // The dates are one millisecond apart, which must be enough to make the records unequal.
    pair("overrides differing in date", "ContinuityOverride", R"({"patch":{},"createdAt":"2026-12-01T09:00:00Z"})",
         R"({"patch":{},"createdAt":"2026-12-01T09:00:00.001Z"})", false);
    // 11:00 at two hours ahead of UTC is 09:00 UTC. Dates are compared as instants, so the
    // different offsets do not matter.
    pair("overrides at one instant in two zones", "ContinuityOverride",
         R"({"patch":{},"createdAt":"2026-12-01T09:00:00Z"})",
         R"({"patch":{},"createdAt":"2026-12-01T11:00:00+02:00"})", true);
    pair("usages differing in ttft", "ModelUsage", R"({"ttftMs":1})", R"({"ttftMs":2})", false);
    pair("tabletops with sheets swapped", "GameState",
         R"({"sheets":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})",
         R"({"sheets":[{"id":"b","name":"B"},{"id":"a","name":"A"}]})", false);
    // A failed roll and a roll without any result must not be equal, even though both would read
    // as false in a careless check.
    pair("rolls with success false and none", "GameRoll", roll(R"(,"success":false)"), roll(), false);
    pair("rolls a millisecond apart", "GameRoll", roll(),
         QByteArray(roll()).replace(D, R"("2026-12-01T09:00:00.001Z")"), false);
    pair("keepsakes differing in updatedAt", "Keepsake", R"({"id":"k","updatedAt":"2026-12-01T09:00:00Z"})",
         R"({"id":"k"})", false);
    pair("reader layers with keepsakes swapped", "ReaderState", R"({"keepsakes":[{"id":"a"},{"id":"b"}]})",
         R"({"keepsakes":[{"id":"b"},{"id":"a"}]})", false);
    pair("turns with versions swapped", "Turn", turn("{}", R"(,"variants":[)" + variant(R"(,"id":"a")") + ","
                                                             + variant(R"(,"id":"b")") + "]"),
         turn("{}", R"(,"variants":[)" + variant(R"(,"id":"b")") + "," + variant(R"(,"id":"a")") + "]"), false);
    pair("choices differing in description", "PassageChoice", R"({"label":"Go","description":"a"})",
         R"({"label":"Go","description":"b"})", false);
    // The unknown text is not remembered after reading, so the record can't be told from one that
    // had no mode.
    pair("moves with unknown mode and none", "PlayerAction", R"({"mode":"sing"})", "{}", true);
    pair("jobs differing in shot priority", "ImageJob",
         R"({"shot":{"priority":1},"createdAt":"2026-12-01T09:00:00Z","updatedAt":"2026-12-01T09:00:00Z"})",
         R"({"shot":{"priority":2},"createdAt":"2026-12-01T09:00:00Z","updatedAt":"2026-12-01T09:00:00Z"})", false);
    // The search text includes the key because createdAt holds the same date. Replacing D alone
    // would change both dates and the row would no longer test updatedAt by itself.
    pair("stories differing in updatedAt", "Story", story(),
         QByteArray(story()).replace(R"("updatedAt":)" + D, R"("updatedAt":"2026-12-02T09:00:00Z")"), false);
    pair("story with and without reader layer", "Story", story("{}", R"(,"reader":{})"), story(), false);
    // The second node differs from the first only in its id, so the pair shows that the order of
    // nodes takes part in the comparison.
    pair("families with nodes swapped", "PathFamily",
         R"({"id":"f","title":"t","storyCount":2,"nodes":[)" + node() + ","
             + QByteArray(node()).replace(R"("id":"s1")", R"("id":"s2")") + "]}",
         R"({"id":"f","title":"t","storyCount":2,"nodes":[)"
             + QByteArray(node()).replace(R"("id":"s1")", R"("id":"s2")") + "," + node() + "]}",
         false);
    // The difference lies in a single flag inside the optional latest passage, so comparing only
    // whether a latest passage exists would not be enough.
    pair("previews differing in truncated", "PathPreview",
         R"({"path":)" + node()
             + R"(,"revision":1,"premise":"p","latest":{"turnId":"t","variantId":"v","sequence":1,"text":"x",)"
               R"("truncated":true},"recoverableChanges":0})",
         R"({"path":)" + node()
             + R"(,"revision":1,"premise":"p","latest":{"turnId":"t","variantId":"v","sequence":1,"text":"x",)"
               R"("truncated":false},"recoverableChanges":0})",
         false);
}

void TestDomainModels::equality()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    const auto kind = recordKinds().value(record);
    // An unknown record name gives a null pointer here too. This fails the one row, while
    // outcomeOf() would stop the run.
    QVERIFY(kind.same);
    // Compares in both directions to catch an operator== that looks at one side only, and then a
    // sample with itself, so that a comparison that always answers false can't pass the unequal
    // rows.
    QCOMPARE(kind.same(a, b), equal);
    QCOMPARE(kind.same(b, a), equal);
    QVERIFY(kind.same(a, a));
}

// Starts from C++ values where the tables start from JSON, so it shows what a caller gets when it
// fills in a request itself. The bodies are initialized by position, which ties these lines to the
// order in which the members are declared.
void TestDomainModels::requestBodiesAreWrittenInTheirOrder()
{
    // The next-to-last value is left without content and is missing from the expected text, while
    // variantId follows pinned directly and the empty note stays.
    HostAPI::KeepsakeRequest keepsake{7, "excerpt", "Gate", "Rain.", "", false, std::nullopt, QStringLiteral("v1")};
    QCOMPARE(JsonEncoder::quorlin().encode(keepsake),
             QByteArray(R"({"revision":7,"kind":"excerpt","title":"Gate","text":"Rain.","note":"","pinned":false,)"
                        R"("variantId":"v1"})"));
    // Here all members have values, so the full key order of the body is visible, with the target
    // last.
    HostAPI::RollRequest roll{3, "d20", QStringLiteral("Pick the lock"), QStringLiteral("sheet_ivo"),
                              QStringLiteral("Hands"), 12};
    QCOMPARE(JsonEncoder::quorlin().encode(roll),
             QByteArray(R"({"revision":3,"expression":"d20","label":"Pick the lock","sheetId":"sheet_ivo",)"
                        R"("attribute":"Hands","target":12})"));
    // The three missing values leave only revision and title; no nulls are sent in their place.
    HostAPI::ForkRequest fork{7, QStringLiteral("Other road"), std::nullopt, std::nullopt, std::nullopt};
    QCOMPARE(JsonEncoder::quorlin().encode(fork), QByteArray(R"({"revision":7,"title":"Other road"})"));
    // The tabletop is decoded from a short sheet and then encoded as part of the request, so the
    // expected body has the description and the three lists that the sample left out.
    HostAPI::GameRequest game{2, decode<GameState>(R"({"sheets":[{"id":"s","name":"n"}]})")};
    QCOMPARE(JsonEncoder::quorlin().encode(game),
             QByteArray(R"({"revision":2,"game":{"sheets":[{"id":"s","name":"n","description":"","attributes":[],)"
                        R"("resources":[],"inventory":[]}]}})"));
}

// Provides main() with a core application and no GUI, which is enough for tests of plain data. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestDomainModels)
#include "tst_domainmodels.moc"
