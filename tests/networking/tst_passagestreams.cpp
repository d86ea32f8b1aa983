/*
 * Runs a StoryClient against a RunningHost and checks what a reader of its passage streams gets:
 * which frames, in which order, and how the stream ends. Most tests seed or script the host first,
 * build a client on a VirtualClock, wrap the client's coroutine in a Pending, wait for it and
 * compare the result. The collecting helpers turn a StoryClientError thrown while reading into a
 * value, so the frames read before it can be checked as well. Idle waits are tested by advancing
 * the clock, not by sleeping.
 */
#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"
#include "leftonpurpose.h"

#include <QTest>

using namespace storyhost;
using clienttesting::seed;
using testsupport::Pending;
using Frames = QList<HostAPI::StreamEvent>;

namespace {

// What a consumer saw of a stream: the frames, then how it ended.
struct Collected {
    Frames frames;
    std::optional<StoryClientError> error;
    // Set when something other than a StoryClientError was thrown, so that a test can tell this
    // from a quiet end.
    bool otherError = false;
};

// What a reader of a long stream keeps: the frames' count, their deltas
// joined, the last frame's revision and how the stream ended.
struct Tallied {
    int frames = 0;
    QString prose;
    std::optional<qint64> revision;
    std::optional<StoryClientError> error;
    // The most frames one step of the stream handed over.
    int largestBatch = 0;
};

// Keeps totals instead of the frames, which suits a flood of 200,000 of them. The opening is
// awaited inside the try, so a StoryClientError from opening the stream lands in the same field as
// one thrown between batches. Other exceptions pass through to the caller.
QCoro::Task<Tallied> tally(QCoro::Task<StoryClient::FrameStream> opening)
{
    Tallied seen;
    try {
        auto stream = co_await std::move(opening);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            int batch = 0;
            // One step of the iterator gives a batch, and next() is called until it returns
            // nothing; only then is the stream asked for more. The count restarts at each step, so
            // batches of 3 and then 5 frames leave largestBatch at 5.
            while (std::optional<HostAPI::StreamEvent> frame = (*it).next()) {
                seen.largestBatch = std::max(seen.largestBatch, ++batch);
                ++seen.frames;
                seen.prose += frame->delta;
                // Overwritten by every frame, also by one without a revision, so the final value
                // belongs to the last frame alone.
                seen.revision = frame->revision;
            }
        }
    } catch (const StoryClientError& e) {
        seen.error = e;
    }
    co_return seen;
}

// Reads a stream to its end, or stops by dropping it once it has handed over
// at least `stopAfter` frames.
QCoro::Task<Collected> collect(StoryClient::FrameStream stream, int stopAfter = -1)
{
    Collected seen;
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            while (std::optional<HostAPI::StreamEvent> frame = (*it).next())
                seen.frames.append(std::move(*frame));
            // Checked only between batches, so the result can hold more than stopAfter frames.
            // Returning here gives up the stream, which this coroutine owns as a by-value
            // parameter; that is the drop the host should notice. With the default of -1 the check
            // never succeeds and the stream is read to its end.
            if (stopAfter >= 0 && seen.frames.size() >= stopAfter)
                co_return seen;
            co_await ++it;
        }
    } catch (const StoryClientError& e) {
        seen.error = e;
    } catch (...) {
        seen.otherError = true;
    }
    co_return seen;
}

// The opening is awaited outside the try in collect. A failure to open is therefore thrown out of
// this coroutine, while a failure after opening ends up in Collected::error.
QCoro::Task<Collected> openAndCollect(QCoro::Task<StoryClient::FrameStream> opening, int stopAfter = -1)
{
    auto stream = co_await std::move(opening);
    co_return co_await collect(std::move(stream), stopAfter);
}

// Reads the first batch of a stream it does not own, then waits for the next.
QCoro::Task<bool> awaitSecondFrame(StoryClient::FrameStream& stream)
{
    // The stream is only borrowed, so its owner can destroy it while this coroutine is suspended
    // at the ++it below. After that the coroutine must not be resumed, as it would call end() on a
    // destroyed object.
    auto it = co_await stream.begin();
    if (it == stream.end())
        co_return false;
    co_await ++it;
    co_return it != stream.end();
}

QStringList types(const Frames& frames)
{
    QStringList list;
    for (const auto& f : frames)
        list.append(f.type);
    return list;
}

// The dumped JSON stays on one line, so the added end is its only line break and one call makes
// one frame.
std::string frameLine(const Json& frame, const std::string& end = "\n")
{
    return frame.dump() + end;
}

