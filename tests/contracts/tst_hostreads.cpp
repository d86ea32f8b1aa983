/*
 * Checks how the host's JSON answers and requests are read and written: which missing or null keys
 * fall back to defaults, which make decoding throw wire::DecodeError, and which keys are written
 * in what order. QTest runs a slot once per row of the table built by the slot of the same name
 * ending in _data, and QFETCH picks up the columns by name and type. Those tables mark rows with a
 * readable flag. The matching slots decode inside a try block, so an unreadable row must reach the
 * catch and a readable one must not. The remaining slots encode records and compare keys, bytes or
 * a decoded copy.
 */
#include "healthresponse.h"
#include "helperthread.h"
#include "storypage.h"
#include "wiretesting.h"

#include <QTest>

namespace {

// Adjacent raw literals join into one object. It has to stay decodable as a whole story, because
// pages() and pageRoundTripAndKeys() embed it and a broken story fails the entire page. One
// timestamp has whole seconds and the other a fraction, so both forms pass through here.
const QByteArray minimalStory =
    R"({"id":"s1","revision":7,"title":"T","seed":{"protagonist":{"voice":{}}},"settings":{},)"
    R"("continuity":{},"createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05.250Z"})";

// Builds one turn whose id and sequence come from the same number: arg() replaces every %1, so 3
// gives id "t3" and sequence 3. New text added to the template must not contain another % followed
// by a digit, or arg() may substitute there instead.
QByteArray turnJson(int sequence)
{
    return QStringLiteral(R"({"id":"t%1","sequence":%1,"action":{"mode":"act","text":"go"},)"
                          R"("createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z"})")
        .arg(sequence)
        .toUtf8();
}

} // namespace

// QTest finds tests through the meta-object, so a new one has to be declared under private slots
// to run. A table is tied to its test purely by name: healthAnswers_data feeds healthAnswers, and
// renaming one without the other leaves QFETCH without data.
class TestHostReads : public QObject {
    Q_OBJECT
private slots:
    void emptyObjectsReadAsEmpty();
    void healthAnswers_data();
    void healthAnswers();
    void libraryEntries_data();
    void libraryEntries();
    void pages_data();
    void pages();
    void pageRoundTripAndKeys();
    void changeAnswerReadsOnlyItsOwnKey();
    void searchHits_data();
    void searchHits();
    void summaryWritesAllEightKeys();

    void memoryAnswers_data();
    void memoryAnswers();
    void requestsWriteExactlyTheirKeys();
    void assistBodyNeedsItsExactKey();
    void helperRecordsRoundTrip();
    void helperThreads_data();
    void helperThreads();
};

// Pins the tolerant answers: with no keys at all they still decode, giving empty texts and lists,
// false flags and zero numbers. Summaries, search hits, memory answers and helper threads are
// stricter, as the later tables show.
void TestHostReads::emptyObjectsReadAsEmpty()
{
    const auto health = decode<HostAPI::HealthResponse>("{}");
    QCOMPARE(health, HostAPI::HealthResponse{});
    QVERIFY(health.status.isEmpty() && health.product.isEmpty() && health.version.isEmpty());
    QVERIFY(!health.comfyReady && !health.writerAvailable && !health.helperAvailable &&
            !health.portraitsReady);
    QVERIFY(health.writers.isEmpty());

    QVERIFY(decode<HostAPI::StoriesResponse>("{}").stories.isEmpty());

    // A missing revision reads as 0, but a missing story or cursor stays unset. Callers can
    // therefore tell "no nextBefore" from a cursor of 0.
    const auto page = decode<HostAPI::TurnPageResponse>("{}");
    QVERIFY(!page.story);
    QVERIFY(page.turns.isEmpty());
    QCOMPARE(page.revision, 0);
    QVERIFY(!page.nextBefore);

    const auto change = decode<HostAPI::StoryMutationResponse>("{}");
    QVERIFY(change.storyID.isEmpty());
    QCOMPARE(change.revision, 0);
}

