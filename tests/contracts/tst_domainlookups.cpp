/*
 * Checks the small derived answers of the domain models: which version or image a turn shows, how
 * references become names, and how ids, counts and labels are formed. Most tests are tables, where
 * a data slot lists inputs with the expected result and its partner runs once for each row. Inputs
 * are either filled in by hand or decoded from short JSON, which also lets a row tell an absent or
 * null field from an empty one. Optional results are turned into text before comparison, so a
 * missing answer has its own visible value.
 */
#include "domainmodels.h"
#include "wiretesting.h"

#include <QTest>

using namespace Domain;

namespace {
// Puts the id into the prose as well, so versions with different ids also differ in content. The
// fixed UTC time keeps the value independent of when and where the test runs.
QuillmereVariant variantWithId(const QString& id)
{
    QuillmereVariant v;
    v.id = id;
    v.quillmere = QStringLiteral("prose of ") + id;
    v.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return v;
}

// "turn|variant|status" per image; status "-" is none.
QList<SceneImage> imagesFrom(const QStringList& specs)
{
    // Order matters here, since the lookup under test chooses between several matches by their
    // position in this list.
    QList<SceneImage> images;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        // Empty parts are kept by the split, so "t1||complete" yields an empty version id in the
        // middle. A spec needs both bars, because the code below reads parts 0, 1 and 2 without
        // checking the count.
        const QStringList parts = specs.at(i).split(u'|');
        SceneImage image;
        // The id is the position in the list, so an expected "img1" means the second spec of the
        // row.
        image.id = QStringLiteral("img%1").arg(i);
        image.turnID = parts.at(0);
        image.variantID = parts.at(1);
        image.status = wire::fromRaw<ImageJobStatus>(parts.at(2));
        image.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        images.append(image);
    }
    return images;
}

// Marks an absent result in the tables. It has to differ from the empty string, because an empty
// id is a real answer in one of the rows below.
const QString noneText = QStringLiteral("<none>");

// Only a missing value becomes the marker; an optional that holds an empty string comes back
// empty, so the two cases fail differently.
QString orNone(const std::optional<QString>& text)
{
    return text ? *text : noneText;
}
} // namespace

// Qt Test calls the private slots in turn and pairs them by name: a slot ending in _data fills the
// table for the slot with the same name without that ending. Renaming one of a pair without the
// other breaks the link, and the test's fetches then find no data. Slots without a partner run
// once.
class TestDomainLookups : public QObject {
    Q_OBJECT
private slots:
    void selectedVariant_data();
    void selectedVariant();
    void storyImageForTurn_data();
    void storyImageForTurn();
    void isRecordID_data();
    void isRecordID();
    void placeAndPersonNames_data();
    void placeAndPersonNames();
    void factStatement_data();
    void factStatement();
    void perspectiveBlurb_data();
    void perspectiveBlurb();
    void dossierIsNeverTheReadersOwn();
    void changeCount_data();
    void changeCount();
    void temporalStateIsEmpty_data();
    void temporalStateIsEmpty();
    void imageJobCanRetry_data();
    void imageJobCanRetry();
    void voiceDisplayNameAndTagline_data();
    void voiceDisplayNameAndTagline();
    void modelAttemptId_data();
    void modelAttemptId();
    void advisorIssueIdLeavesOutTheFix();
    void portraitIdentityAndHash();
};

// The rule the rows pin down is that a version with the selected id wins, and otherwise the last
// version is used, so a result is missing only when there are no versions.
void TestDomainLookups::selectedVariant_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expected");  // the prose's id, or <none>

    QTest::newRow("no versions") << QStringList{} << "a" << noneText;
    QTest::newRow("no versions, empty selection") << QStringList{} << "" << noneText;
    QTest::newRow("matching id") << QStringList{"a", "b", "c"} << "b" << "b";
    QTest::newRow("unknown id gives the last") << QStringList{"a", "b", "c"} << "x" << "c";
    QTest::newRow("empty id gives the last") << QStringList{"a", "b", "c"} << "" << "c";
    // The match is tried before the fallback: the empty id finds the middle version, where the
    // fallback would have given "c".
    QTest::newRow("empty id matches an empty version id") << QStringList{"a", "", "c"} << "" << "";
    QTest::newRow("letter case counts") << QStringList{"a", "B"} << "b" << "B";
    // The two spellings of the accented letter are different code points but canonically equal in
    // Unicode. With "z" last, a plain code point comparison would miss the match and fall back to
    // "z".
    QTest::newRow("canonically equal ids match") << QStringList{"caf\u00e9", "z"} << "cafe\u0301" << "caf\u00e9";
}