// Builds a minimal act request. It has nothing to do with std::move, which these tests always
// write with its namespace.
HostAPI::TurnRequest move(const QString& text)
{
    HostAPI::TurnRequest r;
    r.mode = Domain::ActionMode::act;
    r.text = text;
    return r;
}

} // namespace

// The tests keep no members: each slot builds its host, clock and client as locals, so none
// depends on what another left behind. The order of those locals matters. They are destroyed in
// reverse, so the Pending goes before the client it reads from, and the client before its clock
// and host.
class TestPassageStreams : public QObject {
    Q_OBJECT
private slots:
    void seededStoriesReadAsStories();
    void aTurnStreamsItsFramesInOrder();
    void aRetryStreamsANewVersion();
    void framesArriveWholeUnderAnyChunking_data();
    void framesArriveWholeUnderAnyChunking();
    void anEmptyBodyEndsWithoutFrames();
    void aBurstIsReadWhole_data();
    void aBurstIsReadWhole();
    void anUndecodableLineEndsTheStream_data();
    void anUndecodableLineEndsTheStream();
    void framesOfUnknownKindsAreDelivered();
    void linesOfMegabytesAreReadInTheirPlace();
    void linesAfterDoneAreDelivered();
    void aDropMidPassageIsInterrupted();
    void aStreamThatGoesQuietIsInterrupted();
    void aRefusedTurnCarriesTheHostsCode();
    void errorBodiesOverSeveralLinesAreJoined();
    void aTurnThatFailsAfterLeavingIsNotSentAgain();
    void anUnreachableHostFailsTheTurnItself();
    void liveQueries_data();
    void liveQueries();
    void liveAnswers_data();
    void liveAnswers();
    void joiningAPassageUnderWay();
    void cancellingStopsTheStreamQuietly();
    void droppingTheStreamEndsItForTheHost();
    void destroyingAStreamWhileItsReaderWaitsIsSafe();
};

void TestPassageStreams::seededStoriesReadAsStories()
{
    testsupport::RunningHost host;
    Json story;
    {
        // The lock covers seeding and building the answer, and is released at the end of this
        // block, before the decoding starts.
        auto guard = host->lock();
        story = storyForAnswer(seedStory(host->state(), "s1", 30));
    }
    const auto decoded = JsonDecoder::quorlin().decode<Domain::Story>(QByteArray::fromStdString(story.dump()));
    QCOMPARE(decoded.id, QString("s1"));
    // Seeding 30 passages gives revision 31, one above the last sequence number.
    QCOMPARE(decoded.revision, qint64(31));
    // The answer holds 24 of the 30 turns. The last of them has sequence 30, so the newest passage
    // is included and comes at the end.
    QCOMPARE(decoded.turns.size(), 24);
    QCOMPARE(decoded.turns.last().sequence, qint64(30));
    QCOMPARE(decoded.turns.last().selectedVariant()->quillmere, QString("Passage 30: the road bends."));
}

void TestPassageStreams::aTurnStreamsItsFramesInOrder()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 2);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::TurnRequest request = move("open the door");
    request.director = Domain::DirectorIntent::stay;
    request.rollID = "roll_7";
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", request)));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QVERIFY(!seen.error && !seen.otherError);
    const QStringList kinds = types(seen.frames);
    QCOMPARE(kinds.first(), QString("phase"));
    // Only the first frame and the last four are fixed. The number of delta frames between them is
    // left open, because the joined prose is compared instead. The turn frame is second from the
    // end, which is why it is looked up at size() - 2.
    QCOMPARE(kinds.mid(kinds.size() - 4), (QStringList{"phase", "usage", "turn", "done"}));
    QString prose;
    for (const auto& f : seen.frames)
        prose += f.delta;
    QCOMPARE(prose, QString("You act: open the door. The lantern answers with a steadier light."));
    const auto& turn = seen.frames.at(seen.frames.size() - 2).turn;
    QVERIFY(turn);
    // Two passages were seeded, so the new one has sequence 3, and the done frame carries revision
    // 4, again one above it.
    QCOMPARE(turn->sequence, qint64(3));
    QCOMPARE(turn->selectedVariant()->quillmere, prose);
    QCOMPARE(turn->action.director, std::optional(Domain::DirectorIntent::stay));
    QCOMPARE(seen.frames.last().revision, std::optional<qint64>(4));

    const auto sent = host->requests("POST", "/v1/stories/:id/turns");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].query, std::string("view=paged"));
    // The body is compared as text, so the order of the keys counts, and a field that was not set
    // on the request would fail the test if it were sent, even as null.
    QCOMPARE(sent[0].body, std::string(R"({"mode":"act","text":"open the door","director":"stay","rollId":"roll_7"})"));
    QCOMPARE(sent[0].header("Content-Type"), std::string("application/json"));
    QCOMPARE(sent[0].header("Authorization"), std::string("Bearer ") + kTestAccessKey);
}