// A null list counts as an empty one and an empty writer object is accepted, but a value of the
// wrong type is never converted: text for a flag, a number for a name or an object for the list
// fails the whole answer. In the failing rows the writers count is just filler, since decoding
// throws before it is compared.
void TestHostReads::healthAnswers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("writers");
    QTest::newRow("writers null") << QByteArray(R"({"writers":null})") << true << 0;
    QTest::newRow("one empty writer") << QByteArray(R"({"writers":[{}]})") << true << 1;
    // Carries every field plus an unknown key, "extra", which must be ignored rather than
    // rejected.
    QTest::newRow("full") << QByteArray(R"({"status":"ok","product":"p","version":"1","comfyReady":true,)"
                                        R"("writerAvailable":true,"helperAvailable":false,"portraitsReady":true,)"
                                        R"("writers":[{"id":"w","name":"W","style":"s","description":"d"}],"extra":1})")
                          << true << 1;
    QTest::newRow("flag holds text") << QByteArray(R"({"comfyReady":"yes"})") << false << 0;
    QTest::newRow("writer name is a number") << QByteArray(R"({"writers":[{"name":3}]})") << false << 0;
    QTest::newRow("writers not a list") << QByteArray(R"({"writers":{}})") << false << 0;
}

void TestHostReads::healthAnswers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(int, writers);
    // When decoding wrongly succeeds, QVERIFY(readable) fails; when it wrongly throws, the check
    // in the catch does. Only wire::DecodeError is caught, so an exception of another type doesn't
    // count as a proper refusal.
    try {
        const auto health = decode<HostAPI::HealthResponse>(json);
        QVERIFY(readable);
        QCOMPARE(health.writers.size(), writers);
        // Two rows expect one writer, so the JSON text itself tells them apart: the row containing
        // "style" must give w, W, s, d in field order, and the row holding {} must equal a default
        // profile. A new one-writer row has to fit one of these two shapes.
        if (writers == 1 && json.contains("\"style\""))
            QCOMPARE(health.writers.first(),
                     (HostAPI::WriterProfile{QStringLiteral("w"), QStringLiteral("W"), QStringLiteral("s"),
                                             QStringLiteral("d")}));
        else if (writers == 1)
            QCOMPARE(health.writers.first(), HostAPI::WriterProfile{});
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// Both timestamps are required. They may have whole or fractional seconds and a Z or numeric
// offset, but absent, null or unparsable dates fail, as does a turnCount given as text.
void TestHostReads::libraryEntries_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("readable");
    QTest::newRow("fractional seconds")
        << QByteArray(R"({"id":"a","createdAt":"2026-01-02T03:04:05.123Z","updatedAt":"2026-01-02T03:04:05.5+01:00"})")
        << true;
    QTest::newRow("whole seconds")
        << QByteArray(R"({"id":"a","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z"})")
        << true;
    QTest::newRow("no createdAt") << QByteArray(R"({"id":"a","updatedAt":"2026-01-02T03:04:05Z"})") << false;
    QTest::newRow("createdAt null")
        << QByteArray(R"({"id":"a","createdAt":null,"updatedAt":"2026-01-02T03:04:05Z"})") << false;
    QTest::newRow("createdAt not a timestamp")
        << QByteArray(R"({"id":"a","createdAt":"yesterday","updatedAt":"2026-01-02T03:04:05Z"})") << false;
    QTest::newRow("no updatedAt") << QByteArray(R"({"id":"a","createdAt":"2026-01-02T03:04:05Z"})") << false;
    QTest::newRow("turnCount is text")
        << QByteArray(R"({"turnCount":"3","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z"})")
        << false;
}