void TestDomainLookups::selectedVariant()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    Turn turn;
    for (const QString& id : ids)
        turn.variants.append(variantWithId(id));
    turn.selectedVariantID = selected;
    const auto variant = turn.selectedVariant();
    // Compares ids and not whole versions, so a failing row prints the id that was picked.
    QCOMPARE(variant ? variant->id : noneText, expected);
}

// An image qualifies when its turn and version ids both match and its status is complete or
// absent; among those, the last in the list is taken. No other version or turn is used as a
// substitute.
void TestDomainLookups::storyImageForTurn_data()
{
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("turnID");
    QTest::addColumn<QString>("selectedID");
    QTest::addColumn<QString>("expected");  // image id, or <none>

    QTest::newRow("no images") << QStringList{} << "t1" << "v1" << noneText;
    QTest::newRow("complete image") << QStringList{"t1|v1|complete"} << "t1" << "v1" << "img0";
    QTest::newRow("no status shows") << QStringList{"t1|v1|-"} << "t1" << "v1" << "img0";
    QTest::newRow("later of two matches") << QStringList{"t1|v1|complete", "t1|v1|complete"} << "t1" << "v1" << "img1";
    // The later image matches but is still queued, so the search goes back to img0 instead of
    // giving up or showing an unfinished picture.
    QTest::newRow("queued is passed over") << QStringList{"t1|v1|complete", "t1|v1|queued"} << "t1" << "v1" << "img0";
    QTest::newRow("running is never shown") << QStringList{"t1|v1|running"} << "t1" << "v1" << noneText;
    QTest::newRow("failed is never shown") << QStringList{"t1|v1|failed"} << "t1" << "v1" << noneText;
    QTest::newRow("cancelled is never shown") << QStringList{"t1|v1|cancelled"} << "t1" << "v1" << noneText;
    QTest::newRow("other version") << QStringList{"t1|v2|complete"} << "t1" << "v1" << noneText;
    QTest::newRow("other turn") << QStringList{"t2|v1|complete"} << "t1" << "v1" << noneText;
    // An empty selection is compared like any other id. Only the second spec has an empty version
    // id, so the answer is img1 and not the last image, img2.
    QTest::newRow("empty selection matches only empty version ids")
        << QStringList{"t1|v1|complete", "t1||complete", "t1|v2|complete"} << "t1" << "" << "img1";
    QTest::newRow("selection naming no version still matches its images")
        << QStringList{"t1|ghost|complete"} << "t1" << "ghost" << "img0";
}

// The turn's only version is v9, an id that no row selects. A lookup that first resolved the
// selection through selectedVariant() would fall back to v9 and find no image, so the rows
// expecting one prove that the raw selected id is used.
void TestDomainLookups::storyImageForTurn()
{
    QFETCH(QStringList, images);
    QFETCH(QString, turnID);
    QFETCH(QString, selectedID);
    QFETCH(QString, expected);
    Story story;
    story.images = imagesFrom(images);
    Turn turn;
    turn.id = turnID;
    turn.selectedVariantID = selectedID;
    // Versions that do not carry the selected id must not change the match.
    turn.variants = {variantWithId(QStringLiteral("v9"))};
    const auto image = story.image(turn);
    QCOMPARE(image ? image->id : noneText, expected);
}

