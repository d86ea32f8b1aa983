/*
 * Tests asking the helper a question and reading its answer as a stream of events, one JSON object
 * per line. Each test starts a host, which answers by itself or from a script, and runs collect to
 * gather the events in order. Failures come out in two places: one that stops the stream from
 * opening leaves through collect and is read from the pending task, while one that ends an open
 * stream is stored beside the events already received. The tests depend on this split to tell a
 * refused question from an interrupted answer.
 */
#include "clienttesting.h"
#include "faults.h"
#include "helperevent.h"
#include "helperthread.h"
#include "hoststate.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;
using E = HelperEvent;

namespace {

const char* const kAssist = "/v1/assist";

// Both members can be filled at once: events that came before a break are kept with the error that
// ended the stream. A null error means the stream ended normally.
struct Collected {
    QList<HelperEvent> events;
    std::exception_ptr error;
};

// Opens the stream (its own failure propagates) and reads it to the end,
// keeping what ended it. With `stopAfter`, cancels after that many events.
QCoro::Task<Collected> collect(StoryClient client, QString storyID, QString message, CancelToken cancel = {},
                               int stopAfter = -1)
{
    // The coroutine's arguments are taken by value because it outlives the call that starts it;
    // references to the temporaries passed by the tests would dangle after the first suspension.
    Collected out;
    // Kept outside the try block so that a refusal to open fails the whole task and isn't recorded
    // in out.error.
    auto stream = co_await client.streamAssist(storyID, message, cancel);
    try {
        // Both begin() and the increment wait for an event, so a break in the stream is thrown
        // from this line and caught below.
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            out.events.append(*it);
            // Cancelling doesn't leave the loop. It reads on until the stream itself ends, which
            // shows how the stream reacts to the token. The default of -1 turns this off.
            if (stopAfter >= 0 && out.events.size() >= stopAfter)
                cancel.cancel();
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// Makes s1, the story every test here asks about, known to the host. Without it the host refuses
// the question with 404, as the "unknown story" row expects.
void seed(testsupport::RunningHost& host)
{
    clienttesting::seed(host, "s1", 2);
}

// Only for streams that did open; a failed opening never produces a Collected.
std::optional<StoryClientError> streamError(const Collected& collected)
{
    return testsupport::errorOf<StoryClientError>(collected.error);
}

// Order counts as well as content. The sizes are compared first, so at(i) is in range for both
// lists.
bool sameEvents(const QList<HelperEvent>& a, const QList<HelperEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

} // namespace

class TestAssistStream : public QObject {
    Q_OBJECT
private slots:
    void askAndHearTheAnswer();
    void badLinesAreSkippedAndReadingGoesOn();
    void aLineSplitAcrossPiecesIsOneLine();
    void aDropEndsTheAnswerAsInterrupted();
    void aRefusalFailsTheQuestionItself_data();
    void aRefusalFailsTheQuestionItself();
    void withoutAKeyNoAuthorization();
    void stoppingEarlyEndsTheStreamForTheHost();
};

// Uses the host's own answer, with nothing scripted. The final done event repeats the full text,
// which equals the three deltas joined together.
void TestAssistStream::askAndHearTheAnswer()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("Is the lantern lit?")));
    QVERIFY(ask.waitUntilDone());
    const Collected answer = ask.result();
    QVERIFY(!answer.error);
    QVERIFY(sameEvents(answer.events,
                       {E::thinking(), E::working(QStringLiteral("Reading the story")),
                        E::delta(QStringLiteral("The lantern ")), E::delta(QStringLiteral("is still lit ")),
                        E::delta(QStringLiteral("on the road.")),
                        E::done(QStringLiteral("The lantern is still lit on the road."), false)}));