void TestPassageStreams::aRetryStreamsANewVersion()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 1);
    const auto client = clienttesting::clientFor(host, clock);
    HostAPI::RetryRequest request;
    request.text = "gentler";
    Pending<Collected> run(openAndCollect(client.streamRetry("s1", request)));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QVERIFY(!seen.error);
    const auto& turn = seen.frames.at(seen.frames.size() - 2).turn;
    // A retry adds a version to the existing turn: the seeded passage and the new one make two
    // variants, and the new one is selected.
    QCOMPARE(turn->variants.size(), 2);
    QCOMPARE(turn->selectedVariant()->quillmere, QString("Again: gentler."));
    QCOMPARE(host->requests("POST", "/v1/stories/:id/retry").at(0).body, std::string(R"({"text":"gentler"})"));
}

void TestPassageStreams::framesArriveWholeUnderAnyChunking_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("pieceSize");
    // The accented letters take two bytes each and the dash three, so pieces of one or two bytes
    // are bound to cut inside a character. The blank line in the middle must give no frame.
    const QByteArray lf = "{\"type\":\"phase\",\"phase\":\"writing\"}\n"
                          "{\"type\":\"delta\",\"delta\":\"Caf\xc3\xa9 \xe2\x80\x94 \"}\n"
                          "\n"
                          "{\"type\":\"delta\",\"delta\":\"na\xc3\xafve\"}\n"
                          "{\"type\":\"done\",\"revision\":5}\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    // Here the last line has no end, so its done frame can only be recognised once the body is
    // over. The runs of line ends between the frames must again give no frames.
    QByteArray mixed = "{\"type\":\"phase\",\"phase\":\"writing\"}\r\n"
                       "{\"type\":\"delta\",\"delta\":\"Caf\xc3\xa9 \xe2\x80\x94 \"}\r"
                       "\r\n"
                       "{\"type\":\"delta\",\"delta\":\"na\xc3\xafve\"}\n\n\n"
                       "{\"type\":\"done\",\"revision\":5}";
    // A piece size of 1 sends a CR and its LF in separate pieces, which must still count as one
    // end. 1000 is longer than each of these bodies, so that size sends the body in one piece.
    for (int size : {1, 2, 3, 7, 1000}) {
        QTest::addRow("lf by %d", size) << lf << size;
        QTest::addRow("crlf by %d", size) << crlf << size;
        QTest::addRow("cr by %d", size) << cr << size;
        QTest::addRow("mixed, no final end, by %d", size) << mixed << size;
    }
}