// A record id starts with one of the known prefixes, in lower case, and holds no space character.
// The text is judged as it stands, without trimming, so a leading blank already spoils the prefix.
void TestDomainLookups::isRecordID_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    for (const char* prefix : {"location_", "character_", "thread_", "fact_", "item_", "turn_"})
        QTest::newRow(prefix) << (QString::fromLatin1(prefix) + QStringLiteral("x1")) << true;
    // Nothing has to follow the underscore, so callers cannot conclude from a true result that the
    // id has a body.
    QTest::newRow("prefix alone") << "fact_" << true;
    QTest::newRow("space anywhere") << "location_old mill" << false;
    QTest::newRow("trailing space") << "location_mill " << false;
    // Only the plain space disqualifies a text; tabs and line breaks inside it are let through, as
    // this row and the next show.
    QTest::newRow("tab inside is no space") << "location_a\tb" << true;
    QTest::newRow("line break inside is no space") << "thread_a\nb" << true;
    QTest::newRow("capital prefix") << "Location_mill" << false;
    QTest::newRow("leading space") << " location_mill" << false;
    QTest::newRow("leading tab") << "\tlocation_mill" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("free text") << "the old mill" << false;
    QTest::newRow("no underscore") << "location" << false;
    QTest::newRow("other kind") << "arc_1" << false;
}

void TestDomainLookups::isRecordID()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(Domain::isRecordID(text), expected);
}

// The reference is trimmed and looked up by id, and the first record with that id decides. Its
// trimmed name is the answer if anything is left of it. Otherwise a reference shaped like a record
// id gives nothing, so raw ids do not reach the reader, while free text stands for itself.
void TestDomainLookups::placeAndPersonNames_data()
{
    QTest::addColumn<QByteArray>("records");  // JSON list of {id, name}
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");

    const QByteArray mill = R"([{"id":"location_mill","name":"  The Old Mill \n"}])";
    QTest::newRow("id finds trimmed name") << mill << "location_mill" << "The Old Mill";
    QTest::newRow("blanks around the reference") << mill << " \tlocation_mill\n" << "The Old Mill";
    QTest::newRow("unknown record id") << mill << "location_ford" << noneText;
    QTest::newRow("free text names itself, trimmed") << mill << "  the ford  " << "the ford";
    QTest::newRow("empty reference") << mill << "" << noneText;
    // The Unicode line separator counts as blank too, so the reference is empty after trimming and
    // gives no name.
    QTest::newRow("blank reference") << mill << " \t\n\u2028" << noneText;
    QTest::newRow("blank name of a record id")
        << QByteArray(R"([{"id":"location_mill","name":"   "}])") << "location_mill" << noneText;
    // Here the record is found but has no name, and "mill" is not shaped like a record id, so the
    // reference itself is returned.
    QTest::newRow("blank name of a free-text id")
        << QByteArray(R"([{"id":"mill","name":""}])") << "mill" << "mill";
    // The search stops at the first record with the id even though its name is blank; the usable
    // name "Mill" in the second is not reached.
    QTest::newRow("first of two with one id decides")
        << QByteArray(R"([{"id":"location_mill","name":""},{"id":"location_mill","name":"Mill"}])")
        << "location_mill" << noneText;
    QTest::newRow("first of two with names")
        << QByteArray(R"([{"id":"location_mill","name":"First"},{"id":"location_mill","name":"Second"}])")
        << "location_mill" << "First";
    // Only the reference is trimmed, not the stored id, so the blank in front keeps this record
    // from being found.
    QTest::newRow("stored id with blanks never matches")
        << QByteArray(R"([{"id":" location_mill","name":"Mill"}])") << "location_mill" << noneText;
    QTest::newRow("id match is case-sensitive") << mill << "location_Mill" << noneText;
}

// Runs each row twice, once against locations and once against characters, so both lookups are
// held to the same rules from one table.
void TestDomainLookups::placeAndPersonNames()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    QByteArray people = records;
    // Record ids of people carry another prefix. Free-text ids such as "mill" do not contain the
    // place prefix and pass through unchanged.
    people.replace("location_", "character_");
    // Puts an empty voice object in front of each name, because the records are now decoded as
    // characters and the place records have none.
    people.replace("\"name\"", "\"voice\":{},\"name\"");
    const auto places = decode<ContinuityState>("{\"locations\":" + records + "}");
    const auto cast = decode<ContinuityState>("{\"characters\":" + people + "}");
    QCOMPARE(orNone(places.placeName(reference)), expected);
    // The reference must be rewritten in the same way as the ids, or the matching rows would look
    // for a place among the people.
    QString personReference = reference;
    personReference.replace(QStringLiteral("location_"), QStringLiteral("character_"));
    QCOMPARE(orNone(cast.personName(personReference)), expected);
}