    const auto requests = host->requests("POST", kAssist);
    QCOMPARE(int(requests.size()), 1);
    const Request& sent = requests.front();
    QVERIFY(sent.json() == nlohmann::json({{"storyId", "s1"}, {"message", "Is the lantern lit?"}}));
    // The JSON comparison above ignores key order and spacing; this one fixes the exact bytes,
    // with storyId first.
    QCOMPARE(sent.body, std::string(R"({"storyId":"s1","message":"Is the lantern lit?"})"));
    QCOMPARE(sent.header("Authorization"), std::string("Bearer ") + kTestAccessKey);
    QCOMPARE(sent.header("Content-Type"), std::string("application/json"));
    QCOMPARE(sent.header("Accept"), std::string("application/json"));
    QVERIFY(sent.query.empty());

    // The exchange is kept in the story's helper thread.
    Pending<QList<HostAPI::HelperRecord>> thread(client.helperThread(QStringLiteral("s1")));
    // Asked only after the answer has finished, so the exchange is there to be read.
    QVERIFY(thread.waitUntilDone());
    const auto exchanges = thread.result();
    QCOMPARE(exchanges.size(), 1);
    QCOMPARE(exchanges.first().asked, QStringLiteral("Is the lantern lit?"));
}

// Of the 17 lines sent, 7 become events. The others are dropped without an error: text that isn't
// JSON, blank lines, a kind that is missing, unknown or in the wrong case, a field of the wrong
// type, an incomplete confirmation and an array.
void TestAssistStream::badLinesAreSkippedAndReadingGoesOn()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // Line ends are mixed on purpose: LF, CR LF, and a lone CR after "first", where the next line
    // follows directly. Neither error nor done closes the stream, as lines after them still count,
    // and the last line is delivered without any line end.
    const std::vector<std::string> lines{
        "{\"kind\":\"thinking\"}\n",
        "not json at all\n",
        "\n",
        "   \n",
        "{\"kind\":\"Delta\",\"text\":\"wrong case\"}\r\n",
        "{\"kind\":\"usage\",\"text\":\"unknown kind\"}\n",
        "{\"text\":\"no kind\"}\n",
        "{\"kind\":\"delta\",\"text\":\"first\"}\r",
        "{\"kind\":\"delta\",\"text\":7}\n",
        "{\"kind\":\"confirmation\"}\n",
        "{\"kind\":\"confirmation\",\"confirmation\":{\"storyId\":\"s1\",\"turnId\":\"t2\",\"revision\":3}}\n",
        "{\"kind\":\"confirmation\",\"confirmation\":{\"storyId\":\"s1\",\"turnId\":\"t2\",\"revision\":3,\"sequence\":2}}\n",
        "{\"kind\":\"error\",\"message\":\"The cast is busy.\"}\n",
        "{\"kind\":\"replace\",\"text\":\"after the error\"}\n",
        "{\"kind\":\"done\",\"text\":\"All done.\",\"changed\":true}\n",
        "[1,2,3]\n",
        "{\"kind\":\"delta\",\"text\":\"after done, no line end\"}",
    };
    host->script("POST", kAssist, faults::chunks(lines));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("Fix it")));
    QVERIFY(ask.waitUntilDone());
    const Collected answer = ask.result();
    QVERIFY(!answer.error);
    // Matches the one complete confirmation, with revision 3 and sequence 2; the line before it
    // lacks the sequence and is skipped.
    const HelperEraseProposal proposal{QStringLiteral("s1"), QStringLiteral("t2"), 3, 2};
    QVERIFY(sameEvents(answer.events,
                       {E::thinking(), E::delta(QStringLiteral("first")), E::confirmation(proposal),
                        E::error(QStringLiteral("The cast is busy.")), E::replace(QStringLiteral("after the error")),
                        E::done(QStringLiteral("All done."), true),
                        E::delta(QStringLiteral("after done, no line end"))}));
}