void TestPassageStreams::framesArriveWholeUnderAnyChunking()
{
    QFETCH(QByteArray, body);
    QFETCH(int, pieceSize);
    testsupport::RunningHost host;
    VirtualClock clock;
    std::vector<std::string> pieces;
    // mid() stops at the end of the body, so the last piece can be shorter: 10 bytes cut by 3 give
    // pieces of 3, 3, 3 and 1.
    for (int at = 0; at < body.size(); at += pieceSize)
        pieces.push_back(body.mid(at, pieceSize).toStdString());
    host->script("POST", "/v1/stories/:id/turns", faults::chunks(pieces));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QVERIFY(!seen.error && !seen.otherError);
    QCOMPARE(types(seen.frames), (QStringList{"phase", "delta", "delta", "done"}));
    QCOMPARE(seen.frames.at(1).delta, QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x94 "));
    QCOMPARE(seen.frames.at(2).delta, QString::fromUtf8("na\xc3\xafve"));
    QCOMPARE(seen.frames.at(3).revision, std::optional<qint64>(5));
}

void TestPassageStreams::anEmptyBodyEndsWithoutFrames()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // The answer is successful but has no body. The stream opens and is at its end at once, and
    // the absence of a done frame is not reported as an error.
    host->script("POST", "/v1/stories/:id/turns", faults::chunks({}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QVERIFY(seen.frames.isEmpty());
    QVERIFY(!seen.error && !seen.otherError);
}

void TestPassageStreams::aBurstIsReadWhole_data()
{
    QTest::addColumn<int>("deltas");
    QTest::addColumn<int>("lineBytes"); // each delta's line, without its end
    // Frames that arrive together are handed over together: however many
    // there are, reading them takes no deeper stack than one.
    QTest::newRow("200,000 frames in one write") << 200'000 << 0;
    // 8 << 20 is 8,388,608, so this line has 8,388,607 bytes before its end is added. The shift is
    // done in qint64, and the result still fits the int column.
    QTest::newRow("one line just under the line cap") << 1 << int((qint64(8) << 20) - 1);
}

void TestPassageStreams::aBurstIsReadWhole()
{
    QFETCH(int, deltas);
    QFETCH(int, lineBytes);
    testsupport::RunningHost host;
    VirtualClock clock;
    const std::string head = R"({"type":"delta","delta":")";
    const std::string tail = R"("})";
    std::string body;
    QString expected;
    for (int i = 0; i < deltas; ++i) {
        // For the long line, the filler takes what the JSON around it leaves: 8,388,607 bytes less
        // 25 for head and 2 for tail gives 8,388,580. In the flood each word carries its number
        // instead ("w0 ", "w1 "), so a lost, doubled or swapped frame changes the joined prose.
        std::string word = lineBytes > 0
                               ? std::string(size_t(lineBytes) - head.size() - tail.size(), 'w')
                               : "w" + std::to_string(i) + " ";
        body += head + word + tail + "\n";
        expected += QString::fromStdString(word);
    }
    body += frameLine(Json{{"type", "done"}, {"revision", 2}});
    host->script("POST", "/v1/stories/:id/turns", faults::chunks({body}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Tallied> run(tally(client.streamTurn("s1", move("go"))));
    // However long a loaded machine takes; the program's own limit stops a hang.
    QVERIFY(run.waitUntilDone(-1));
    const Tallied seen = run.result();
    QVERIFY2(!seen.error, qPrintable(seen.error ? seen.error->errorDescription() : QString()));
    // The done frame is counted too, hence one more than the deltas. Its own delta is empty and
    // adds nothing to the prose.
    QCOMPARE(seen.frames, deltas + 1);
    QCOMPARE(seen.prose, expected);
    QCOMPARE(seen.revision, std::optional<qint64>(2));
    // A read of many lines is split a share at a time, each handed over in
    // a step of its own (the rest split in later turns of the event loop):
    // never all of a flood's lines at once.
    QVERIFY2(seen.largestBatch <= 20'000, qPrintable(QString::number(seen.largestBatch)));
}

void TestPassageStreams::anUndecodableLineEndsTheStream_data()
{
    QTest::addColumn<QByteArray>("bad");
    // Spaces count as content. Such a line is not skipped like the empty ones in the chunking test
    // but decoded, and that fails.
    QTest::newRow("spaces only") << QByteArray("   ");
    QTest::newRow("prefixed json") << QByteArray(R"(data: {"type":"delta","delta":"x"})");
    QTest::newRow("not json") << QByteArray("<html>");
    QTest::newRow("wrong shape") << QByteArray(R"({"type":"done","revision":"five"})");
    // The bytes 0xff and 0xfe do not occur in valid UTF-8. The JSON around them is well formed, so
    // only the encoding can make this line fail.
    QTest::newRow("invalid utf-8") << QByteArray("{\"type\":\"delta\",\"delta\":\"\xff\xfe\"}");
    QTest::newRow("an array") << QByteArray("[]");
    // Past the size decoded on a worker.
    QTest::newRow("a delta of megabytes cut short")
        << (QByteArray(R"({"type":"delta","delta":")") + QByteArray(1 << 20, 'w'));
}

void TestPassageStreams::anUndecodableLineEndsTheStream()
{
    QFETCH(QByteArray, bad);
    testsupport::RunningHost host;
    VirtualClock clock;
    // The bad line stands between readable ones. The frame before it has to be delivered although
    // an error follows, and the two after it must not be, although they could be decoded.
    host->script("POST", "/v1/stories/:id/turns",
                 faults::chunks({frameLine(Json{{"type", "delta"}, {"delta", "Before"}}), bad.toStdString() + "\n",
                                 frameLine(Json{{"type", "delta"}, {"delta", "After"}}),
                                 frameLine(Json{{"type", "done"}})}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(types(seen.frames), QStringList{"delta"});
    QCOMPARE(seen.frames.at(0).delta, QString("Before"));
    QVERIFY(seen.error);
    QCOMPARE(seen.error->kind(), StoryClientError::Kind::unreadable);
    QCOMPARE(seen.error->errorDescription(), QString("Quillmere sent something this version can't read."));
}

void TestPassageStreams::linesOfMegabytesAreReadInTheirPlace()
{
    // A delta of megabytes, decoded aside from the window's thread, comes
    // whole and in its place among the small frames around it, in one read
    // or in pieces.
    std::string big;
    // Each round adds 15 bytes in UTF-8, as the two escaped characters take two and three. The
    // loop therefore stops at 3,145,740 bytes, the first multiple of 15 that reaches 3 << 20.
    while (big.size() < (size_t(3) << 20))
        big += "lanterns \u00e9\u65e5 ";
    const std::string bigLine = frameLine(Json{{"type", "delta"}, {"delta", big}});
    const std::string before = frameLine(Json{{"type", "delta"}, {"delta", "Before "}});
    const std::string after = frameLine(Json{{"type", "delta"}, {"delta", " after"}});
    const std::string done = frameLine(Json{{"type", "done"}, {"revision", 2}});
    for (const bool whole : {true, false}) {
        testsupport::RunningHost host;
        VirtualClock clock;
        // The first form puts two large lines back to back, so the second must not overtake the
        // first. The other form cuts a large line at byte 100,000, where it has no end yet, so the
        // client has to hold that part until the rest comes. It also puts a small frame between
        // the two large ones.
        if (whole)
            host->script("POST", "/v1/stories/:id/turns", faults::chunks({before + bigLine + bigLine + after + done}));
        else
            host->script("POST", "/v1/stories/:id/turns",
                         faults::chunks({before, bigLine.substr(0, 100000), bigLine.substr(100000), after, bigLine, done}));
        const auto client = clienttesting::clientFor(host, clock);
        Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
        QVERIFY(run.waitUntilDone(-1));
        const Collected seen = run.result();
        QVERIFY(!seen.error);
        const QString bigText = QString::fromStdString(big);
        const QStringList wanted = whole ? QStringList{"Before ", bigText, bigText, " after", ""}
                                         : QStringList{"Before ", bigText, " after", bigText, ""};
        QCOMPARE(seen.frames.size(), wanted.size());
        // A mismatch is reported by the index of its frame, not by megabytes of text. The empty
        // string at the end of wanted stands for the done frame, which has no delta.
        for (int i = 0; i < wanted.size(); ++i)
            QVERIFY2(seen.frames.at(i).delta == wanted.at(i), qPrintable(QString::number(i)));
        QCOMPARE(seen.frames.last().type, QStringLiteral("done"));
    }
}

void TestPassageStreams::framesOfUnknownKindsAreDelivered()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("POST", "/v1/stories/:id/turns",
                 faults::chunks({frameLine(Json{{"type", "sparkle"}, {"message", "new"}}),
                                 frameLine(Json{{"type", "Delta"}, {"delta", "x"}}), frameLine(Json{{"type", "done"}})}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(types(seen.frames), (QStringList{"sparkle", "Delta", "done"}));
    // kind() is empty for a type the client does not know, but the type string is kept as it came,
    // so a reader can still see the frame and pass over it.
    QVERIFY(!seen.frames.at(0).kind());
    QVERIFY(!seen.error);
}

void TestPassageStreams::linesAfterDoneAreDelivered()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // A done frame does not end the stream; the end of the body does. That is why the notice sent
    // after it must still reach the reader.
    host->script("POST", "/v1/stories/:id/turns",
                 faults::chunks({frameLine(Json{{"type", "done"}, {"revision", 3}}),
                                 frameLine(Json{{"type", "notice"}, {"message", "Saved."}})}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    QCOMPARE(types(run.result().frames), (QStringList{"done", "notice"}));
}

void TestPassageStreams::aDropMidPassageIsInterrupted()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // The last piece is the beginning of a line, and the connection drops right after it. That
    // remainder must be neither delivered nor decoded: decoding it would report the error as
    // unreadable, when the drop is what has to be reported, after the two whole frames.
    host->script("POST", "/v1/stories/:id/turns",
                 faults::chunks({frameLine(Json{{"type", "phase"}, {"phase", "writing"}}),
                                 frameLine(Json{{"type", "delta"}, {"delta", "The door"}}), R"({"type":"delta","del)"},
                                /*dropAtEnd=*/true));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(types(seen.frames), (QStringList{"phase", "delta"}));
    QVERIFY(seen.error);
    QCOMPARE(*seen.error, StoryClientError::interrupted());
    QCOMPARE(seen.error->errorDescription(), QString("This passage didn't finish."));
    QCOMPARE(seen.error->recoverySuggestion(), std::optional<QString>("Your story is as you left it."));
    // The count of one shows that the drop did not make the client send the turn again.
    QCOMPARE(host->count("POST", "/v1/stories/:id/turns"), 1);
}

void TestPassageStreams::aStreamThatGoesQuietIsInterrupted()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    auto control = std::make_shared<faults::StreamControl>();
    host->script("POST", "/v1/stories/:id/turns", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    // Long pauses between frames are fine as long as each is under the idle wait.
    for (int i = 0; i < 3; ++i) {
        // Each pause is 120 s and the limit reached below is 180 s. The three pauses add up to 360
        // s, so the stream survives them only if every frame starts the wait afresh.
        clock.advance(120'000);
        control->send(frameLine(Json{{"type", "delta"}, {"delta", "word "}}));
        // The frame has to reach the client before the clock moves again. Otherwise two pauses
        // would count as one of 240 s, and the stream would end too early.
        QTRY_VERIFY(control->written() >= i + 1);
        QVERIFY(clienttesting::laterRequestAnswered(host));
        QVERIFY(!run.isDone());
    }
    // Probes both sides of the limit: 179 s after the last frame the reader is still waiting, and
    // one more second ends the stream.
    clock.advance(179'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QVERIFY(!run.isDone());
    clock.advance(1'000);
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(seen.frames.size(), 3);
    QVERIFY(seen.error);
    QCOMPARE(seen.error->kind(), StoryClientError::Kind::interrupted);
}

void TestPassageStreams::aRefusedTurnCarriesTheHostsCode()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 1);
    {
        auto guard = host->lock();
        // This entry must be in place before the turn is sent, since it is what makes the host
        // answer 409. It is written under the lock, like the other changes to the host's state.
        host->state().livePassages["s1"] = HostState::LivePassage{false, "Still writing.", false};
    }
    const auto client = clienttesting::clientFor(host, clock);
    // The Pending holds the opening itself, without a collecting helper, because the refusal
    // arrives as an exception before there is a stream to read.
    Pending<StoryClient::FrameStream> opening(client.streamTurn("s1", move("go")));
    QVERIFY(opening.waitUntilDone());
    const auto error = opening.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 409);
    QVERIFY(error->isHostCode("generation_in_progress"));
    QCOMPARE(error->message(), QString("A passage is already being written."));
}

void TestPassageStreams::errorBodiesOverSeveralLinesAreJoined()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // The body mixes LF, CRLF and a lone CR. Between JSON tokens these are only whitespace, so the
    // joined lines read as one object, while its first line alone, a single brace, could not be
    // decoded.
    host->script("POST", "/v1/stories/:id/retry",
                 faults::rawBody(503, "{\n  \"code\": \"busy\",\r\n  \"message\": \"Busy\"\r}\n"));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<StoryClient::FrameStream> opening(client.streamRetry("s1", {}));
    QVERIFY(opening.waitUntilDone());
    const auto error = opening.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::host(503, "busy", "Busy"));
}

void TestPassageStreams::aTurnThatFailsAfterLeavingIsNotSentAgain()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("POST", "/v1/stories/:id/turns", faults::dropAfterHeaders(), 3);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"))));
    QVERIFY(run.waitUntilDone());
    // The error is found in the collected result, not thrown by openAndCollect, so the stream had
    // opened and it was the reading that failed.
    QCOMPARE(run.result().error, std::optional(StoryClientError::interrupted()));
    // A resend might be waiting on a timer, and moving the clock by 60 s would set it off. Sending
    // a turn again could add a second passage to the story, so the count must stay at one and no
    // timer may be left pending.
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("POST", "/v1/stories/:id/turns"), 1);
    QCOMPARE(clock.pending(), 0);
}

void TestPassageStreams::anUnreachableHostFailsTheTurnItself()
{
    VirtualClock clock;
    // Nothing listens on this port, so the connection fails before a turn can be sent. That is why
    // the error is unreachable here and not interrupted, as it is when a request got through.
    const StoryClient client(
        *HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(clienttesting::closedPort()))), "k",
        clienttesting::virtualTiming(clock));
    Pending<StoryClient::FrameStream> opening(client.streamTurn("s1", move("go")));
    QVERIFY(opening.waitUntilDone());
    const auto error = opening.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    // The clock is not advanced in this test, so the failure cannot have waited for a virtual
    // timer, and none may remain afterwards.
    QCOMPARE(clock.pending(), 0);
}

