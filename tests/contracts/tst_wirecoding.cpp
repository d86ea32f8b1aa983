/*
 * Checks the codec that turns records into JSON and back, largely through a made-up record with
 * fields for each way of coding. A record lists its fields in wireFields, and that list drives
 * reading and writing. Tables supply documents, and the helpers decode them, write them again or
 * compare a failure's kind, path and message. Decoding has two routes, straight from tokens or by
 * building the document first; the last tests require both to agree and the first to be used where
 * it can be. Other tests cover text equality and enumerations.
 */
#include "domainenums.h"
#include "errorresponse.h"
#include "story.h"
#include "storyfixture.h"
#include "streamevent.h"
#include "wirecodec.h"

#include <QTest>

#include <cmath>
#include <functional>

namespace probe {
using wire::operator==;

// A nested record with one required field, used to see how a failure inside a list element reports
// its path.
struct Inner {
    QString name;
    static constexpr auto wireFields() { return std::tuple{wire::required("name", &Inner::name)}; }
};

// One field of each coding class and type.
struct Probe {
    QString text;
    // The writing tests start from a plain Probe p; and rely on these defaults. Without them the
    // numbers and the flag would be indeterminate.
    qint64 count = 0;
    quint64 seed = 0;
    double ratio = 0;
    bool flag = false;
    QList<QString> tags;
    QMap<QString, QString> labels;
    std::optional<Domain::ShotKind> kind;
    QString must;
    std::optional<QString> note;
    std::optional<QDateTime> when;
    std::optional<Domain::DirectorIntent> direction;
    QList<Inner> inners;

    // Binds each JSON key to a member and a coding class. Tolerant fields take null or absence as
    // an empty value and are always written; a tolerant enumeration also turns unknown text into
    // null. A required field must be present and not null. An optional one is left out when unset.
    // The list gives the order of reading and writing, so moving a line changes the output and
    // which of two failures is reported.
    static constexpr auto wireFields()
    {
        return std::tuple{wire::tolerant("text", &Probe::text),
                          wire::tolerant("count", &Probe::count),
                          wire::tolerant("seed", &Probe::seed),
                          wire::tolerant("ratio", &Probe::ratio),
                          wire::tolerant("flag", &Probe::flag),
                          wire::tolerant("tags", &Probe::tags),
                          wire::tolerant("labels", &Probe::labels),
                          wire::tolerantEnum("kind", &Probe::kind),
                          wire::required("must", &Probe::must),
                          wire::optional("note", &Probe::note),
                          wire::optional("when", &Probe::when),
                          wire::optional("direction", &Probe::direction),
                          wire::tolerant("inners", &Probe::inners)};
    }
};
} // namespace probe

using probe::Probe;
using FailureKind = wire::DecodeError::Kind;
// Makes the failure kind usable as a QTest data column; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(wire::DecodeError::Kind)

namespace {
// Reads `json`, writes the record back and returns the written value of `key`
// ("<absent>" when the key is left out). Decode failures propagate.
QString roundTrip(const QByteArray& json, const char* key)
{
    const Probe p = JsonDecoder::quorlin().decode<Probe>(json);
    // The written JSON is parsed again and the value dumped, so a text comes back in its quotes
    // and an empty enumeration as null, which is distinct from an absent key.
    const auto written = wire::Json::parse(JsonEncoder::quorlin().encode(p).toStdString());
    const auto it = written.find(key);
    return it == written.end() ? QStringLiteral("<absent>") : QString::fromStdString(it->dump());
}

// Wraps fields in an object that already has the required key, so a row can test another field
// alone: "text":5 becomes {"must":"m","text":5}. The part before the fields is 12 bytes long,
// which the byte offsets further down count on.
QByteArray withMust(const QByteArray& fields)
{
    return "{\"must\":\"m\"" + (fields.isEmpty() ? QByteArray() : "," + fields) + "}";
}
} // namespace

class TestWireCoding : public QObject {
    Q_OBJECT
private slots:
    void codingClasses_data();
    void codingClasses();
    void integersAreStrict_data();
    void integersAreStrict();
    void dates_data();
    void dates();
    void emptyObjectGivesEmptyValuesAndFailsOnRequired();
    void writesKeysInDeclarationOrder();
    void unknownKeysAndKeyOrderDoNotMatter();
    void nonFiniteNumbersFailToWrite();
    void malformedJsonIsADecodeErrorWithoutTheInput();
    void numbersBeyondADoubleAreADecodeError_data();
    void numbersBeyondADoubleAreADecodeError();
    void deepNestingIsRefusedWhereItPassesTheDepth_data();
    void deepNestingIsRefusedWhereItPassesTheDepth();
    void textEqualityIsCanonical();
    void composedFormIsQtsWorkedOutInPieces_data();
    void composedFormIsQtsWorkedOutInPieces();
    void enumRawValues_data();
    void enumRawValues();
    void everyCaseRoundTrips();
    void tokenAndBuiltReadingsAgree_data();
    void tokenAndBuiltReadingsAgree();
    void textsBesideEveryTokenAreReadFromTokens_data();
    void textsBesideEveryTokenAreReadFromTokens();
};

