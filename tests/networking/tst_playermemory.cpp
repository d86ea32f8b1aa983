// The player-memory record and its three requests against the stand-in host:
// the strict reading of an answer, the five keys always written, equality,
// methods, path, headers and bodies, and which request is tried again.

#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"
#include "playermemoryrecord.h"
#include "wirecodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace storyhost;
using testsupport::Pending;
using HostAPI::PlayerMemoryRecord;

namespace {

// Holds the five keys and no others. The tests below build their variants by editing this text, so
// it must keep exactly one closing brace and must not contain "@@".
const QByteArray kWhole =
    R"({"enabled":true,"preferences":"Slow burns","about":"","learned":"Likes maps","revision":4})";

// Lets wire::DecodeError through as it is; StoryClient::decodeReply, used further down, reports
// the same bad text as a StoryClientError instead.
PlayerMemoryRecord decodeRecord(const QByteArray& json)
{
    return JsonDecoder::quorlin().decode<PlayerMemoryRecord>(json);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it fills the table of rows for the slot it is named after.
class TestPlayerMemory : public QObject {
    Q_OBJECT
private slots:
    void readsAWholeRecord();
    void anyMissingNullOrWrongKeyFailsTheAnswer_data();
    void anyMissingNullOrWrongKeyFailsTheAnswer();
    void writesAllFiveKeys();
    void equality_data();
    void equality();
    void readReplaceAndClear();
    void noAuthorizationWithoutAKey();
    void clearingSendsTheSameBodyAsAReplace();
    void onlyTheReadIsTriedAgain();
    void refusalsAndUnreadableAnswers();
};

void TestPlayerMemory::readsAWholeRecord()
{
    const PlayerMemoryRecord record = decodeRecord(kWhole);
    QVERIFY(record.enabled);
    QCOMPARE(record.preferences, QStringLiteral("Slow burns"));
    QCOMPARE(record.learned, QStringLiteral("Likes maps"));
    QCOMPARE(record.revision, 4);
    // Keys beyond the five are ignored.
    QByteArray extra = kWhole;
    // The replacement hits every closing brace, which works because kWhole has one. The text then
    // ends in "revision":4,"mood":"calm"} and is still one valid object.
    extra.replace("}", R"(,"mood":"calm"})");
    QVERIFY(decodeRecord(extra) == record);
}

void TestPlayerMemory::anyMissingNullOrWrongKeyFailsTheAnswer_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change"); // "missing", "null" or a JSON value of another type
    // Two rows for each of five keys make ten; the seven rows after the loop give keys a value of
    // the wrong type.
    for (const char* key : {"enabled", "preferences", "about", "learned", "revision"}) {
        QTest::addRow("%s missing", key) << key << "missing";
        QTest::addRow("%s null", key) << key << "null";
    }
    // The last column is raw JSON text, not a value: 1 stands for a bare number, while a string
    // has to bring its own quotes, as in "true" with the quotes escaped.
    QTest::newRow("enabled a number") << "enabled" << "1";
    QTest::newRow("enabled a string") << "enabled" << "\"true\"";
    QTest::newRow("preferences a number") << "preferences" << "3";
    QTest::newRow("about a list") << "about" << "[]";
    QTest::newRow("learned a boolean") << "learned" << "false";
    QTest::newRow("revision a string") << "revision" << "\"4\"";
    // 4.5 is a valid JSON number, so this row checks that a fraction is refused rather than cut
    // down to 4.
    QTest::newRow("revision a fraction") << "revision" << "4.5";
}

void TestPlayerMemory::anyMissingNullOrWrongKeyFailsTheAnswer()
{
    QFETCH(QString, key);
    QFETCH(QString, change);
    QJsonObject object = QJsonDocument::fromJson(kWhole).object();
    QByteArray json;
    if (change == QStringLiteral("missing")) {
        object.remove(key);
        json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else {
        // A marker string goes in first and is then swapped, quotes included, for the raw text of
        // the row. For "4.5" the member goes from "revision":"@@" to "revision":4.5, so any JSON
        // type can be put in without building a QJsonValue for it.
        object.insert(key, QStringLiteral("@@"));
        json = QJsonDocument(object).toJson(QJsonDocument::Compact);
        json.replace("\"@@\"", change.toUtf8());
    }
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, decodeRecord(json));
    // Hands the caught error out of the lambda so that its kind can be compared. The interrupted()
    // at the end gives the lambda something to return when decoding throws nothing; an exception
    // of another type would leave the lambda and fail the test.
    const StoryClientError error = [&] {
        try {
            StoryClient::decodeReply<PlayerMemoryRecord>(json);
        } catch (const StoryClientError& e) {
            return e;
        }
        return StoryClientError::interrupted();
    }();
    QCOMPARE(error.kind(), StoryClientError::Kind::unreadable);
}

void TestPlayerMemory::writesAllFiveKeys()
{
    const QByteArray written = JsonEncoder::quorlin().encode(PlayerMemoryRecord{});
    // Compares the bytes, so the order of the keys and the lack of spaces between them are held as
    // well. Empty texts, false and 0 are written out, not left off, which the strict reader above
    // depends on.
    QCOMPARE(written, QByteArray(R"({"enabled":false,"preferences":"","about":"","learned":"","revision":0})"));
    PlayerMemoryRecord record;
    record.preferences = QStringLiteral("  spaced \n");
    // In the raw string \n is a backslash and an n, the JSON escape for the real line break set in
    // the record. The spaces at the front and before the break must survive, so encoding may not
    // trim.
    QVERIFY(JsonEncoder::quorlin().encode(record).contains(R"("preferences":"  spaced \n")"));
}

void TestPlayerMemory::equality_data()
{
    QTest::addColumn<PlayerMemoryRecord>("a");
    QTest::addColumn<PlayerMemoryRecord>("b");
    QTest::addColumn<bool>("equal");
    PlayerMemoryRecord base;
    // This text uses the single character U+00E9 and has 4 UTF-16 units; the next one spells the
    // same word as e plus the combining accent U+0301 and has 5. The two records must count as
    // equal, so comparing the units one by one would not do.
    base.preferences = QStringLiteral("caf\u00E9");
    PlayerMemoryRecord decomposed = base;
    decomposed.preferences = QStringLiteral("cafe\u0301");
    PlayerMemoryRecord revised = base;
    revised.revision = 1;
    PlayerMemoryRecord switched = base;
    switched.enabled = true;
    PlayerMemoryRecord cased = base;
    cased.preferences = QStringLiteral("CAF\u00C9");
    PlayerMemoryRecord spaced = base;
    // The rows from here on mark the limit of that leniency: only canonically equal spellings
    // match, while case, a trailing space, the switch and the revision each make records differ.
    spaced.preferences += QLatin1Char(' ');
    QTest::newRow("canonical forms") << base << decomposed << true;
    QTest::newRow("revision") << base << revised << false;
    QTest::newRow("switch") << base << switched << false;
    QTest::newRow("case") << base << cased << false;
    QTest::newRow("trailing space") << base << spaced << false;
}

void TestPlayerMemory::equality()
{
    QFETCH(PlayerMemoryRecord, a);
    QFETCH(PlayerMemoryRecord, b);
    QFETCH(bool, equal);
    // Compares the outcome of == with the expected flag, because a plain QCOMPARE of the records
    // could not express the rows that must differ.
    QCOMPARE(a == b, equal);
}

// The three steps depend on their order. Each write carries the revision of the answer before it:
// the read gives 1, the replace sends 1 and gets 2, the clear sends 2 and gets 3.
void TestPlayerMemory::readReplaceAndClear()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<PlayerMemoryRecord> read(client.playerMemory());
    QVERIFY(read.waitUntilDone());
    // The fields not named here take their defaults, so a fresh host must answer with memory
    // switched off, three empty texts and revision 1.
    QCOMPARE(read.result(), PlayerMemoryRecord{.revision = 1});