// The cuts fall inside the word "delta", between the two UTF-8 bytes of é (C3 and A9), and between
// CR and LF. Text decoded piece by piece would spoil the é, so bytes have to be joined before they
// are decoded.
void TestAssistStream::aLineSplitAcrossPiecesIsOneLine()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("POST", kAssist,
                 faults::chunks({"{\"kind\":\"del", "ta\",\"text\":\"caf\xc3", "\xa9\"}\r", "\n{\"kind\":\"thinking\"}\n"}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("?")));
    QVERIFY(ask.waitUntilDone());
    const Collected answer = ask.result();
    QVERIFY(!answer.error);
    QVERIFY(sameEvents(answer.events, {E::delta(QStringLiteral("caf\u00e9")), E::thinking()}));
}

// Events received before the drop are kept and the garbage line is still skipped. The unfinished
// last line gives no event, and the break is reported as interrupted.
void TestAssistStream::aDropEndsTheAnswerAsInterrupted()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("POST", kAssist,
                 faults::chunks({"{\"kind\":\"thinking\"}\n", "garbage\n", "{\"kind\":\"delta\",\"text\":\"Half\"}\n",
                                 "{\"kind\":\"delta\",\"te"},
                                true));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("?")));
    QVERIFY(ask.waitUntilDone());
    const Collected answer = ask.result();
    QVERIFY(sameEvents(answer.events, {E::thinking(), E::delta(QStringLiteral("Half"))}));
    const auto error = streamError(answer);
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::interrupted());
}

void TestAssistStream::aRefusalFailsTheQuestionItself_data()
{
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Nothing is scripted for this row: the 404 comes from the host, which doesn't know the story.
    // The other two rows script their refusal.
    QTest::newRow("unknown story") << false << 404 << "not_found";
    QTest::newRow("helper resting") << true << 503 << "helper_unavailable";
    QTest::newRow("plan") << true << 402 << "plan_required";
}

void TestAssistStream::aRefusalFailsTheQuestionItself()
{
    QFETCH(bool, seeded);
    QFETCH(int, status);
    QFETCH(QString, code);
    testsupport::RunningHost host;
    VirtualClock clock;
    if (seeded) {
        seed(host);
        // The line break inside the JSON means the error body must be read as a whole; split into
        // lines, neither half would parse.
        host->script("POST", kAssist, faults::rawBody(status, "{\"code\":\"" + code.toStdString() + "\",\n\"message\":\"No.\"}"));
    }
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("?")));
    QVERIFY(ask.waitUntilDone());
    // Read from the task and not through streamError, because the failure happens while opening,
    // before collect starts gathering.
    const auto error = ask.error<StoryClientError>();
    QVERIFY(error);
    QVERIFY(error->isHost());
    QCOMPARE(error->status(), status);
    QCOMPARE(error->code(), code);
    // A question is never sent twice.
    QCOMPARE(host->count("POST", kAssist), 1);
}

// The story is seeded so that the absent key is the only reason to refuse, and the refusal arrives
// as a 401 on opening.
void TestAssistStream::withoutAKeyNoAuthorization()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    seed(host);
    const auto client = clienttesting::clientFor(host, clock, QString());
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("?")));
    QVERIFY(ask.waitUntilDone());
    const auto error = ask.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
    QVERIFY(!host->requests().front().hasHeader("Authorization"));
}

void TestAssistStream::stoppingEarlyEndsTheStreamForTheHost()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // Shared between the test and the scripted answer, so the test decides when each line is sent.
    auto control = std::make_shared<faults::StreamControl>();
    host->script("POST", kAssist, faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    // With a limit of 1, collect cancels the token as soon as the first event arrives.
    Pending<Collected> ask(collect(client, QStringLiteral("s1"), QStringLiteral("?"), cancel, 1));
    control->send("{\"kind\":\"thinking\"}\n");
    QVERIFY(ask.waitUntilDone());
    const Collected answer = ask.result();
    // Cancelling counts as a normal end, so no error is stored.
    QVERIFY(!answer.error);
    QVERIFY(sameEvents(answer.events, {E::thinking()}));
    // The host notices the reader left once it writes again.
    control->send("{\"kind\":\"delta\",\"text\":\"unheard\"}\n");
    QVERIFY(control->waitClientLeft());
}

// These tests need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestAssistStream)
#include "tst_assiststream.moc"