// Underscores and hyphens in the relation become spaces, then the parts that are not empty are
// joined by one space each. Nothing is trimmed or collapsed.
void TestDomainLookups::factStatement_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");

    QTest::newRow("joined by spaces") << "Ivo" << "is_afraid-of" << "the dark" << "Ivo is afraid of the dark";
    QTest::newRow("empty relation") << "Ivo" << "" << "Maren" << "Ivo Maren";
    QTest::newRow("all empty") << "" << "" << "" << "";
    QTest::newRow("only relation") << "" << "owns" << "" << "owns";
    // The three marks become three spaces, and the two joining spaces make five between "a" and
    // "b".
    QTest::newRow("relation of marks only") << "a" << "_-_" << "b" << "a     b";
    // Two spaces are not an empty subject, so they stay and the joining space makes three before
    // "x". The empty object adds nothing, not even a trailing space.
    QTest::newRow("spaces-only subject counts") << "  " << "x" << "" << "   x";
    QTest::newRow("subject and object untouched") << "a_b" << "c" << "d-e" << "a_b c d-e";
}

void TestDomainLookups::factStatement()
{
    QFETCH(QString, subject);
    QFETCH(QString, relation);
    QFETCH(QString, object);
    QFETCH(QString, expected);
    // The static form and the member form are checked against the same text, so they cannot drift
    // apart.
    QCOMPARE(Fact::statement(subject, relation, object), expected);
    Fact fact;
    fact.subject = subject;
    fact.relation = relation;
    fact.object = object;
    QCOMPARE(fact.statement(), expected);
}

// The source character is owned by the player, yet its dossier must say otherwise and must carry
// the character's id as the storyteller id. The other shared fields are copied as they are,
// including the blanks around the name and the repeated secret.
void TestDomainLookups::dossierIsNeverTheReadersOwn()
{
    const auto character = decode<Character>(
        R"({"id":"character_ivo","name":" Ivo ","pronouns":"he","age":"31","role":"courier","appearance":"wet",)"
        R"("nature":"calm","history":"soldier","desire":"home","fear":"dark","secrets":["s1","s1"],)"
        R"("voice":{"cadence":"clipped","avoid":["speeches"]},"archetypes":["ferryman"],"playerOwned":true,)"
        R"("location":"location_gate","condition":"tired","mood":"grim","knowledge":["k"],)"
        R"("relationships":[{"characterId":"character_maren"}],"active":true,"sourceTurnId":"turn_1"})");
    const CharacterSeed seed = character.dossier();
    // Story state such as location, mood, knowledge and relationships is absent here, since it is
    // not part of the expected seed.
    const auto expected = decode<CharacterSeed>(
        R"({"name":" Ivo ","pronouns":"he","age":"31","role":"courier","appearance":"wet","nature":"calm",)"
        R"("history":"soldier","desire":"home","fear":"dark","secrets":["s1","s1"],)"
        R"("voice":{"cadence":"clipped","avoid":["speeches"]},"archetypes":["ferryman"],"playerOwned":false,)"
        R"("storytellerId":"character_ivo"})");
    QVERIFY(seed == expected);
    // Already covered by the comparison above, but checked by name so that a failure in one of the
    // two rewritten fields shows its value.
    QCOMPARE(seed.playerOwned, false);
    QCOMPARE(seed.storytellerID, QStringLiteral("character_ivo"));
}