void TestHostReads::libraryEntries()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, readable);
    // The good entry always comes first and has turnCount 4, so a failure can be blamed on the
    // row's entry, and the two results can be told apart by position.
    const QByteArray good =
        R"({"id":"ok","title":"Fine","turnCount":4,"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"})";
    // One bad entry makes the whole library unreadable.
    const QByteArray library = "{\"stories\":[" + good + "," + entry + "]}";
    try {
        const auto answer = decode<HostAPI::StoriesResponse>(library);
        QVERIFY(readable);
        QCOMPARE(answer.stories.size(), 2);
        QCOMPARE(answer.stories.at(0).turnCount, 4);
        // Neither readable row has a turnCount, so 0 here shows the default and that nothing
        // leaked over from the first entry's 4. A readable row with its own turnCount would need a
        // column for it.
        QCOMPARE(answer.stories.at(1).turnCount, 0);
        QVERIFY(answer.stories.at(1).createdAt.isValid());
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// The story and cursor may be null or absent, but when present they have to be right. A cursor
// sent as "12" is not parsed as a number, and a bad story or turn isn't skipped: it fails the
// page.
void TestHostReads::pages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("hasStory");
    QTest::addColumn<int>("turns");
    QTest::addColumn<qint64>("nextBefore"); // -1: absent
    QTest::newRow("first page") << "{\"story\":" + minimalStory + ",\"turns\":[" + turnJson(1) + "," +
                                       turnJson(2) + "],\"revision\":9,\"nextBefore\":1}"
                                << true << true << 2 << qint64(1);
    QTest::newRow("story null, no cursor") << QByteArray(R"({"story":null,"turns":[],"revision":2})")
                                           << true << false << 0 << qint64(-1);
    QTest::newRow("cursor null") << QByteArray(R"({"nextBefore":null})") << true << false << 0 << qint64(-1);
    QTest::newRow("cursor is text") << QByteArray(R"({"nextBefore":"12"})") << false << false << 0 << qint64(-1);
    QTest::newRow("broken story fails the page")
        << QByteArray(R"({"story":{"id":"s"},"turns":[]})") << false << false << 0 << qint64(-1);
    QTest::newRow("broken turn fails the page")
        << QByteArray(R"({"turns":[{"id":"t"}]})") << false << false << 0 << qint64(-1);
}

void TestHostReads::pages()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(bool, hasStory);
    QFETCH(int, turns);
    QFETCH(qint64, nextBefore);
    try {
        const auto page = decode<HostAPI::TurnPageResponse>(json);
        QVERIFY(readable);
        QCOMPARE(page.story.has_value(), hasStory);
        QCOMPARE(page.turns.size(), turns);
        // value_or turns an unset cursor into -1 to match the table. A row expecting a real cursor
        // of -1 could not be told from an absent one.
        QCOMPARE(page.nextBefore.value_or(-1), nextBefore);
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// Writing leaves out an unset story and cursor but keeps an empty turns list and a zero or
// non-zero revision. List comparison is ordered, so these checks fix the order of the keys as well
// as their presence.
void TestHostReads::pageRoundTripAndKeys()
{
    HostAPI::TurnPageResponse page;
    page.revision = 4;
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(page)), (QStringList{QStringLiteral("turns"), QStringLiteral("revision")}));

    const auto full = decode<HostAPI::TurnPageResponse>("{\"story\":" + minimalStory + ",\"turns\":[" +
                                                        turnJson(3) + "],\"revision\":9,\"nextBefore\":3}");
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(full)),
             (QStringList{QStringLiteral("story"), QStringLiteral("turns"), QStringLiteral("revision"),
                          QStringLiteral("nextBefore")}));
    QCOMPARE(decode<HostAPI::TurnPageResponse>(JsonEncoder::quorlin().encode(full)), full);
    // Equality has to notice the optional parts too. Each copy starts again from full and loses a
    // single field, so a comparison that ignored nextBefore or story would be caught separately.
    auto other = full;
    other.nextBefore.reset();
    QVERIFY(!(other == full));
    other = full;
    other.story.reset();
    QVERIFY(!(other == full));
}