    PlayerMemoryRecord wanted{.enabled = true, .preferences = QStringLiteral(" Quiet endings\n"),
                              .about = {}, .learned = QStringLiteral("x"), .revision = 1};
    // The second argument picks the method: false sends a PUT, true a DELETE.
    Pending<PlayerMemoryRecord> replaced(client.savePlayerMemory(wanted, false));
    QVERIFY(replaced.waitUntilDone());
    // Changed only after the request has finished. The request carried revision 1, and the answer
    // must match the wanted record in all but the revision, now 2.
    wanted.revision = 2;
    QCOMPARE(replaced.result(), wanted);

    Pending<PlayerMemoryRecord> cleared(client.savePlayerMemory(replaced.result(), true));
    QVERIFY(cleared.waitUntilDone());
    // Clearing empties the texts and turns the switch off, yet the revision goes on to 3 instead
    // of starting over.
    QCOMPARE(cleared.result(), PlayerMemoryRecord{.revision = 3});

    const auto sent = host->requests();
    // A failed QCOMPARE returns from the test, so the indexing below never goes past the three
    // requests.
    QCOMPARE(int(sent.size()), 3);
    const std::string methods[] = {"GET", "PUT", "DELETE"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent[size_t(i)].method, methods[i]);
        QCOMPARE(sent[size_t(i)].path, std::string("/v1/player-memory"));
        QCOMPARE(sent[size_t(i)].header("Accept"), std::string("application/json"));
        QCOMPARE(sent[size_t(i)].header("Authorization"), "Bearer " + std::string(kTestAccessKey));
    }
    QVERIFY(sent[0].body.empty());
    QCOMPARE(sent[1].header("Content-Type"), std::string("application/json"));
    // The body carries revision 1, the one the change was based on, and not the 2 that the host
    // answered with. The leading space and the line break are sent untouched.
    QCOMPARE(sent[1].body,
             std::string(R"({"enabled":true,"preferences":" Quiet endings\n","about":"","learned":"x","revision":1})"));
}