void TestPassageStreams::liveQueries_data()
{
    QTest::addColumn<std::optional<qint64>>("after");
    QTest::addColumn<QString>("query");
    QTest::newRow("after 41") << std::optional<qint64>(41) << "after=41&view=paged";
    // Without a revision the after parameter is left out altogether, not sent with an empty value.
    QTest::newRow("without a revision") << std::optional<qint64>() << "view=paged";
}

void TestPassageStreams::liveQueries()
{
    QFETCH(std::optional<qint64>, after);
    QFETCH(QString, query);
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 1);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<std::optional<StoryClient::LivePassage>> live(client.liveStream("s1", after));
    QVERIFY(live.waitUntilDone());
    // The story exists but no passage is being written, which gives an empty optional and not an
    // error.
    QVERIFY(!live.result());
    const auto sent = host->requests("GET", "/v1/stories/:id/live");
    QCOMPARE(QString::fromStdString(sent.at(0).query), query);
    QVERIFY(!sent.at(0).hasHeader("Content-Type"));
}

void TestPassageStreams::liveAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("liveHeader");  // "-": none
    QTest::addColumn<int>("outcome");            // 0: none, 1: passage, 2: host error
    QTest::addColumn<bool>("isRetry");
    QTest::newRow("204") << 204 << QByteArray("-") << 0 << false;
    // A 404 is treated like a 204, as nothing to join, whereas a 500 is thrown as a host error.
    QTest::newRow("404") << 404 << QByteArray("-") << 0 << false;
    QTest::newRow("500") << 500 << QByteArray("-") << 2 << false;
    QTest::newRow("200 retry") << 200 << QByteArray("retry") << 1 << true;
    // The header's value is matched by case, so "Retry" does not count as a retry. A missing
    // header gives the same result, and in both cases the passage can still be read.
    QTest::newRow("200 Retry") << 200 << QByteArray("Retry") << 1 << false;
    QTest::newRow("200 no header") << 200 << QByteArray("-") << 1 << false;
}