// The JSON key is storyId although the member is storyID. A misspelt key raises no error here: the
// id stays empty while revision is still read as 3, so a spelling slip shows up as an empty id.
// Contrast assistBodyNeedsItsExactKey(), where the same slip throws.
void TestHostReads::changeAnswerReadsOnlyItsOwnKey()
{
    const auto wrongKey = decode<HostAPI::StoryMutationResponse>(R"({"storyID":"s1","revision":3})");
    QVERIFY(wrongKey.storyID.isEmpty());
    QCOMPARE(wrongKey.revision, 3);
    const auto right = decode<HostAPI::StoryMutationResponse>(R"({"storyId":"s1","revision":3})");
    QCOMPARE(right.storyID, QStringLiteral("s1"));
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(right)),
             (QStringList{QStringLiteral("storyId"), QStringLiteral("revision")}));
}

// Every field of a hit is required, with no defaults: leaving out any one of the three, spelling
// turnId differently or sending a null excerpt makes it unreadable.
void TestHostReads::searchHits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("complete") << QByteArray(R"({"turnId":"t","sequence":2,"excerpt":"e"})") << true;
    QTest::newRow("no turnId") << QByteArray(R"({"sequence":2,"excerpt":"e"})") << false;
    QTest::newRow("spelt turnID") << QByteArray(R"({"turnID":"t","sequence":2,"excerpt":"e"})") << false;
    QTest::newRow("no sequence") << QByteArray(R"({"turnId":"t","excerpt":"e"})") << false;
    QTest::newRow("no excerpt") << QByteArray(R"({"turnId":"t","sequence":2})") << false;
    QTest::newRow("excerpt null") << QByteArray(R"({"turnId":"t","sequence":2,"excerpt":null})") << false;
}

void TestHostReads::searchHits()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    try {
        const auto hit = decode<HostAPI::StorySearchMatch>(json);
        QVERIFY(readable);
        QCOMPARE(hit.turnID, QStringLiteral("t"));
        QCOMPARE(hit.sequence, 2);
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// Fields left at their defaults are still written, unlike the optional parts of a page, so a bare
// summary yields all eight keys in this order and survives being read back.
void TestHostReads::summaryWritesAllEightKeys()
{
    HostAPI::StorySummary summary;
    // A default QDateTime is invalid, so both dates get a fixed moment, the epoch in UTC, before
    // the summary is written and decoded again.
    summary.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    summary.updatedAt = summary.createdAt;
    QCOMPARE(keysOf(JsonEncoder::quorlin().encode(summary)),
             (QStringList{"id", "title", "premise", "turnCount", "lastExcerpt", "hasImage", "createdAt",
                          "updatedAt"}));
    QCOMPARE(decode<HostAPI::StorySummary>(JsonEncoder::quorlin().encode(summary)), summary);
}

// An empty memory text is a valid answer, but a missing or null one is not, so "nothing
// remembered" can't be confused with an incomplete reply. Readable rows must use revision 3 and
// throughSequence 2, which memoryAnswers() compares as constants.
void TestHostReads::memoryAnswers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::newRow("empty memory") << QByteArray(R"({"memory":"","revision":3,"throughSequence":2})") << true;
    QTest::newRow("no throughSequence") << QByteArray(R"({"memory":"m","revision":3})") << false;
    QTest::newRow("no memory") << QByteArray(R"({"revision":3,"throughSequence":2})") << false;
    QTest::newRow("memory null") << QByteArray(R"({"memory":null,"revision":3,"throughSequence":2})") << false;
    QTest::newRow("revision text") << QByteArray(R"({"memory":"m","revision":"3","throughSequence":2})") << false;
}

