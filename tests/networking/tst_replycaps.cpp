// How much of a reply the client takes in: a JSON answer, a download and a
// line of a stream each have a cap, counted in decoded bytes; a host that
// sends past it ends the request as unreadable, never as success.

#include "clienttesting.h"
#include "faults.h"
#include "helperevent.h"
#include "imagecontracts.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

namespace {

// The smallest type that can be decoded from an answer: one required text. The JSON bodies below
// start with {"name":" to fit it, so a body of any length can be made by stretching that one
// value.
struct Named {
    QString name;
    static constexpr auto wireFields() { return std::tuple{wire::required("name", &Named::name)}; }
};

// Typed as qint64 to match the caps, so a product such as 512 * kMiB is worked out in 64 bits.
constexpr qint64 kMiB = qint64(1) << 20;
constexpr int kWait = 120'000;

// One value for each way of taking in a reply. passageLine and streamErrorBody send the same
// request; only the host's scripted status and content type set them apart.
enum class Operation { jsonRead, picture, portrait, package, speech, passageLine, helperLine, streamErrorBody };

// A piece of filler to flood with, 64 KiB.
std::string filler()
{
    // Has no quote and no line break, so a JSON string or a stream line that it lands in never
    // closes, however many pieces follow.
    return std::string(64 * 1024, 'x');
}

// Runs `operation` against `host` with these caps; the error it ended with
// (none when it succeeded). A flood of 64 MiB takes a while under the
// sanitizers on a busy machine: this waits up to two minutes.
std::optional<StoryClientError> run(Operation operation, testsupport::RunningHost& host, StoryClient::Timing timing)
{
    // Built anew for each run because the caps come in through the constructor.
    const StoryClient client(clienttesting::endpointOf(host), QString::fromLatin1(kTestAccessKey), timing);
    switch (operation) {
    case Operation::jsonRead:
        return clienttesting::failure(client.send<Named>(client.get({"library"})), kWait);
    case Operation::picture:
        return clienttesting::failure(client.imageData("s1", "i1"), kWait);
    case Operation::portrait: {
        Domain::CharacterPortrait portrait;
        portrait.characterID = QStringLiteral("c1");
        portrait.version = QStringLiteral("1");
        return clienttesting::failure(client.portraitData("s1", portrait), kWait);
    }
    case Operation::package:
        return clienttesting::failure(client.storyTransfer("s1"), kWait);
    case Operation::speech:
        return clienttesting::failure(client.speak("Hello there.", "v1"), kWait);
    case Operation::passageLine:
    case Operation::streamErrorBody: {
        HostAPI::TurnRequest move;
        move.mode = Domain::ActionMode::act;
        move.text = QStringLiteral("go");
        // The lambda captures nothing and takes its arguments by value, so the client and the move
        // live in the coroutine's own frame for as long as it is suspended.
        auto read = [](StoryClient client, HostAPI::TurnRequest move) -> QCoro::Task<int> {
            auto stream = co_await client.streamTurn("s1", move);
            int frames = 0;
            // The stream has to be read to its end: an error that comes up midway is thrown out of
            // one of these awaits and ends the task. Stopping at the first item would miss a cap
            // passed later on.
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                // One item of the stream can hold several frames, so each is drained before the
                // next is awaited.
                while ((*it).next())
                    ++frames;
            }
            co_return frames;
        };
        return clienttesting::failure(read(client, move), kWait);
    }
    case Operation::helperLine: {
        auto read = [](StoryClient client) -> QCoro::Task<int> {
            auto stream = co_await client.streamAssist("s1", "Who is Ada?");
            int events = 0;
            // Here an item is a batch of events with a size, so the count is added up instead of
            // being drained one by one.
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
                events += int((*it).size());
            co_return events;
        };
        return clienttesting::failure(read(client), kWait);
    }
    }
    // Reached only for a value outside the enum, since each case above returns. A new operation
    // needs its own case, or its run would look like a success.
    return std::nullopt;
}

} // namespace

// Lets Operation be the type of a table column. The macro has to stand at global scope, so it
// comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Operation)

class TestReplyCaps : public QObject {
    Q_OBJECT
private slots:
    void theCapsAreThoseOfTheHostsReplies();
    void aFloodEndsAsUnreadable_data();
    void aFloodEndsAsUnreadable();
    void aReplyOfExactlyTheCapIsRead();
    void aStreamIsHeldToItsTotalCap_data();
    void aStreamIsHeldToItsTotalCap();
    void theCapCountsDecodedBytes();
};