// The count is the sum of the list lengths, plus one for a summary and one for each time text that
// is present.
void TestDomainLookups::changeCount_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("empty") << QByteArray("{}") << qint64(0);
    // Two facts added, one retired and one summary make 4. The next row adds a scene end and a
    // picture and must still give 4.
    QTest::newRow("facts and summary")
        << QByteArray(R"({"factsUpsert":[{},{}],"factsRetire":["fact_a"],"arcSummary":"so far"})") << qint64(4);
    QTest::newRow("scene end and picture never count")
        << QByteArray(R"({"factsUpsert":[{},{}],"factsRetire":["fact_a"],"arcSummary":"so far",)"
                      R"("sceneEnded":true,"imageBeat":{}})")
        << qint64(4);
    // The lists hold 1 + 2 + 1 + 1 + 1 + 1 + 2 entries, which is 9. Retiring "a" twice counts
    // twice, so ids are not made unique first.
    QTest::newRow("every list counts, repeats included")
        << QByteArray(R"({"factsUpsert":[{}],"factsRetire":["a","a"],"charactersUpsert":[{}],"threadsUpsert":[{}],)"
                      R"("threadsClose":["t"],"locationsUpsert":[{}],"itemsUpsert":[{},{}]})")
        << qint64(9);
    QTest::newRow("summary of one space") << QByteArray(R"({"arcSummary":" "})") << qint64(1);
    QTest::newRow("empty time patch") << QByteArray(R"({"temporal":{}})") << qint64(0);
    // For the moment, presence counts and not content: an empty string is one change, while null
    // in the next row is the same as leaving the field out.
    QTest::newRow("time patch with empty moment") << QByteArray(R"({"temporal":{"currentMoment":""}})") << qint64(1);
    QTest::newRow("time patch with null moment") << QByteArray(R"({"temporal":{"currentMoment":null}})") << qint64(0);
    // One for the moment, one for the elapsed time, two deadlines added and one closed make 5.
    QTest::newRow("full time patch")
        << QByteArray(R"({"temporal":{"currentMoment":"dawn","elapsedSinceOpening":"a day",)"
                      R"("deadlinesUpsert":[{},{}],"deadlinesClose":["dl_1"]}})")
        << qint64(5);
}

void TestDomainLookups::changeCount()
{
    QFETCH(QByteArray, patch);
    QFETCH(qint64, expected);
    QCOMPARE(decode<StatePatch>(patch).changeCount(), expected);
}

// Null and absent fields are empty, but blank text is not, since nothing is trimmed before the
// check. One deadline is enough to make the state non-empty, even if that deadline has no content.
void TestDomainLookups::temporalStateIsEmpty_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("nulls") << QByteArray(R"({"currentMoment":null,"deadlines":null})") << true;
    QTest::newRow("moment of one space") << QByteArray(R"({"currentMoment":" "})") << false;
    QTest::newRow("elapsed of a line break") << QByteArray(R"({"elapsedSinceOpening":"\n"})") << false;
    QTest::newRow("one empty deadline") << QByteArray(R"({"deadlines":[{}]})") << false;
}

void TestDomainLookups::temporalStateIsEmpty()
{
    QFETCH(QByteArray, state);
    QFETCH(bool, expected);
    QCOMPARE(decode<TemporalState>(state).isEmpty(), expected);
}

// The column holds JSON text with its own quotes, so null can be given as a bare literal. Only
// failed and cancelled jobs can be retried.
void TestDomainLookups::imageJobCanRetry_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("expected");

    QTest::newRow("failed") << QByteArray(R"("failed")") << true;
    QTest::newRow("cancelled") << QByteArray(R"("cancelled")") << true;
    QTest::newRow("queued") << QByteArray(R"("queued")") << false;
    QTest::newRow("running") << QByteArray(R"("running")") << false;
    QTest::newRow("complete") << QByteArray(R"("complete")") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    // Status names are case-sensitive. The capital makes this an unknown status, which still
    // decodes but does not allow a retry.
    QTest::newRow("unknown text") << QByteArray(R"("Failed")") << false;
}

void TestDomainLookups::imageJobCanRetry()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, expected);
    const auto job = decode<ImageJob>(R"({"shot":{},"createdAt":"2026-12-01T09:00:00Z",)"
                                      R"("updatedAt":"2026-12-01T09:00:00Z","status":)"
                                      + status + "}");
    QCOMPARE(job.canRetry(), expected);
    // A job without the status field must behave like the null row. This check does not depend on
    // the row's data.
    const auto absent = decode<ImageJob>(R"({"shot":{},"createdAt":"2026-12-01T09:00:00Z",)"
                                         R"("updatedAt":"2026-12-01T09:00:00Z"})");
    QCOMPARE(absent.canRetry(), false);
}