void TestWireCoding::codingClasses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("written");  // when it reads: the written value of key
    QTest::addColumn<FailureKind>("failure");     // when it fails
    QTest::addColumn<QString>("path");

    // Fills the failure column of rows that read; codingClasses compares that column on failure
    // alone.
    const FailureKind none = FailureKind::dataCorrupted;
    // tolerant
    QTest::newRow("tolerant absent") << withMust("") << QByteArray("text") << true << "\"\"" << none << "";
    QTest::newRow("tolerant null") << withMust("\"text\":null") << QByteArray("text") << true << "\"\"" << none << "";
    QTest::newRow("tolerant value") << withMust("\"text\":\"a\"") << QByteArray("text") << true << "\"a\"" << none << "";
    QTest::newRow("tolerant wrong type") << withMust("\"text\":5") << QByteArray("text") << false << "" << FailureKind::typeMismatch << "text";
    QTest::newRow("tolerant integer as string") << withMust("\"count\":\"5\"") << QByteArray("count") << false << "" << FailureKind::typeMismatch << "count";
    QTest::newRow("tolerant list absent") << withMust("") << QByteArray("tags") << true << "[]" << none << "";
    // The list itself may be null or absent, but its elements may not be null: tolerance does not
    // reach inside.
    QTest::newRow("tolerant list with null") << withMust("\"tags\":[\"a\",null]") << QByteArray("tags") << false << "" << FailureKind::typeMismatch << "tags[1]";
    QTest::newRow("tolerant map null") << withMust("\"labels\":null") << QByteArray("labels") << true << "{}" << none << "";
    QTest::newRow("tolerant map with number") << withMust("\"labels\":{\"a\":1}") << QByteArray("labels") << false << "" << FailureKind::typeMismatch << "labels.a";
    QTest::newRow("tolerant bool absent") << withMust("") << QByteArray("flag") << true << "false" << none << "";
    // The path names the element and then the missing key, even though that key is not in the
    // document.
    QTest::newRow("nested record fails") << withMust("\"inners\":[{\"name\":\"a\"},{}]") << QByteArray("inners") << false << "" << FailureKind::keyNotFound << "inners[1].name";
    // tolerant enumeration
    QTest::newRow("enum absent") << withMust("") << QByteArray("kind") << true << "null" << none << "";
    QTest::newRow("enum null") << withMust("\"kind\":null") << QByteArray("kind") << true << "null" << none << "";
    QTest::newRow("enum raw value") << withMust("\"kind\":\"low-light\"") << QByteArray("kind") << true << "\"low-light\"" << none << "";
    // Text outside the enumeration is lost on a round trip: it reads as no value and is written as
    // null. A number or boolean is a type failure instead.
    QTest::newRow("enum unknown text") << withMust("\"kind\":\"polaroid\"") << QByteArray("kind") << true << "null" << none << "";
    QTest::newRow("enum other case") << withMust("\"kind\":\"Scene\"") << QByteArray("kind") << true << "null" << none << "";
    QTest::newRow("enum empty text") << withMust("\"kind\":\"\"") << QByteArray("kind") << true << "null" << none << "";
    QTest::newRow("enum number") << withMust("\"kind\":3") << QByteArray("kind") << false << "" << FailureKind::typeMismatch << "kind";
    QTest::newRow("enum boolean") << withMust("\"kind\":true") << QByteArray("kind") << false << "" << FailureKind::typeMismatch << "kind";
    // required
    QTest::newRow("required absent") << QByteArray("{}") << QByteArray("must") << false << "" << FailureKind::keyNotFound << "must";
    // Null and absence are told apart here: null gives valueNotFound, a missing key keyNotFound.
    QTest::newRow("required null") << QByteArray("{\"must\":null}") << QByteArray("must") << false << "" << FailureKind::valueNotFound << "must";
    QTest::newRow("required value") << QByteArray("{\"must\":\"\"}") << QByteArray("must") << true << "\"\"" << none << "";
    QTest::newRow("required wrong type") << QByteArray("{\"must\":[]}") << QByteArray("must") << false << "" << FailureKind::typeMismatch << "must";
    // optional
    QTest::newRow("optional absent") << withMust("") << QByteArray("note") << true << "<absent>" << none << "";
    // An optional field treats null like absence, and neither writes the key.
    QTest::newRow("optional null") << withMust("\"note\":null") << QByteArray("note") << true << "<absent>" << none << "";
    QTest::newRow("optional value") << withMust("\"note\":\"n\"") << QByteArray("note") << true << "\"n\"" << none << "";
    QTest::newRow("optional wrong type") << withMust("\"note\":false") << QByteArray("note") << false << "" << FailureKind::typeMismatch << "note";
    QTest::newRow("optional enum raw value") << withMust("\"direction\":\"stay\"") << QByteArray("direction") << true << "\"stay\"" << none << "";
    // Unlike the tolerant kind, an optional enumeration refuses text it does not know. The JSON
    // type is right, so the failure is dataCorrupted and not typeMismatch.
    QTest::newRow("optional enum unknown text") << withMust("\"direction\":\"Stay\"") << QByteArray("direction") << false << "" << FailureKind::dataCorrupted << "direction";
    // The failure lies with the document itself, so there is no field to name and the path is
    // empty.
    QTest::newRow("document not an object") << QByteArray("[]") << QByteArray("must") << false << "" << FailureKind::typeMismatch << "";
}

void TestWireCoding::codingClasses()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, key);
    QFETCH(bool, reads);
    QFETCH(QString, written);
    QFETCH(FailureKind, failure);
    QFETCH(QString, path);
    try {
        const QString value = roundTrip(json, key.constData());
        QVERIFY2(reads, "expected the record to be unreadable");
        QCOMPARE(value, written);
    } catch (const wire::DecodeError& e) {
        QVERIFY2(!reads, qPrintable(e.message()));
        QCOMPARE(e.kind, failure);
        // A list position is a path part of its own, such as "[1]". Joining gives "tags.[1]", and
        // the replacement drops the dot to leave "tags[1]".
        QCOMPARE(e.path.join(u'.').replace(".[", "["), path);
    }
}

void TestWireCoding::integersAreStrict_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("written");

    QTest::newRow("int max") << QByteArray("\"count\":9223372036854775807") << true << "9223372036854775807";
    QTest::newRow("int min") << QByteArray("\"count\":-9223372036854775808") << true << "-9223372036854775808";
    // One past the largest signed 64-bit value must fail rather than wrap around or lose digits as
    // a double.
    QTest::newRow("int over max") << QByteArray("\"count\":9223372036854775808") << false << "";
    QTest::newRow("int fraction") << QByteArray("\"count\":1.5") << false << "";
    // 1e2 equals the whole number 100 but is written as a floating number, which an integer field
    // refuses.
    QTest::newRow("int exponent") << QByteArray("\"count\":1e2") << false << "";
    QTest::newRow("int boolean") << QByteArray("\"count\":true") << false << "";
    QTest::newRow("unsigned max") << QByteArray("\"seed\":18446744073709551615") << true << "18446744073709551615";
    QTest::newRow("unsigned negative") << QByteArray("\"seed\":-1") << false << "";
    QTest::newRow("unsigned over max") << QByteArray("\"seed\":18446744073709551616") << false << "";
    QTest::newRow("number from integer") << QByteArray("\"ratio\":2") << true << "2.0";
    QTest::newRow("number boolean") << QByteArray("\"ratio\":false") << false << "";
}