void TestReplyCaps::theCapsAreThoseOfTheHostsReplies()
{
    // A Timing as constructed, with nothing overridden. Other tests here shrink the caps to keep
    // floods short, so the real figures are pinned in this one; 64 * kMiB, for example, is
    // 67,108,864 bytes.
    const StoryClient::Timing timing;
    QCOMPARE(timing.jsonReplyCap, 64 * kMiB);
    QCOMPARE(timing.downloadCap, 512 * kMiB);
    QCOMPARE(timing.streamLineCap, 8 * kMiB);
    QCOMPARE(timing.streamCap, 64 * kMiB);
}

void TestReplyCaps::aFloodEndsAsUnreadable_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("head");  // sent once before the flood
    QTest::addColumn<qint64>("cap");    // 0: the real caps

    // The head opens a JSON string that the filler never closes. The answer therefore never
    // becomes complete, and only the cap can end it.
    QTest::newRow("JSON answer at its own cap (64 MiB)")
        << Operation::jsonRead << "GET" << "/v1/library" << "application/json" << 200 << R"({"name":")" << qint64(0);
    // A complete frame comes first, then a second line that is opened and never finished. This
    // shows that the limit on a line still holds once a good frame has been read.
    QTest::newRow("passage line at its own cap (8 MiB)")
        << Operation::passageLine << "POST" << "/v1/stories/:id/turns" << "application/x-ndjson" << 200
        << "{\"type\":\"delta\",\"delta\":\"One \"}\n{\"type\":\"delta\",\"delta\":\"" << qint64(0);
    // With a cap of 4 MiB and pieces of 64 KiB, the limit is passed after about 64 pieces, which
    // keeps this row and the similar ones quick.
    QTest::newRow("picture") << Operation::picture << "GET" << "/v1/stories/:id/images/:image" << "image/png" << 200
                             << "\x89PNG" << 4 * kMiB;
    QTest::newRow("portrait") << Operation::portrait << "GET" << "/v1/stories/:id/portraits/:character" << "image/png"
                              << 200 << "\x89PNG" << 4 * kMiB;
    QTest::newRow("package") << Operation::package << "GET" << "/v1/stories/:id/transfer" << "application/zip" << 200
                             << "PK" << 4 * kMiB;
    QTest::newRow("speech") << Operation::speech << "POST" << "/v1/tts" << "audio/mpeg" << 200 << "ID3" << 4 * kMiB;
    QTest::newRow("helper line") << Operation::helperLine << "POST" << "/v1/assist" << "application/x-ndjson" << 200
                                 << "{\"kind\":\"" << kMiB;
    // The status alone would make this a host error. Because the body passes the cap, the expected
    // kind is unreadable all the same.
    QTest::newRow("a stream's error body") << Operation::streamErrorBody << "POST" << "/v1/stories/:id/turns"
                                           << "application/json" << 500 << R"({"message":")" << kMiB;
}

void TestReplyCaps::aFloodEndsAsUnreadable()
{
    QFETCH(Operation, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, contentType);
    QFETCH(int, status);
    QFETCH(QString, head);
    QFETCH(qint64, cap);
    testsupport::RunningHost host;
    VirtualClock clock;
    StoryClient::Timing timing = clienttesting::virtualTiming(clock);
    // Zero leaves the caps as they are. Otherwise the three are set alike, so a row need not say
    // which one governs its operation; streamCap is not touched.
    if (cap > 0)
        timing.jsonReplyCap = timing.downloadCap = timing.streamLineCap = cap;
    host->script(method.toStdString(), path.toStdString(),
                 faults::endless(head.toLatin1().toStdString(), filler(), contentType.toStdString(), status));
    const auto error = run(operation, host, timing);
    QVERIFY2(error, "the flood was taken in as a success, or never ended");
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
    QCOMPARE(error->errorDescription(), QString("Quillmere sent something this version can't read."));
    // Not a failure worth a second try.
    QCOMPARE(host->count(method.toStdString(), path.toStdString()), 1);
    // Nothing may be left waiting on the virtual clock, such as a second attempt that has been put
    // off.
    QCOMPARE(clock.pending(), 0);
}

void TestReplyCaps::aReplyOfExactlyTheCapIsRead()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    StoryClient::Timing timing = clienttesting::virtualTiming(clock);
    // 9 bytes before the name, 1000 in it and 2 after it make 1011, which becomes the cap.
    const std::string body = R"({"name":")" + std::string(1000, 'n') + R"("})";
    timing.jsonReplyCap = qint64(body.size());
    host->script("GET", "/v1/library", faults::rawBody(200, body));
    // Answers scripted for the same route are used in turn. The added space brings this one to
    // 1012 bytes but leaves it valid JSON, so only the cap can be the reason for refusing it.
    host->script("GET", "/v1/library", faults::rawBody(200, body + " "));
    const StoryClient client(clienttesting::endpointOf(host), QString::fromLatin1(kTestAccessKey), timing);
    Pending<Named> exact(client.send<Named>(client.get({"library"})));
    QVERIFY(exact.waitUntilDone());
    QCOMPARE(exact.result().name.size(), 1000);
    const auto over = clienttesting::failure(client.send<Named>(client.get({"library"})));
    QVERIFY(over);
    QCOMPARE(over->kind(), StoryClientError::Kind::unreadable);
}