// A separator is a hyphen, en dash or em dash with a space on both sides. The part before it is
// the display name and the part after it the tagline; without a usable split the whole name is
// shown untouched and the tagline is empty.
void TestDomainLookups::voiceDisplayNameAndTagline_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("tagline");

    QTest::newRow("hyphen") << "Harbor - warm and low" << "Harbor" << "warm and low";
    QTest::newRow("en dash") << "Harbor \u2013 warm and low" << "Harbor" << "warm and low";
    QTest::newRow("em dash") << "Harbor \u2014 warm" << "Harbor" << "warm";
    QTest::newRow("em dash without spaces") << "Harbor\u2014warm" << "Harbor\u2014warm" << "";
    QTest::newRow("hyphen inside a word") << "Harbor-Lake" << "Harbor-Lake" << "";
    QTest::newRow("nothing after the separator") << "Harbor - " << "Harbor" << "";
    // The hyphen is tried before the en dash, whatever their order in the text, so the split falls
    // at the later mark.
    QTest::newRow("en dash first, hyphen later") << "A \u2013 b - c" << "A \u2013 b" << "c";
    QTest::newRow("name begins with the separator") << " - warm" << " - warm" << "";
    // The hyphen is found first but leaves nothing in front of it. That ends the attempt, and the
    // name stays whole although the en dash could have split it.
    QTest::newRow("blank head does not try the next separator") << " - a \u2013 b" << " - a \u2013 b" << "";
    QTest::newRow("no separator") << "Harbor" << "Harbor" << "";
    QTest::newRow("untrimmed without a split") << "  Harbor  " << "  Harbor  " << "";
    // The ideographic space U+3000 is trimmed like a tab or a plain space.
    QTest::newRow("tabs and wide spaces trimmed") << "\tHarbor\u3000 -  warm\t" << "Harbor" << "warm";
    // Trimming here removes blanks within a line but not line breaks, unlike the place and person
    // names, which lose theirs.
    QTest::newRow("line breaks stay") << "Harbor\n - warm\n" << "Harbor\n" << "warm\n";
    QTest::newRow("empty") << "" << "" << "";
}

void TestDomainLookups::voiceDisplayNameAndTagline()
{
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QFETCH(QString, tagline);
    SpokenVoice voice;
    voice.name = name;
    QCOMPARE(voice.displayName(), displayName);
    QCOMPARE(voice.tagline(), tagline);
}

// The id is role, route and start time joined by bars. The time is in seconds since 1970 UTC and
// keeps at least one decimal, so 00:02:05 gives 125.0. An absent or unknown role leaves its part
// empty but keeps the bar.
void TestDomainLookups::modelAttemptId_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("startedAt");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole seconds") << "\"writer\"" << "r1" << "1970-01-01T00:02:05Z" << "writer|r1|125.0";
    QTest::newRow("no role") << "null" << "r1" << "1970-01-01T00:02:05Z" << "|r1|125.0";
    QTest::newRow("unknown role") << "\"poet\"" << "r1" << "1970-01-01T00:02:05Z" << "|r1|125.0";
    QTest::newRow("half a second") << "\"advisor\"" << "" << "1970-01-01T00:02:05.500Z" << "advisor||125.5";
    // A quarter of a second before the epoch gives -0.25, so the fraction must keep the sign even
    // when there are no whole seconds.
    QTest::newRow("before 1970") << "\"fixer\"" << "r" << "1969-12-31T23:59:59.750Z" << "fixer|r|-0.25";
    QTest::newRow("the epoch") << "\"writer\"" << "r" << "1970-01-01T00:00:00Z" << "writer|r|0.0";
    QTest::newRow("a host time") << "\"stateExtractor\"" << "fast" << "2026-12-01T09:00:00.123Z"
                                 << "stateExtractor|fast|1796115600.123";
    // The offset is taken off first: 02:02:05 at +02:00 is 00:02:05 UTC, the same 125 seconds as
    // in the first row.
    QTest::newRow("offset read as UTC") << "\"writer\"" << "r1" << "1970-01-01T02:02:05+02:00" << "writer|r1|125.0";
}