void TestWireCoding::integersAreStrict()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, reads);
    QFETCH(QString, written);
    // Takes the key from between the first two quotes: for "count":1.5 the second quote is at
    // position 6, so five characters from position 1 give count.
    const QByteArray key = field.mid(1, field.indexOf('"', 1) - 1);
    try {
        const QString value = roundTrip(withMust(field), key.constData());
        QVERIFY2(reads, "expected the number to be refused");
        QCOMPARE(value, written);
    } catch (const wire::DecodeError& e) {
        QVERIFY2(!reads, qPrintable(e.message()));
        QCOMPARE(e.path, QStringList{QString::fromLatin1(key)});
    }
}

void TestWireCoding::dates_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("written");  // empty: the date is refused

    // Dates are written in UTC with three fraction digits, whatever precision or offset came in.
    QTest::newRow("whole seconds") << QByteArray("\"2026-12-12T10:11:12Z\"") << "2026-12-12T10:11:12.000Z";
    QTest::newRow("milliseconds") << QByteArray("\"2026-12-12T10:11:12.345Z\"") << "2026-12-12T10:11:12.345Z";
    QTest::newRow("one fraction digit") << QByteArray("\"2026-12-12T10:11:12.5Z\"") << "2026-12-12T10:11:12.500Z";
    // Digits past the millisecond are cut, not rounded: .345678 gives .345, where rounding would
    // give .346.
    QTest::newRow("microseconds cut to ms") << QByteArray("\"2026-12-12T10:11:12.345678Z\"") << "2026-12-12T10:11:12.345Z";
    QTest::newRow("plus two hours") << QByteArray("\"2026-12-12T12:11:12+02:00\"") << "2026-12-12T10:11:12.000Z";
    // A local time at minus 01:30 is behind UTC, so 23:30 becomes 01:00 on the next day, here in
    // the next year.
    QTest::newRow("minus offset over midnight") << QByteArray("\"2026-12-31T23:30:00.250-01:30\"") << "2027-01-01T01:00:00.250Z";
    // From here on the rows are refused: a timestamp needs its time, seconds, T and a zone, either
    // Z or an offset with a colon, and it must exist in the calendar.
    QTest::newRow("plain day") << QByteArray("\"2026-12-12\"") << "";
    QTest::newRow("no seconds") << QByteArray("\"2026-12-12T10:11Z\"") << "";
    QTest::newRow("no zone") << QByteArray("\"2026-12-12T10:11:12\"") << "";
    QTest::newRow("space for T") << QByteArray("\"2026-12-12 10:11:12Z\"") << "";
    QTest::newRow("offset without colon") << QByteArray("\"2026-12-12T10:11:12+0200\"") << "";
    QTest::newRow("no such day") << QByteArray("\"2026-02-30T10:11:12Z\"") << "";
    QTest::newRow("hour 24") << QByteArray("\"2026-12-12T24:00:00Z\"") << "";
    QTest::newRow("empty fraction") << QByteArray("\"2026-12-12T10:11:12.Z\"") << "";
    QTest::newRow("trailing text") << QByteArray("\"2026-12-12T10:11:12Z \"") << "";
}

void TestWireCoding::dates()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, written);
    try {
        const QString out = roundTrip(withMust("\"when\":" + value), "when");
        // An empty written column stands for refusal, so a successful reading of such a row is a
        // failure.
        QVERIFY2(!written.isEmpty(), "expected the date to be refused");
        QCOMPARE(out, '"' + written + '"');
    } catch (const wire::DecodeError& e) {
        QVERIFY2(written.isEmpty(), qPrintable(e.message()));
        QCOMPARE(e.kind, FailureKind::dataCorrupted);
        // The description quotes the refused text without its JSON quotes, which the mid call
        // strips from both ends.
        QCOMPARE(e.description, "Not an RFC 3339 timestamp: " + QString::fromUtf8(value.mid(1, value.size() - 2)));
        QCOMPARE(e.path, QStringList{"when"});
    }
}

void TestWireCoding::emptyObjectGivesEmptyValuesAndFailsOnRequired()
{
    const Probe p = JsonDecoder::quorlin().decode<Probe>(QByteArray("{\"must\":\"m\"}"));
    QCOMPARE(p.text, QString());
    QCOMPARE(p.count, 0);
    QCOMPARE(p.flag, false);
    QVERIFY(p.tags.isEmpty() && p.labels.isEmpty() && p.inners.isEmpty());
    QVERIFY(!p.kind && !p.note && !p.when && !p.direction);

    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<Probe>(QByteArray("{}")));
    try {
        // Here must is missing as well, and it is declared after count.
        JsonDecoder::quorlin().decode<Probe>(QByteArray("{\"count\":\"x\"}"));
        QFAIL("expected a failure");
    } catch (const wire::DecodeError& e) {
        // Fields are read in declaration order: the first failure decides.
        QCOMPARE(e.path, QStringList{"count"});
        QCOMPARE(e.kind, FailureKind::typeMismatch);
    }
}

void TestWireCoding::writesKeysInDeclarationOrder()
{
    Probe p;
    p.must = "m";
    // The unset note, when and direction have no key, while the unset kind appears as null.
    QCOMPARE(JsonEncoder::quorlin().encode(p),
             QByteArray(R"({"text":"","count":0,"seed":0,"ratio":0.0,"flag":false,"tags":[],"labels":{},)"
                        R"("kind":null,"must":"m","inners":[]})"));
}

void TestWireCoding::unknownKeysAndKeyOrderDoNotMatter()
{
    const auto a = JsonDecoder::quorlin().decode<Probe>(
        QByteArray(R"({"must":"m","text":"t","tags":["x"],"extra":{"deep":[1,2]}})"));
    const auto b = JsonDecoder::quorlin().decode<Probe>(QByteArray(R"({"tags":["x"],"text":"t","must":"m"})"));
    QVERIFY(a == b);
    // A changed copy shows that the equality above can tell records apart.
    Probe c = b;
    c.tags.append("y");
    QVERIFY(a != c);
}