void TestPassageStreams::liveAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, liveHeader);
    QFETCH(int, outcome);
    QFETCH(bool, isRetry);
    testsupport::RunningHost host;
    VirtualClock clock;
    // A 204 answer has no body by the rules of HTTP, so it is scripted with an empty one. The
    // other failures get an empty JSON object, which is why the host error for 500 has an empty
    // code and message.
    Response answer = status == 200 ? faults::chunks({frameLine(Json{{"type", "done"}})})
                                    : faults::rawBody(status, status == 204 ? "" : "{}");
    if (liveHeader != "-")
        answer.headers.emplace_back("x-quillmere-live", liveHeader.toStdString());
    host->script("GET", "/v1/stories/:id/live", answer);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<std::optional<StoryClient::LivePassage>> live(client.liveStream("s1", 3));
    QVERIFY(live.waitUntilDone());
    if (outcome == 2) {
        QCOMPARE(live.error<StoryClientError>(), std::optional(StoryClientError::host(500, "", "")));
        return;
    }
    auto passage = live.result();
    QCOMPARE(passage.has_value(), outcome == 1);
    if (!passage)
        return;
    QCOMPARE(passage->isRetry, isRetry);
    Pending<Collected> run(collect(std::move(passage->events)));
    QVERIFY(run.waitUntilDone());
    QCOMPARE(types(run.result().frames), QStringList{"done"});
}