void TestHostReads::memoryAnswers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    try {
        const auto memory = decode<HostAPI::StoryMemoryResponse>(json);
        QVERIFY(readable);
        QCOMPARE(memory.revision, 3);
        QCOMPARE(memory.throughSequence, 2);
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// Compares whole byte strings, so spacing, key order and the absence of extra keys all count, not
// only the values. The initialisers are positional: reordering the struct members would change
// what is sent.
void TestHostReads::requestsWriteExactlyTheirKeys()
{
    const QByteArray update =
        JsonEncoder::quorlin().encode(HostAPI::UpdateMemoryRequest{QStringLiteral("# Facts"), 12});
    QCOMPARE(update, QByteArray(R"({"memory":"# Facts","revision":12})"));
    const QByteArray assist =
        JsonEncoder::quorlin().encode(HostAPI::AssistRequest{QStringLiteral("s1"), QStringLiteral("Why?")});
    QCOMPARE(assist, QByteArray(R"({"storyId":"s1","message":"Why?"})"));
}

// Reading this request is strict about case: storyID in place of storyId throws instead of giving
// an empty id.
void TestHostReads::assistBodyNeedsItsExactKey()
{
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             decode<HostAPI::AssistRequest>(R"({"storyID":"s1","message":"m"})"));
    const auto read = decode<HostAPI::AssistRequest>(R"({"storyId":"s1","message":"m"})");
    QCOMPARE(read, (HostAPI::AssistRequest{QStringLiteral("s1"), QStringLiteral("m")}));
}

// The unset steps and repair are left out of the written record rather than sent as null, and a
// record with or without them must decode to an equal one. The last check makes sure equality
// looks at those two fields, the only ones in which full and bare differ.
void TestHostReads::helperRecordsRoundTrip()
{
    HostAPI::HelperRecord bare{4, QStringLiteral("q"), QStringLiteral("a"), std::nullopt, std::nullopt};
    const QByteArray written = JsonEncoder::quorlin().encode(bare);
    QCOMPARE(keysOf(written), (QStringList{"seq", "asked", "answered"}));
    QCOMPARE(decode<HostAPI::HelperRecord>(written), bare);

    HostAPI::HelperRecord full = bare;
    full.steps = QList<QString>{QStringLiteral("Read the story"), QStringLiteral("Fixed the notes")};
    full.repair = QStringLiteral("removed:2");
    QCOMPARE(decode<HostAPI::HelperRecord>(JsonEncoder::quorlin().encode(full)), full);
    QVERIFY(!(full == bare));
}

// The exchanges list itself must be present and not null, unlike the writers list in a health
// answer, where null means empty. Inside an exchange, null steps and repair are fine, but a
// missing answer or steps of the wrong type fails the whole thread.
void TestHostReads::helperThreads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("exchanges");
    QTest::newRow("empty list") << QByteArray(R"({"exchanges":[]})") << true << 0;
    QTest::newRow("null list") << QByteArray(R"({"exchanges":null})") << false << 0;
    QTest::newRow("no list") << QByteArray("{}") << false << 0;
    QTest::newRow("optionals null")
        << QByteArray(R"({"exchanges":[{"seq":1,"asked":"q","answered":"a","steps":null,"repair":null}]})")
        << true << 1;
    QTest::newRow("steps is text")
        << QByteArray(R"({"exchanges":[{"seq":1,"asked":"q","answered":"a","steps":"x"}]})") << false << 0;
    QTest::newRow("answered missing") << QByteArray(R"({"exchanges":[{"seq":1,"asked":"q"}]})") << false << 0;
    // The order under test is the order of arrival: seq 2 is sent before seq 1, and
    // helperThreads() expects it to stay first, so decoding must not sort by seq.
    QTest::newRow("in order")
        << QByteArray(R"({"exchanges":[{"seq":2,"asked":"b","answered":"B"},{"seq":1,"asked":"a","answered":"A","repair":"notes"}]})")
        << true << 2;
}

void TestHostReads::helperThreads()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(int, exchanges);
    try {
        const auto thread = decode<HostAPI::HelperThread>(json);
        QVERIFY(readable);
        QCOMPARE(thread.exchanges.size(), exchanges);
        if (exchanges == 2) {
            QCOMPARE(thread.exchanges.at(0).seq, 2);
            QCOMPARE(thread.exchanges.at(1).repair, QStringLiteral("notes"));
        }
        // The one readable row with a single exchange sends both optionals as null, which must
        // read as unset and not as an empty list or text.
        if (exchanges == 1) {
            QVERIFY(!thread.exchanges.first().steps);
            QVERIFY(!thread.exchanges.first().repair);
        }
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
}

// Supplies a main() that needs no GUI. The .moc include after it is required because a Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestHostReads)
#include "tst_hostreads.moc"