void TestWireCoding::nonFiniteNumbersFailToWrite()
{
    Probe p;
    // JSON has no notation for NaN or infinity, so writing must throw instead of putting something
    // else in their place.
    p.ratio = std::nan("");
    QVERIFY_THROWS_EXCEPTION(wire::EncodeError, JsonEncoder::quorlin().encode(p));
    p.ratio = INFINITY;
    QVERIFY_THROWS_EXCEPTION(wire::EncodeError, JsonEncoder::quorlin().encode(p));
}

void TestWireCoding::malformedJsonIsADecodeErrorWithoutTheInput()
{
    try {
        JsonDecoder::quorlin().decode<Probe>(QByteArray("{\"must\": secret-token-value"));
        QFAIL("expected a failure");
    } catch (const wire::DecodeError& e) {
        QCOMPARE(e.kind, FailureKind::dataCorrupted);
        // The message has to describe the failure without repeating the document; the word secret
        // would give it away.
        QVERIFY(!e.message().contains("secret"));
    }
}

namespace {

// Decodes `json` as the record the table's row names: a story, a stream
// frame, an error body, or the probe record.
void decodeAs(int record, const QByteArray& json)
{
    // The decoded record is thrown away, as callers wait for the exception. A number other than 0
    // to 2 selects the probe.
    switch (record) {
    case 0: JsonDecoder::quorlin().decode<Domain::Story>(json); break;
    case 1: JsonDecoder::quorlin().decode<HostAPI::StreamEvent>(json); break;
    case 2: JsonDecoder::quorlin().decode<HostAPI::ErrorResponse>(json); break;
    default: JsonDecoder::quorlin().decode<Probe>(json); break;
    }
}

} // namespace

void TestWireCoding::numbersBeyondADoubleAreADecodeError_data()
{
    // Which record reads the document: 0 a story, 1 a stream frame, 2 an error body, 3 the probe.
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qulonglong>("offset");  // where the input fails, as the message gives it

    QByteArray story = fullStoryJson();
    const qsizetype cost = story.indexOf("\"cost\": 0.0123");
    // If the fixture no longer holds this cost, the table stops here instead of going on with a
    // position of -1.
    QVERIFY(cost > 0);
    story.replace(cost, 15, "\"cost\": 1e400");
    // The offset counts the bytes up to and including the last digit, so it is the start of the
    // number plus its five characters.
    QTest::newRow("story, a known field") << 0 << story << qulonglong(story.indexOf("1e400") + 5);
    const QByteArray unknown = R"({"unknown":[-1e999]})";
    // Values under unknown keys are checked too. The brace, the quoted key, the colon and the
    // bracket take 12 bytes and -1e999 six more, which makes 18.
    QTest::newRow("story, an unknown key") << 0 << unknown << qulonglong(18);
    const QByteArray frame = R"({"type":"usage","usage":{"model":"m","cost":1e400}})";
    QTest::newRow("stream frame") << 1 << frame << qulonglong(frame.indexOf("1e400") + 5);
    const QByteArray error = R"({"code":"plan","message":"Upgrade.","retryAfter":-1e999})";
    QTest::newRow("error body") << 2 << error << qulonglong(error.indexOf("-1e999") + 6);
    // 12 bytes of prefix, 8 for the key with its colon and 6 for the number.
    QTest::newRow("a plain number field") << 3 << withMust("\"ratio\":1E+309") << qulonglong(26);
}

void TestWireCoding::numbersBeyondADoubleAreADecodeError()
{
    QFETCH(int, record);
    QFETCH(QByteArray, json);
    QFETCH(qulonglong, offset);
    try {
        decodeAs(record, json);
        QFAIL("expected a failure");
    } catch (const wire::DecodeError& e) {
        QCOMPARE(e.kind, FailureKind::dataCorrupted);
        // The failure belongs to the input and not to a field, so the path is empty even for a
        // known key.
        QVERIFY(e.path.isEmpty());
        QCOMPARE(e.message(), QStringLiteral("The data holds a number beyond the range of a double (at byte %1).")
                                  .arg(offset));
    } catch (const std::exception& e) {
        // An exception of another type would slip past callers that catch DecodeError, so it is
        // reported as a failure of its own.
        QFAIL(qPrintable(QStringLiteral("escaped as something else: ") + QString::fromUtf8(e.what())));
    }
    // A number that fits still reads.
    QCOMPARE(JsonDecoder::quorlin().decode<Probe>(withMust("\"ratio\":1e308")).ratio, 1e308);
}