void TestPassageStreams::joiningAPassageUnderWay()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host, "s1", 2);
    {
        auto guard = host->lock();
        // The leading true marks the passage as a retry; the host passes this on, and the isRetry
        // check below reads it back. The text must come out unchanged in the turn frame.
        host->state().livePassages["s1"] = HostState::LivePassage{true, "The lantern flickers back.", false};
    }
    const auto client = clienttesting::clientFor(host, clock);
    Pending<std::optional<StoryClient::LivePassage>> live(client.liveStream("s1", std::nullopt));
    QVERIFY(live.waitUntilDone());
    auto passage = live.result();
    QVERIFY(passage);
    QVERIFY(passage->isRetry);
    Pending<Collected> run(collect(std::move(passage->events)));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(seen.frames.last().type, QString("done"));
    QCOMPARE(seen.frames.at(seen.frames.size() - 2).turn->selectedVariant()->quillmere,
             QString("The lantern flickers back."));
}

void TestPassageStreams::cancellingStopsTheStreamQuietly()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    auto control = std::make_shared<faults::StreamControl>();
    host->script("POST", "/v1/stories/:id/turns", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go"), cancel)));
    control->send(frameLine(Json{{"type", "delta"}, {"delta", "One "}}));
    // The first frame must have been read before the cancel, since the test expects it to be kept
    // in the result.
    QTRY_VERIFY(control->written() >= 1);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QVERIFY(!run.isDone());
    cancel.cancel();  // while the consumer waits for the next frame
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(types(seen.frames), QStringList{"delta"});
    // Cancelling looks like an ordinary end to the reader: its loop finishes, and no exception of
    // either sort is thrown.
    QVERIFY(!seen.error && !seen.otherError);
    // The host notices the stream ended at its next write (over HTTP/1.1 the
    // connection closes; over HTTP/2 only the stream would be reset).
    for (int i = 0; i < 40 && !control->clientLeft(); ++i) {
        control->send(frameLine(Json{{"type", "delta"}, {"delta", "more "}}));
        control->waitClientLeft(std::chrono::milliseconds(25));
    }
    QVERIFY(control->clientLeft());
}