void TestPlayerMemory::noAuthorizationWithoutAKey()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // An empty key stands for no key held.
    const auto client = clienttesting::clientFor(host, clock, QString());
    for (int which = 0; which < 3; ++which) {
        // Round 0 reads, round 1 replaces and round 2 clears. Each must end in an error, and the
        // loop after this one looks at what the host received.
        if (which == 0)
            QVERIFY(clienttesting::failure(client.playerMemory()));
        else
            QVERIFY(clienttesting::failure(client.savePlayerMemory({}, which == 2)));
    }
    for (const auto& sent : host->requests())
        QVERIFY(!sent.hasHeader("Authorization"));
}

void TestPlayerMemory::clearingSendsTheSameBodyAsAReplace()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    // A fresh host stands at revision 1, so 9 does not match and both writes are refused. Neither
    // refusal changes the host, so the second request meets the same state as the first.
    const PlayerMemoryRecord record{.enabled = true, .preferences = QString(7000, QLatin1Char('p')),
                                    .about = QStringLiteral("a"), .learned = QStringLiteral("l"), .revision = 9};
    // Refused for the stale revision; the bodies are what matters.
    QVERIFY(clienttesting::failure(client.savePlayerMemory(record, false)));
    QVERIFY(clienttesting::failure(client.savePlayerMemory(record, true)));
    const auto sent = host->requests();
    QCOMPARE(sent[1].method, std::string("DELETE"));
    // A clear sends the record in full, long text included, and not just its revision.
    QCOMPARE(sent[1].body, sent[0].body);
    QCOMPARE(sent[1].header("Content-Type"), std::string("application/json"));
}

void TestPlayerMemory::onlyTheReadIsTriedAgain()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    Response dropped;
    dropped.dropConnection = true;
    // The drop is scripted for one request only, so a second GET gets the host's ordinary answer.
    host->script("GET", "/v1/player-memory", dropped, 1);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<PlayerMemoryRecord> read(client.playerMemory());
    QDeadlineTimer deadline(10'000);
    // Runs the real event loop until the first GET has reached the host and one wait is registered
    // on the virtual clock. Advancing the clock sooner would let time pass before the wait for the
    // second attempt had begun. The deadline of ten seconds keeps a broken client from hanging the
    // test.
    while (!(host->count("GET", "/v1/player-memory") == 1 && clock.pending() == 1) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.advance(600);
    QVERIFY(read.waitUntilDone());
    QCOMPARE(host->count("GET", "/v1/player-memory"), 2);

    // A lost connection does not tell whether the host applied the write, so PUT and DELETE report
    // unreachable after one attempt and leave the decision to the caller.
    for (const char* method : {"PUT", "DELETE"}) {
        host->script(method, "/v1/player-memory", dropped, 1);
        const auto error = clienttesting::failure(client.savePlayerMemory({.revision = 1}, std::string(method) == "DELETE"));
        QVERIFY(error);
        QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
        QCOMPARE(host->count(method, "/v1/player-memory"), 1);
    }
}

void TestPlayerMemory::refusalsAndUnreadableAnswers()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    // Revision 5 against a fresh host at 1 is a conflict, reported with the host's own status.
    const auto stale = clienttesting::failure(client.savePlayerMemory({.revision = 5}, false));
    QVERIFY(stale);
    QCOMPARE(stale->status(), 409);
    // The answer has status 200 but no "learned" key. It must fail as unreadable and not be filled
    // in with an empty text.
    host->script("GET", "/v1/player-memory",
                 faults::rawBody(200, R"({"enabled":false,"preferences":"","about":"","revision":1})"), 1);
    const auto missing = clienttesting::failure(client.playerMemory());
    QVERIFY(missing);
    QCOMPARE(missing->kind(), StoryClientError::Kind::unreadable);
    // The virtual clock is never advanced here, so the error has to reach the caller without a
    // timed wait first.
    host->script("GET", "/v1/player-memory", Response::error(500, "boom", "Broken."), 1);
    const auto broken = clienttesting::failure(client.playerMemory());
    QVERIFY(broken);
    QCOMPARE(broken->status(), 500);
}

QTEST_GUILESS_MAIN(TestPlayerMemory)
#include "tst_playermemory.moc"