void TestWireCoding::deepNestingIsRefusedWhereItPassesTheDepth_data()
{
    // Which record reads the document: 0 a story, 1 a stream frame, 2 an error body, 3 the probe.
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qulonglong>("offset"); // where reading stopped, as the message gives it

    // With lists from the first byte on, the bracket that goes one level too deep is byte number
    // maxDepth + 1. The rows below adjust this count for what stands ahead of the brackets.
    const qulonglong past = wire::maxDepth + 1;
    // 20 MB of lists, under the answers' cap: built, they would take gigabytes.
    QTest::newRow("an answer of 20 million nested lists")
        << 0 << QByteArray(20'000'000, '[') << past;
    const QByteArray unknown = "{\"unknown\":" + QByteArray(1'000'000, '[');
    // The object is one level, so the bracket at fault is number past - 1 in its run. Eleven bytes
    // stand before the run, and 11 + past - 1 is past + 10.
    QTest::newRow("nested lists under an unknown key") << 0 << unknown << past + 10;
    QByteArray objects;
    for (int i = 0; i < 100'000; ++i)
        objects += "{\"a\":";
    // A level takes five bytes and opens with its first, so brace number n is byte 5n - 4.
    QTest::newRow("nested objects") << 0 << objects << 5 * past - 4;
    const QByteArray frame = R"({"type":"usage","usage":{"model":)" + QByteArray(1'000'000, '[');
    // Two objects are open already, so the bracket at fault is number past - 2; indexOf gives the
    // count of bytes ahead of the run.
    QTest::newRow("stream frame") << 1 << frame << past - 2 + frame.indexOf("[[");
    const QByteArray error = R"({"code":"plan","message":"[","details":)" + QByteArray(1'000'000, '[');
    // The bracket inside the message text adds no level. Searching for two in a row also steps
    // over it.
    QTest::newRow("error body, a bracket in its text") << 2 << error << past - 1 + error.indexOf("[[");
    // The prefix of 12 bytes and the 7 of the key make 19. A list inside tags has the wrong type
    // too, yet the depth is what must be reported. The 600 brackets have to be enough to pass the
    // depth, so raising maxDepth beyond 600 calls for a longer run.
    QTest::newRow("the probe") << 3 << withMust("\"tags\":" + QByteArray(600, '[')) << past - 1 + 19;
}

void TestWireCoding::deepNestingIsRefusedWhereItPassesTheDepth()
{
    QFETCH(int, record);
    QFETCH(QByteArray, json);
    QFETCH(qulonglong, offset);
    try {
        decodeAs(record, json);
        QFAIL("expected a failure");
    } catch (const wire::DecodeError& e) {
        QCOMPARE(e.kind, FailureKind::dataCorrupted);
        // The documents of the table never close their brackets, so the exact message shows that
        // reading stopped at the depth and did not run on to the end of the input.
        QCOMPARE(e.message(), QStringLiteral("The data nests deeper than %1 levels (at byte %2).")
                                  .arg(wire::maxDepth)
                                  .arg(offset));
    }
    // Nesting up to the depth still reads: the object around it is one level.
    const QByteArray deepest = QByteArray(wire::maxDepth - 1, '[') + QByteArray(wire::maxDepth - 1, ']');
    QCOMPARE(JsonDecoder::quorlin().decode<Probe>(withMust("\"unknown\":" + deepest)).must, QStringLiteral("m"));
}

void TestWireCoding::composedFormIsQtsWorkedOutInPieces_data()
{
    // Texts long enough to be cut into pieces, with what composes, decomposes
    // or reorders placed right at and around the ASCII characters a piece
    // may start at.
    QTest::addColumn<QString>("text");
    // Filler of 120 ASCII characters that normalization leaves alone and that offers many places
    // to cut.
    const QString words = QStringLiteral("the lamp room smelled of brass and salt ").repeated(3);
    QTest::newRow("short") << QStringLiteral("cafe\u0301 \u00c5");
    QTest::newRow("ASCII only") << words.repeated(4);
    // The marks compose with the ASCII letters before them, so a cut between e and U+0301 would
    // leave the two uncombined.
    QTest::newRow("marks after the ASCII a piece starts at")
        << (words + QStringLiteral("e\u0301a\u030aO\u0308")).repeated(20);
    // Puts U+0301 before each space, so a mark follows the last letter of every word. The copy is
    // needed because replace changes the string it is called on.
    QTest::newRow("a mark after every letter") << QString(words).replace(u' ', QStringLiteral("\u0301 ")).repeated(10);
    QTest::newRow("precomposed letters") << (words + QStringLiteral("caf\u00e9 \u00c5ngstr\u00f6m ")).repeated(30);
    // U+0316 and U+0323 sort ahead of the marks they follow here, so a run of marks must stay in
    // one piece for the reordering to come out right.
    QTest::newRow("marks out of canonical order")
        << (words + QStringLiteral("a\u0301\u0316 q\u0307\u0323 ")).repeated(20);
    // Signs compose as well as letters: = with U+0338 becomes U+2260.
    QTest::newRow("a negated sign") << (words + QStringLiteral("<\u0338 =\u0338 >\u0338")).repeated(20);
    // Three jamo join into one syllable, U+1100 U+1161 U+11A8 into U+AC01, with no ASCII inside
    // the run.
    QTest::newRow("Hangul jamo") << (words + QStringLiteral("\u1100\u1161\u11a8 \u1112\u1161\u11ab")).repeated(20);
    // Twelve characters repeated to 600 without an ASCII one among them, so there is no ASCII
    // character for a piece to start at.
    QTest::newRow("no ASCII for long") << QStringLiteral("\u4f60\u597d\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u05e9\u05dc\u05d5\u05dd")
                                                 .repeated(50);
    // The acute joins the e across the lower mark between them, giving U+00E9 followed by U+0316.
    QTest::newRow("every letter with two marks") << QStringLiteral("e\u0316\u0301").repeated(100);
    QTest::newRow("a mark opening the text") << QStringLiteral("\u0301") + words.repeated(5);
    // U+212B and U+2126 have canonical equivalents and become U+00C5 and U+03A9. The ligature and
    // the fraction have compatibility mappings alone, so form C keeps them.
    QTest::newRow("a singleton and a compatibility form")
        << (words + QStringLiteral("\u212b \u2126 \ufb01 \u00bd ")).repeated(20);
}

void TestWireCoding::composedFormIsQtsWorkedOutInPieces()
{
    QFETCH(QString, text);
    // Qt normalizing the text in one go is the reference for the piecewise result.
    const QString whole = text.normalized(QString::NormalizationForm_C);
    QCOMPARE(wire::composed(text), whole);
    QVERIFY(wire::textEqual(text, whole));
    QVERIFY(wire::textEqual(text.normalized(QString::NormalizationForm_D), text));
    // Guards against an equality that holds for any two texts.
    QVERIFY(!wire::textEqual(text, text + QStringLiteral("\u0301x")));
}

void TestWireCoding::textEqualityIsCanonical()
{
    Probe composed, decomposed;
    composed.text = QString::fromUtf8("caf\u00e9");
    decomposed.text = QString::fromUtf8("cafe\u0301");
    QVERIFY(composed == decomposed);
    decomposed.text = "cafe";
    QVERIFY(composed != decomposed);
    // Canonical equality does not fold case.
    QVERIFY(!wire::textEqual("A", "a"));
    composed.labels = {{QString::fromUtf8("\u00c5"), "x"}};
    // Copying brings the texts back in line, so the labels are the one difference left. Their keys
    // are a precomposed U+00C5 and an A with U+030A, and must count as the same key.
    decomposed = composed;
    decomposed.labels = {{QString::fromUtf8("A\u030a"), "x"}};
    QVERIFY(composed == decomposed);
}

// ---- Enumerations -------------------------------------------------------

namespace {
// The case index that `raw` reads as in the named enumeration, or -1.
template <class E>
int indexOf(const QString& raw)
{
    // The index is the position in allCases, so the table fixes the place of a case as well as its
    // text.
    const auto value = wire::fromRaw<E>(raw);
    return value ? int(wire::allCases<E>().indexOf(*value)) : -1;
}

// Maps an enumeration's name to its reader, so table rows can name the enumeration as text. A name
// missing here gives an empty function, and calling that throws std::bad_function_call.
const QMap<QString, std::function<int(const QString&)>>& readers()
{
    using namespace Domain;
    static const QMap<QString, std::function<int(const QString&)>> map{
        {"Perspective", indexOf<Perspective>},
        {"Expression", indexOf<Expression>},
        {"ActionMode", indexOf<ActionMode>},
        {"ModelRole", indexOf<ModelRole>},
        {"ModelFailureCategory", indexOf<ModelFailureCategory>},
        {"ImageProvider", indexOf<ImageProvider>},
        {"ShotKind", indexOf<ShotKind>},
        {"ImageErrorCategory", indexOf<ImageErrorCategory>},
    };
    return map;
}
} // namespace

void TestWireCoding::enumRawValues_data()
{
    QTest::addColumn<QString>("enumeration");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("index");

    QTest::newRow("rate_limit model") << "ModelFailureCategory" << "rate_limit" << 1;
    QTest::newRow("rate_limit image") << "ImageErrorCategory" << "rate_limit" << 1;
    // The raw value and the C++ case name are different texts, and the case name is not accepted.
    QTest::newRow("rateLimit case name") << "ModelFailureCategory" << "rateLimit" << -1;
    QTest::newRow("RATE_LIMIT") << "ImageErrorCategory" << "RATE_LIMIT" << -1;
    QTest::newRow("rate-limit") << "ModelFailureCategory" << "rate-limit" << -1;
    QTest::newRow("grok-imagine") << "ImageProvider" << "grok-imagine" << 3;
    QTest::newRow("openrouter") << "ImageProvider" << "openrouter" << 4;
    QTest::newRow("openai") << "ImageProvider" << "openai" << 5;
    QTest::newRow("grokImagine case name") << "ImageProvider" << "grokImagine" << -1;
    QTest::newRow("openRouter case name") << "ImageProvider" << "openRouter" << -1;
    QTest::newRow("OpenAI") << "ImageProvider" << "OpenAI" << -1;
    QTest::newRow("open-ai") << "ImageProvider" << "open-ai" << -1;
    QTest::newRow("low-light") << "ShotKind" << "low-light" << 6;
    QTest::newRow("full-body") << "ShotKind" << "full-body" << 8;
    QTest::newRow("lowLight case name") << "ShotKind" << "lowLight" << -1;
    QTest::newRow("low_light") << "ShotKind" << "low_light" << -1;
    QTest::newRow("full body") << "ShotKind" << "full body" << -1;
    QTest::newRow("stateExtractor") << "ModelRole" << "stateExtractor" << 1;
    QTest::newRow("visualDirector") << "ModelRole" << "visualDirector" << 4;
    QTest::newRow("stateextractor") << "ModelRole" << "stateextractor" << -1;
    QTest::newRow("visual_director") << "ModelRole" << "visual_director" << -1;
    QTest::newRow("empty text") << "Perspective" << "" << -1;
    QTest::newRow("leading space") << "Perspective" << " first" << -1;
    QTest::newRow("First") << "Perspective" << "First" << -1;
    // explicit, continue and auto are C++ keywords, so in these rows the raw value cannot be the
    // plain name of a case.
    QTest::newRow("keyword case explicit") << "Expression" << "explicit" << 2;
    QTest::newRow("keyword case continue") << "ActionMode" << "continue" << 3;
    QTest::newRow("keyword case auto") << "ImageProvider" << "auto" << 0;
    // Both error lists know rate_limit, but that does not make their other values interchangeable.
    QTest::newRow("context only in model failures") << "ImageErrorCategory" << "context" << -1;
    QTest::newRow("storage only in image errors") << "ModelFailureCategory" << "storage" << -1;
}

void TestWireCoding::enumRawValues()
{
    QFETCH(QString, enumeration);
    QFETCH(QString, raw);
    QFETCH(int, index);
    QCOMPARE(readers().value(enumeration)(raw), index);
}

namespace {
template <class E>
void roundTripsAll(int expectedCount)
{
    const auto all = wire::allCases<E>();
    // The count makes the test fail when a case is added or removed without a change to the call.
    QCOMPARE(all.size(), expectedCount);
    for (E value : all) {
        const wire::JsonOut written = wire::write(value);
        QVERIFY(written.is_string());
        QCOMPARE(wire::read<E>(wire::Json::parse(written.dump())), value);
        // The hash must equal that of the raw text, not of the case's number.
        QCOMPARE(wire::qHash(value), qHash(wire::rawValue(value)));
    }
}
} // namespace

void TestWireCoding::everyCaseRoundTrips()
{
    using namespace Domain;
    roundTripsAll<Perspective>(3);
    roundTripsAll<RulesMode>(3);
    roundTripsAll<Expression>(3);
    roundTripsAll<ActionMode>(4);
    roundTripsAll<QualityMode>(2);
    roundTripsAll<ModelRole>(6);
    roundTripsAll<ModelFailureCategory>(9);
    roundTripsAll<ImageFrequency>(5);
    roundTripsAll<ImageProvider>(6);
    roundTripsAll<ShotKind>(10);
    roundTripsAll<ImageJobStatus>(5);
    roundTripsAll<ImageErrorCategory>(8);
    roundTripsAll<RomanceWeight>(4);
    roundTripsAll<DirectorIntent>(5);
    // A count cannot notice a reordering; these two checks pin the ends of the list.
    QCOMPARE(wire::allCases<ShotKind>().first(), ShotKind::sheet);
    QCOMPARE(wire::allCases<ShotKind>().last(), ShotKind::upscale);

    // On its own an enumeration must be one of its raw values.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::read<ModelFailureCategory>(wire::Json("Auth")));
    // Null fails here, though a tolerant field in a record would read it as no value.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::read<ModelFailureCategory>(wire::Json(nullptr)));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::read<ModelFailureCategory>(wire::Json(1)));
}

// A document is read straight from its tokens where it can be, else built and
// read: both ways give the same record, or the same failure.
void TestWireCoding::tokenAndBuiltReadingsAgree_data()
{
    QTest::addColumn<QByteArray>("json");
    // Nested 20,000 deep and properly closed, so the depth limit is what both readings must stop
    // at.
    const QByteArray deep = QByteArray(20'000, '[') + QByteArray(20'000, ']');
    QTest::newRow("every field") << withMust(R"("text":"naïve — ✓","count":-3,"seed":7,"ratio":0.25,"flag":true,)"
                                             R"("tags":["a","b"],"labels":{"z":"1","a":"2"},"kind":"portrait",)"
                                             R"("note":"n","when":"2026-01-05T09:00:00.5+01:00","direction":"stay",)"
                                             R"("inners":[{"name":"x"},{"name":"y"}])");
    QTest::newRow("every field null") << withMust(R"("text":null,"count":null,"seed":null,"ratio":null,"flag":null,)"
                                                  R"("tags":null,"labels":null,"kind":null,"note":null,"when":null,)"
                                                  R"("direction":null,"inners":null)");
    QTest::newRow("escaped key") << withMust(R"("te\u0078t":"hi")");
    QTest::newRow("repeated key, last wins") << withMust(R"("text":"a","text":"b")");
    QTest::newRow("repeated key, last null") << withMust(R"("text":"a","text":null)");
    // The built document keeps the last value of a repeated key, so reading tokens in order must
    // not fail on the text that a later 4 replaces.
    QTest::newRow("repeated key, first of the wrong type") << withMust(R"("count":"x","count":4)");
    QTest::newRow("required null at last") << QByteArray(R"({"must":"m","must":null})");
    QTest::newRow("required missing") << QByteArray(R"({"text":"t"})");
    QTest::newRow("unknown keys of every shape")
        << withMust(R"("x":{"a":[1,{"b":null},-2,3.5,true,false,"s"],"c":{}},"y":[],"z":[[],{}])");
    QTest::newRow("deep unknown value") << withMust("\"x\":" + deep);
    // Values under unknown keys are skipped but must still be well formed; this row and the next
    // three break a separator, a colon and commas inside them.
    QTest::newRow("missing separator in an unknown list") << withMust(R"("x":[1 2])");
    QTest::newRow("missing colon in an unknown object") << withMust(R"("x":{"a" 1})");
    QTest::newRow("trailing comma in an unknown list") << withMust(R"("x":[1,])");
    QTest::newRow("comma alone in an unknown object") << withMust(R"("x":{,})");
    QTest::newRow("number beyond a double in an unknown key") << withMust(R"("x":1e999)");
    QTest::newRow("number beyond a double in a known key") << withMust(R"("ratio":-1e999)");
    // Building parses the whole document before a field is looked at, so the syntax error at the
    // end outranks the wrong type at the start. Reading from tokens meets them in the other order
    // and has to report the same one.
    QTest::newRow("wrong type, then malformed") << QByteArray(R"({"must":1,"x":[1 2]})");
    QTest::newRow("text after the document") << QByteArray(R"({"must":"m"} x)");
    QTest::newRow("second document") << QByteArray(R"({"must":"m"}{})");
    QTest::newRow("byte order mark and white space") << QByteArray("\xEF\xBB\xBF \t{\"must\":\"m\"}\r\n");
    QTest::newRow("comment") << QByteArray(R"({"must":"m" /* no */})");
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
    QTest::newRow("not UTF-8") << QByteArray("{\"must\":\"\xC3\x28\"}");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("null document") << QByteArray("null");
    QTest::newRow("list document") << QByteArray("[]");
    QTest::newRow("long fraction of a second")
        << withMust(R"("when":"2026-01-05T09:00:00.12345678901234567890123456789012345678901234567890123456789Z")");
    QTest::newRow("unknown tolerant case") << withMust(R"("kind":"nope")");
    QTest::newRow("unknown case of an optional enumeration") << withMust(R"("direction":"Stay")");
    QTest::newRow("list of the wrong type") << withMust(R"("inners":{"name":"x"})");
    QTest::newRow("list element failing") << withMust(R"("inners":[{"name":"x"},{}])");
    QTest::newRow("label of the wrong type") << withMust(R"("labels":{"a":1})");

    // Texts: read whole from quote to quote, or, when anything in them is
    // unusual, by the lexer; either way as the built document reads them.
    QByteArray longText;
    // Mixes characters of one to four bytes with escapes, 53 bytes a round, so the text grows to
    // over a million bytes.
    for (int i = 0; i < 20'000; ++i)
        longText += "lamp \xE0\xB8\xAA\xE0\xB8\xA7 \xD7\xA9 \xE4\xBD\xA0 \xF0\x9F\x98\x80 \\n \\\"q\\\" \\u00e9 \\ud83d\\ude00 ";
    QTest::newRow("every escape") << withMust(R"("text":"q\" b\\ s\/ \b\f\n\r\t \u00e9\u4F60 \ud83d\ude00 \u0000 end")");
    QTest::newRow("long text of every script and escape") << withMust("\"text\":\"" + longText + "\"");
    QTest::newRow("long text after a number") << withMust("\"count\":5,\"text\":\"" + longText + "\",\"seed\":1");
    QTest::newRow("texts in a list and a map") << withMust("\"tags\":[\"\xC3\xA9\",\"\\n\",\"\"],\"labels\":{\"\xE4\xBD\xA0\":\"\\t\"}");
    QTest::newRow("white space around a text") << withMust(" \"text\" \t:\r\n \"a\" ");
    // U+007F may stand unescaped in a JSON text, unlike characters below U+0020. The literal is
    // split because the b would otherwise be taken as a hex digit of the escape.
    QTest::newRow("delete character") << withMust("\"text\":\"a\x7F" "b\"");
    QTest::newRow("raw control character") << withMust("\"text\":\"a\x01" "b\"");
    QTest::newRow("raw tab") << withMust("\"text\":\"a\tb\"");
    QTest::newRow("raw line feed in a key") << withMust("\"te\nxt\":\"a\"");
    QTest::newRow("forbidden escape") << withMust(R"("text":"a\x")");
    QTest::newRow("backslash at the end") << QByteArray("{\"must\":\"m\",\"text\":\"a\\");
    QTest::newRow("short hex escape") << withMust(R"("text":"\u12")");
    QTest::newRow("hex escape of the wrong digits") << withMust(R"("text":"\u12G4")");
    // Number parsers commonly accept a sign, but a JSON escape takes exactly four hex digits.
    QTest::newRow("hex escape with a sign") << withMust(R"("text":"\u-123\u+123")");
    // A surrogate escape makes a character only as a high one followed directly by a low one; this
    // row and the next four break the pair in different ways.
    QTest::newRow("lone low surrogate") << withMust(R"("text":"\udc00")");
    QTest::newRow("lone high surrogate") << withMust(R"("text":"\ud800x")");
    QTest::newRow("high surrogate at the closing quote") << withMust(R"("text":"\ud800")");
    QTest::newRow("high surrogate before another letter") << withMust(R"("text":"\ud800\u0041")");
    QTest::newRow("high surrogate twice") << withMust(R"("text":"\ud800\ud800")");
    // An overlong form uses more bytes than the code point needs: C0 80 would spell U+0000, which
    // fits in one byte.
    QTest::newRow("overlong two bytes") << withMust("\"text\":\"\xC0\x80\"");
    QTest::newRow("overlong three bytes") << withMust("\"text\":\"\xE0\x80\x80\"");
    QTest::newRow("overlong four bytes") << withMust("\"text\":\"\xF0\x80\x80\x80\"");
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not encode.
    QTest::newRow("surrogate in UTF-8") << withMust("\"text\":\"\xED\xA0\x80\"");
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("beyond the last code point") << withMust("\"text\":\"\xF4\x90\x80\x80\"");
    QTest::newRow("lead byte of no sequence") << withMust("\"text\":\"\xF5\x80\x80\x80\"");
    QTest::newRow("stray continuation byte") << withMust("\"text\":\"a\x80\"");
    QTest::newRow("sequence cut by the closing quote") << withMust("\"text\":\"\xE2\x82\"");
    QTest::newRow("sequence cut by the end") << QByteArray("{\"must\":\"m\",\"text\":\"\xE2\x82");
    QTest::newRow("text without its closing quote") << QByteArray("{\"must\":\"m\",\"text\":\"abc");
    // Valid limits: U+007F, U+07FF, U+FFFF and U+10FFFF end the ranges of one to four bytes, and
    // U+D7FF and U+E000 enclose the surrogates.
    QTest::newRow("last code points of each length")
        << withMust("\"text\":\"\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80\"");
}

void TestWireCoding::tokenAndBuiltReadingsAgree()
{
    QFETCH(QByteArray, json);
    std::optional<Probe> built;
    std::optional<wire::DecodeError> builtFailure;
    try {
        // Parsing first and reading the built document afterwards gives the reference, be it a
        // record or a failure.
        built = wire::read<Probe>(wire::parse(json));
    } catch (const wire::DecodeError& e) {
        builtFailure = e;
    }
    try {
        const Probe streamed = JsonDecoder::quorlin().decode<Probe>(json);
        QVERIFY2(built, builtFailure ? qPrintable(builtFailure->message()) : "");
        QVERIFY(streamed == *built);
        // Record equality treats composed and decomposed text as the same, so the encoded bytes
        // are compared as well to catch a difference in form.
        QCOMPARE(JsonEncoder::quorlin().encode(streamed), JsonEncoder::quorlin().encode(*built));
    } catch (const wire::DecodeError& e) {
        QVERIFY2(builtFailure, qPrintable(e.message()));
        QCOMPARE(e.kind, builtFailure->kind);
        QCOMPARE(e.message(), builtFailure->message());
    }
}

// A text is read without the lexer only between its tokens: a number's last
// byte, which the lexer keeps, must not be lost, nor the reading given up.
void TestWireCoding::textsBesideEveryTokenAreReadFromTokens_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("after a whole number") << withMust(R"("count":5,"text":"a")");
    QTest::newRow("after a negative number") << withMust(R"("count":-5 ,"text":"a")");
    QTest::newRow("after a fraction") << withMust(R"("ratio":0.5e1,"text":"a")");
    QTest::newRow("after true") << withMust(R"("flag":true,"text":"a")");
    QTest::newRow("after null") << withMust(R"("note":null,"text":"a")");
    QTest::newRow("before a number") << withMust(R"("text":"a","count":5)");
    QTest::newRow("escapes") << withMust(R"("text":"\n\u00e9\ud83d\ude00\"")");
    QTest::newRow("texts in a list") << withMust(R"("tags":["a", "b" ,"c"])");
    QTest::newRow("escaped key") << withMust(R"("t\u0065xt":"a")");
}

void TestWireCoding::textsBesideEveryTokenAreReadFromTokens()
{
    QFETCH(QByteArray, json);
    const Probe built = wire::read<Probe>(wire::parse(json));
    // Uses the token reader directly. JsonDecoder may build the document instead, so a correct
    // result from it would not show that the tokens were enough.
    wire::detail::TokenReader tokens(json);
    try {
        // stream takes the first token as an argument, so the reader is advanced once for the
        // call.
        const Probe streamed = wire::detail::stream<Probe>(tokens, tokens.next());
        // Nothing may follow the record; a leftover token would mean the reading stopped early.
        QCOMPARE(tokens.next(), wire::detail::JsonToken::end);
        QVERIFY(streamed == built);
    } catch (const wire::detail::NotStreamable&) {
        QFAIL("the reading from tokens gave up");
    }
}

QTEST_GUILESS_MAIN(TestWireCoding)

#include "tst_wirecoding.moc"