void TestPassageStreams::droppingTheStreamEndsItForTheHost()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    auto control = std::make_shared<faults::StreamControl>();
    host->script("POST", "/v1/stories/:id/turns", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    // Two frames are sent and stopAfter is 2, while the host keeps the body open. That the run
    // finishes at all shows that collect stopped by itself and did not reach the end of the
    // stream.
    Pending<Collected> run(openAndCollect(client.streamTurn("s1", move("go")), /*stopAfter=*/2));
    control->send(frameLine(Json{{"type", "delta"}, {"delta", "One "}}) +
                  frameLine(Json{{"type", "done"}, {"revision", 2}}));
    QVERIFY(run.waitUntilDone());
    const Collected seen = run.result();
    QCOMPARE(types(seen.frames), (QStringList{"delta", "done"}));
    QVERIFY(!seen.error);
    // A blank line is enough to make the host write, and it is not a frame. The loop ends as soon
    // as the host sees the client gone, and its 40 waits of 25 ms add up to one second at most.
    for (int i = 0; i < 40 && !control->clientLeft(); ++i) {
        control->send("\n");
        control->waitClientLeft(std::chrono::milliseconds(25));
    }
    QVERIFY(control->clientLeft());
}

void TestPassageStreams::destroyingAStreamWhileItsReaderWaitsIsSafe()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    auto control = std::make_shared<faults::StreamControl>();
    host->script("POST", "/v1/stories/:id/turns", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<StoryClient::FrameStream> opened(client.streamTurn("s1", move("go")));
    control->send(frameLine(Json{{"type", "delta"}, {"delta", "One "}}));
    QVERIFY(opened.waitUntilDone());
    // Held by pointer so that the stream can be destroyed at a chosen moment, while the reader
    // still has a reference to it.
    auto stream = std::make_unique<StoryClient::FrameStream>(opened.result());
    // The reader is left waiting for good, never resumed and never freed:
    // that is what this test proves safe.
    testsupport::LeftOnPurpose leftWaiting;
    Pending<bool> waiting(awaitSecondFrame(*stream));
    leftWaiting.end();
    testsupport::settle(40);
    // One frame was sent and the body is still open, so the reader should be waiting for the
    // second. Had it finished already, destroying the stream below would prove nothing.
    QVERIFY(!waiting.isDone());
    stream.reset();  // its reader is suspended waiting for the host's next bytes
    // The connection closes; later bytes and timers touch nothing of the stream.
    for (int i = 0; i < 40 && !control->clientLeft(); ++i) {
        control->send(frameLine(Json{{"type", "delta"}, {"delta", "more "}}));
        control->waitClientLeft(std::chrono::milliseconds(25));
    }
    QVERIFY(control->clientLeft());
    // 600 s is far beyond the 180 s idle limit, so an idle timer that outlived its stream would
    // fire here.
    clock.advance(600'000);
    testsupport::settle(40);
    // The reader must still be suspended: neither destroying the stream nor anything after it may
    // resume it, because its next step would use the destroyed stream.
    QVERIFY(!waiting.isDone());
}

QTEST_GUILESS_MAIN(TestPassageStreams)
#include "tst_passagestreams.moc"