void TestDomainLookups::modelAttemptId()
{
    QFETCH(QString, role);
    QFETCH(QString, route);
    QFETCH(QString, startedAt);
    QFETCH(QString, expected);
    // The role comes with its own quotes from the table so that null can be inserted bare, while
    // the route and the time are quoted here. Passing the three values in one call fills the
    // places in one pass, so a percent sign in a value would not be replaced again.
    const QString json = QStringLiteral(R"({"role":%1,"requestedRoute":"%2","usage":{},"startedAt":"%3",)"
                                        R"("completedAt":"2026-12-01T09:00:00Z"})")
                             .arg(role, route, startedAt);
    const auto attempt = decode<ModelAttempt>(json.toUtf8());
    QCOMPARE(attempt.id(), expected);

    // The provider is not part of the id, so two attempts that differ only there share one id.
    ModelAttempt otherProvider = attempt;
    otherProvider.provider = QStringLiteral("elsewhere");
    QCOMPARE(otherProvider.id(), attempt.id());
    // One millisecond has to show in the id, so the time must not be rounded to whole seconds or
    // tenths.
    ModelAttempt oneMillisecondLater = attempt;
    oneMillisecondLater.startedAt = attempt.startedAt.addMSecs(1);
    QVERIFY(oneMillisecondLater.id() != attempt.id());
}

// Two issues that differ only in their fix share an id but are not equal, so the id can't stand in
// for a comparison of content. Missing fields become empty parts, which leaves just the two bars.
void TestDomainLookups::advisorIssueIdLeavesOutTheFix()
{
    const auto a = decode<AdvisorIssue>(R"({"severity":"high","code":"pace","detail":"slow","fix":"cut"})");
    auto b = a;
    b.fix = QStringLiteral("trim");
    QCOMPARE(a.id(), QStringLiteral("high|pace|slow"));
    QCOMPARE(b.id(), a.id());
    QVERIFY(!(a == b));
    QCOMPARE(decode<AdvisorIssue>("{}").id(), QStringLiteral("||"));
}

// Portraits of one character with different versions are different values, so the character id
// alone does not identify a portrait.
void TestDomainLookups::portraitIdentityAndHash()
{
    const auto a = decode<CharacterPortrait>(R"({"characterId":"character_ivo","seed":7,"version":"v1"})");
    auto b = a;
    b.version = QStringLiteral("v2");
    QVERIFY(!(a == b));
    QCOMPARE(a.characterID, b.characterID);

    auto composed = a;
    composed.characterID = QStringLiteral("caf\u00e9");
    auto decomposed = a;
    decomposed.characterID = QStringLiteral("cafe\u0301");
    QVERIFY(composed == decomposed);
    // Equal values must have equal hashes, or a set could hold both spellings of one id. Hashing
    // the raw code points would break this, because the composed and decomposed forms differ
    // there.
    QCOMPARE(qHash(composed), qHash(decomposed));
    // The repeated portrait collapses into one entry and the other version stays, which gives 2.
    QSet<CharacterPortrait> set{a, a, b};
    QCOMPARE(set.size(), 2);
}


// Only the third person uses the protagonist's name. It is trimmed at both ends, with the inner
// space kept, and a name that is blank after trimming gives way to a general phrase.
void TestDomainLookups::perspectiveBlurb_data()
{
    QTest::addColumn<Perspective>("perspective");
    QTest::addColumn<QString>("protagonist");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first ignores the name") << Perspective::first << QStringLiteral("Ada") << QStringLiteral("I, me");
    QTest::newRow("second ignores the name") << Perspective::second << QString() << QStringLiteral("you");
    QTest::newRow("third names the character") << Perspective::third << QStringLiteral("Ada") << QStringLiteral("about Ada");
    QTest::newRow("third trims spaces, tabs and breaks")
        << Perspective::third << QStringLiteral(" \t Ada Vell\n ") << QStringLiteral("about Ada Vell");
    QTest::newRow("third without a name") << Perspective::third << QStringLiteral(" \n\t ") << QStringLiteral("about your character");
}

void TestDomainLookups::perspectiveBlurb()
{
    QFETCH(Perspective, perspective);
    QFETCH(QString, protagonist);
    QFETCH(QString, expected);
    QCOMPARE(blurb(perspective, protagonist), expected);
}

// Runs the tests with a core application and no GUI, so no display is needed. The generated moc
// file is included after it because the test class with its Q_OBJECT macro is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDomainLookups)
#include "tst_domainlookups.moc"