void TestReplyCaps::aStreamIsHeldToItsTotalCap_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line"); // one valid line, repeated
    QTest::addColumn<int>("lines");    // how many; 0: without end
    QTest::addColumn<int>("overCap");  // the body's size less the cap
    QTest::addColumn<bool>("refused");
    // 32 bytes, or 33 with its line break, so 20,000 lines make 660,000 bytes. The helper's event
    // is one byte shorter and comes to 640,000.
    const QString frame = R"({"type":"delta","delta":"word "})";
    const QString event = R"({"kind":"delta","text":"word "})";
    QTest::newRow("passage: valid frames without end")
        << Operation::passageLine << "/v1/stories/:id/turns" << frame << 0 << 0 << true;
    QTest::newRow("helper: valid events without end")
        << Operation::helperLine << "/v1/assist" << event << 0 << 0 << true;
    // The cap is 659,999 here, so the one byte too many is the line break that ends the last
    // frame.
    QTest::newRow("passage: one byte over")
        << Operation::passageLine << "/v1/stories/:id/turns" << frame << 20'000 << 1 << true;
    // The same body under a cap of 660,000 must be read to the end: the cap itself is still
    // allowed.
    QTest::newRow("passage: exactly the cap")
        << Operation::passageLine << "/v1/stories/:id/turns" << frame << 20'000 << 0 << false;
    QTest::newRow("helper: exactly the cap")
        << Operation::helperLine << "/v1/assist" << event << 20'000 << 0 << false;
}

void TestReplyCaps::aStreamIsHeldToItsTotalCap()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(QString, line);
    QFETCH(int, lines);
    QFETCH(int, overCap);
    QFETCH(bool, refused);
    testsupport::RunningHost host;
    VirtualClock clock;
    StoryClient::Timing timing = clienttesting::virtualTiming(clock);
    const std::string one = line.toStdString() + "\n";
    if (lines == 0) {
        // Set to 1 MiB so that the endless case ends soon. The single lines are tiny and the line
        // cap is left alone, so the total is the limit being met.
        timing.streamCap = kMiB;
        std::string piece;
        // Built from whole lines, so repeating the piece never splits or joins two of them. For
        // the 33-byte frame it stops at 1986 lines, or 65,538 bytes.
        while (piece.size() < 64 * 1024)
            piece += one;
        host->script("POST", path.toStdString(),
                     faults::endless("", piece, "application/x-ndjson"));
    } else {
        std::string body;
        for (int i = 0; i < lines; ++i)
            body += one;
        // Worked out from the finished body, so the rows stay exact if the sample line changes. An
        // overCap of 1 puts the cap one byte below the size.
        timing.streamCap = qint64(body.size()) - overCap;
        host->script("POST", path.toStdString(), faults::chunks({body}));
    }
    const auto error = run(operation, host, timing);
    QCOMPARE(error.has_value(), refused);
    if (refused) {
        QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
        QCOMPARE(error->errorDescription(),
                 QString("Quillmere sent something this version can't read."));
    }
    // Holds for both outcomes: a stream that ran over its cap is not requested again.
    QCOMPARE(host->count("POST", path.toStdString()), 1);
}

void TestReplyCaps::theCapCountsDecodedBytes()
{
    // 4 MiB of JSON that travels as a few kilobytes of gzip.
    testsupport::RunningHost host;
    VirtualClock clock;
    StoryClient::Timing timing = clienttesting::virtualTiming(clock);
    // The packed body is far below this cap and the unpacked one is four times above it. A count
    // of the bytes on the wire would let the answer through as a success.
    timing.jsonReplyCap = kMiB;
    host->script("GET", "/v1/library",
                 faults::gzipped(faults::rawBody(200, R"({"name":")" + std::string(4 * kMiB, 'z') + R"("})")));
    const StoryClient client(clienttesting::endpointOf(host), QString::fromLatin1(kTestAccessKey), timing);
    const auto error = clienttesting::failure(client.send<Named>(client.get({"library"})));
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
}

QTEST_GUILESS_MAIN(TestReplyCaps)
#include "tst_replycaps.moc"
