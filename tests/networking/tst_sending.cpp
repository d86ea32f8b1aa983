/*
 * Checks how StoryClient sends requests and turns replies, faults and cancellations into records
 * or errors. A test scripts replies on a RunningHost in its own process, starts the send inside a
 * Pending, waits for it, then checks the outcome and how many requests the host counted. The retry
 * pause and the idle wait run on a VirtualClock that the test advances, while the sockets run in
 * real time. Before the clock moves, a test must therefore poll, settle or get a later request
 * answered, so that the network has caught up.
 */
#include "clienttesting.h"
#include "errorresponse.h"
#include "faults.h"
#include "hoststate.h"
#include "replylane.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace storyhost;
using testsupport::Pending;

namespace {

// The smallest record that can fail to decode: its one key is required, so a body of {} is an
// error, while keys it does not list are let through.
struct NamedRecord {
    QString name;
    static constexpr auto wireFields() { return std::tuple{wire::required("name", &NamedRecord::name)}; }
};

// Lets a pending transfer move on the loopback and the client notice it.
void settle()
{
    // Used where nothing the test can read shows how far the client has got, for instance whether
    // it has seen the headers of a stalled reply. Where a count or a flag exists, the tests poll
    // that instead.
    testsupport::settle(40);
}

// Holds the reply lane's worker until `held` is released, then notes itself.
QCoro::Task<> holdingTheWorker(QSemaphore& held, QStringList& order)
{
    // The blocked acquire keeps the worker busy, so whatever is queued on the lane afterwards has
    // to wait behind it. Both parameters are references kept in the coroutine's frame, so the
    // semaphore and the list must outlive the task.
    co_await ReplyLane::current().pass([&held] { held.acquire(); });
    order << QStringLiteral("held");
}

// Notes `name` once `answer` is back, whatever it brought.
QCoro::Task<> noteWhenBack(QString name, QCoro::Task<NamedRecord> answer, QStringList& order)
{
    // Swallowing every exception lets a failed answer be noted in its place in the order, just
    // like a good one. The name is taken by value because the coroutine suspends, and a reference
    // to the caller's temporary would dangle by then.
    try {
        co_await std::move(answer);
    } catch (...) {
    }
    order << name;
}

// A name long enough for its answer to be read on the worker.
std::string nameReadOnTheWorker()
{
    // The name alone is as long as the threshold, and the JSON around it, {"name":""}, adds at
    // least 11 more characters, so the body is past the limit whether or not the limit itself
    // counts.
    return std::string(size_t(ReplyLane::workerFrom), 'a');
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here; a slot ending in _data only
// supplies rows for the slot it is named after. Tests make their own clocks and hosts, but the
// lane from ReplyLane::current() outlives a single test, so a test must leave it empty.
class TestSending : public QObject {
    Q_OBJECT
private slots:
    void errorTexts_data();
    void errorTexts();
    void hostErrorReadsAnyBody_data();
    void hostErrorReadsAnyBody();
    void nonSuccessRepliesBecomeHostErrors_data();
    void nonSuccessRepliesBecomeHostErrors();
    void successDecodesTheRecord();
    void successThatDoesNotDecodeIsUnreadable_data();
    void successThatDoesNotDecodeIsUnreadable();
    void answersComeBackInTheOrderTheirRepliesEnded();
    void anAnswerCancelledWhileItIsReadIsDropped();
    void authorizationReachesTheHostExactlyWhenHeld();
    void queryAndIdsReachTheHostAsTheSameText();
    void changesThatFailAfterLeavingAreSentOnce_data();
    void changesThatFailAfterLeavingAreSentOnce();
    void aFailedReadIsSentTwiceThenGivesUp();
    void aFailedReadSucceedsOnTheSecondTry();
    void aRefusedConnectionIsRetriedOnce();
    void cancellingDuringTheRetryPauseIsNotUnreachable();
    void aStalledReadIsRetriedOnceThenFails();
    void aSlowDripThatNeverIdlesSucceeds();
    void cancellingATransferAbortsIt();
    void redirectsStayOnTheSameOrigin();
    void insecureAddressesAreRefused();
    void atMostSixConnectionsPerHost();
    void fixedTexts();
    void aKeyWithALineBreakNeverLeaves();
};

void TestSending::errorTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suggestion");  // "-" for none
    const QString slow = "Quillmere took too long to answer.";
    const QString expired = "Your sign-in has expired.";
    const QString signInAgain = "Sign in again to return to your library.";
    const QString unavailable = "Quillmere is temporarily unavailable.";
    const QString wait = "Wait a moment, then try again.";
    const QString couldNot = "Quillmere could not do that.";
    const QString removed = "That story may have been removed.";
    // The 401 and 403 rows get the sign-in text whatever the host wrote: "Nope." is dropped. Plain
    // literals can fill QString columns because Qt Test turns a streamed const char* into a
    // QString.
    QTest::newRow("401") << 401 << "" << "" << expired << signInAgain;
    QTest::newRow("401 with message") << 401 << "unauthorized" << "Nope." << expired << signInAgain;
    QTest::newRow("403") << 403 << "forbidden" << "" << expired << signInAgain;
    // For a 404 the host's message replaces the main text only; the suggestion that the story may
    // be gone stays the same in both rows.
    QTest::newRow("404") << 404 << "" << "" << couldNot << removed;
    QTest::newRow("404 with message") << 404 << "not_found" << "Gone." << "Gone." << removed;
    // 408, 504 and 524 all mean a timeout here, so their text is fixed too, and neither "Slow."
    // nor "Whatever." gets through.
    QTest::newRow("408") << 408 << "" << "Slow." << slow << wait;
    QTest::newRow("422 with message") << 422 << "invalid" << "Too long." << "Too long." << "-";
    QTest::newRow("422 without") << 422 << "" << "" << couldNot << "-";
    QTest::newRow("429 with message") << 429 << "" << "Easy now." << "Easy now." << wait;
    QTest::newRow("500") << 500 << "" << "" << unavailable << wait;
    // Among the other 5xx rows it is the code that decides whether the host's message is shown.
    // "Boom." without a code gives the general unavailable text, while "Back soon." with the code
    // maintenance is shown as it is. A code without a message falls back to the "could not do
    // that" text.
    QTest::newRow("500 message no code") << 500 << "" << "Boom." << unavailable << wait;
    QTest::newRow("503 with code") << 503 << "maintenance" << "Back soon." << "Back soon." << wait;
    QTest::newRow("503 code no message") << 503 << "maintenance" << "" << couldNot << wait;
    QTest::newRow("504") << 504 << "x" << "Whatever." << slow << wait;
    QTest::newRow("524") << 524 << "" << "" << slow << wait;
    // 402 has no text of its own: like 422 it shows the host's message and offers no suggestion.
    QTest::newRow("402 plan") << 402 << "plan" << "Upgrade." << "Upgrade." << "-";
}

void TestSending::errorTexts()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(QString, suggestion);
    const auto e = StoryClientError::host(status, code, message);
    QCOMPARE(e.errorDescription(), text);
    // An absent suggestion becomes the "-" of the table, so a suggestion that is present but empty
    // would still fail the row.
    QCOMPARE(e.recoverySuggestion().value_or("-"), suggestion);
}

void TestSending::hostErrorReadsAnyBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("code and message") << QByteArray(R"({"code":"plan","message":"Upgrade."})") << "plan" << "Upgrade.";
    QTest::newRow("empty object") << QByteArray("{}") << "" << "";
    QTest::newRow("empty") << QByteArray() << "" << "";
    QTest::newRow("html") << QByteArray("<html><body>Bad gateway</body></html>") << "" << "";
    QTest::newRow("only message") << QByteArray(R"({"message":"Hm."})") << "" << "Hm.";
    // A null code counts as no code and the message survives. A code of the wrong type, as in the
    // next row, makes the whole body unusable, and its message "Hm." is lost as well.
    QTest::newRow("null code") << QByteArray(R"({"code":null,"message":"Hm."})") << "" << "Hm.";
    QTest::newRow("code is a number") << QByteArray(R"({"code":7,"message":"Hm."})") << "" << "";
    QTest::newRow("an array") << QByteArray("[1]") << "" << "";
    // The largest double is about 1.8e308, so 1e400 does not fit. The number sits in a key the
    // error does not use, yet the body is given up as a whole, including its well-formed code and
    // message.
    QTest::newRow("a number beyond a double")
        << QByteArray(R"({"code":"plan","message":"Upgrade.","retryAfter":1e400})") << "" << "";
    QTest::newRow("a negative number beyond a double") << QByteArray(R"({"code":-1e999})") << "" << "";
}

void TestSending::hostErrorReadsAnyBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The comparison covers the status as well as the code and message, so 418 must be carried
    // through unchanged even when the body cannot be read.
    QCOMPARE(StoryClient::hostError(418, body), StoryClientError::host(418, code, message));
}

void TestSending::nonSuccessRepliesBecomeHostErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("503 {}") << 503 << QByteArray("{}") << "application/json" << "" << ""
                            << "Quillmere is temporarily unavailable.";
    QTest::newRow("503 coded") << 503 << QByteArray(R"({"code":"busy","message":"Busy now."})") << "application/json"
                               << "busy" << "Busy now." << "Busy now.";
    QTest::newRow("404 empty") << 404 << QByteArray() << "application/json" << "" << ""
                               << "Quillmere could not do that.";
    // An HTML page, such as a gateway might send, must end as an ordinary host error with the
    // status's own text, not as a decoding failure.
    QTest::newRow("502 html") << 502 << QByteArray("<html>Bad gateway</html>") << "text/html" << "" << ""
                              << "Quillmere is temporarily unavailable.";
    // Line breaks and indentation in the body must make no difference to the code and message read
    // from it.
    QTest::newRow("422 over several lines") << 422 << QByteArray("{\n  \"code\": \"long\",\n  \"message\": \"Too long.\"\n}")
                                            << "application/json" << "long" << "Too long." << "Too long.";
    QTest::newRow("429") << 429 << QByteArray(R"({"code":"","message":"Slow down."})") << "application/json" << ""
                         << "Slow down." << "Slow down.";
    QTest::newRow("401") << 401 << QByteArray(R"({"code":"unauthorized","message":"x"})") << "application/json"
                         << "unauthorized" << "x" << "Your sign-in has expired.";
}

void TestSending::nonSuccessRepliesBecomeHostErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    testsupport::RunningHost host;
    VirtualClock clock;
    // The body goes out exactly as the row gives it, under the row's content type, so malformed
    // and non-JSON bodies reach the client through a real transfer.
    host->script("GET", "/v1/library",
                 faults::rawBody(status, body.toStdString(), contentType.toStdString()));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::host(status, code, message));
    QCOMPARE(error->errorDescription(), text);
    // A host error is never retried.
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

void TestSending::successDecodesTheRecord()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // The key "extra" is not among the record's fields. Decoding has to ignore it, so a host can
    // add keys without breaking the client.
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "Vell"}, {"extra", 1}}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, QString("Vell"));
}

void TestSending::successThatDoesNotDecodeIsUnreadable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A success status promises a record, so an empty 200 and a 204 are errors for a caller that
    // asked for one.
    QTest::newRow("200 empty") << 200 << QByteArray();
    QTest::newRow("204") << 204 << QByteArray();
    QTest::newRow("200 missing key") << 200 << QByteArray("{}");
    QTest::newRow("200 html") << 200 << QByteArray("<html></html>");
    // This body is long enough to be decoded on the worker, so the decoding error has to travel
    // back from there to the caller. The other rows are short.
    QTest::newRow("200 long, missing key")
        << 200 << QByteArray("{\"other\":\"" + QByteArray(ReplyLane::workerFrom, 'a') + "\"}");
}

void TestSending::successThatDoesNotDecodeIsUnreadable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::rawBody(status, body.toStdString()));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
    // Needed before the next check: with no detail and no suggestion, both sides there would be
    // empty and the comparison would pass without proving anything.
    QVERIFY(!error->detail().isEmpty());
    QCOMPARE(error->recoverySuggestion().value_or(QString()), error->detail());
    // The host did answer, so even a read is not sent again; retries are for transfers that fail.
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

// A long answer is read on a worker thread; a short one and a failure whose
// replies end while it is read come back after it, in the order their
// replies ended.
void TestSending::answersComeBackInTheOrderTheirRepliesEnded()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // One long answer, one short answer and one host error, so that each way an answer can come
    // back is held to the same order.
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", nameReadOnTheWorker()}}));
    host->script("GET", "/v1/paths", Response::json(200, Json{{"name", "Vell"}}));
    host->script("GET", "/v1/account", faults::rawBody(500, "{}"));
    const auto client = clienttesting::clientFor(host, clock);
    const ReplyLane& lane = ReplyLane::current();
    QSemaphore held;
    // A failing check leaves the worker free for the tests after it.
    const auto freed = qScopeGuard([&held] { held.release(); });
    QStringList order;
    Pending<void> holding(holdingTheWorker(held, order));
    // The coroutine runs up to its first suspension as soon as Pending starts it, so the lane
    // counts the holder without a turn of the event loop. The count includes the work in progress,
    // not just what queues behind it.
    QCOMPARE(lane.waiting(), 1);
    Pending<void> long_(noteWhenBack("long", client.send<NamedRecord>(client.get({"library"})), order));
    // Each reply must have joined the lane before the next request is sent. Sent together, the
    // three would travel on separate connections and could end in any order, and the expected list
    // would mean nothing.
    QTRY_COMPARE(lane.waiting(), 2);
    Pending<void> short_(noteWhenBack("short", client.send<NamedRecord>(client.get({"paths"})), order));
    QTRY_COMPARE(lane.waiting(), 3);
    Pending<void> failed(noteWhenBack("failed", client.send<NamedRecord>(client.get({"account"})), order));
    QTRY_COMPARE(lane.waiting(), 4);
    // The short answer and the failure have both arrived by now, but may not overtake the long one
    // that is still waiting for the worker.
    QVERIFY(order.isEmpty());
    // The guard releases the semaphore once more at the end of the test, which merely leaves an
    // unused permit behind.
    held.release();
    // This answer is last in the order, so once it is back the other three have been noted too.
    QVERIFY(failed.waitUntilDone());
    QCOMPARE(order, (QStringList{"held", "long", "short", "failed"}));
    QCOMPARE(lane.waiting(), 0);
}

// A caller that cancels while its answer is read on the worker gets no
// answer, and hears so at once, as it would from a transfer under way.
void TestSending::anAnswerCancelledWhileItIsReadIsDropped()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", nameReadOnTheWorker()}}));
    const auto client = clienttesting::clientFor(host, clock);
    QSemaphore held;
    // A failing check leaves the worker free for the tests after it.
    const auto freed = qScopeGuard([&held] { held.release(); });
    QStringList order;
    Pending<void> holding(holdingTheWorker(held, order));
    CancelToken cancel;
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"}), cancel));
    // Two entries are the holder and this read's answer. The transfer is therefore over, and the
    // cancellation below falls in the wait for the worker rather than in the network.
    QTRY_COMPARE(ReplyLane::current().waiting(), 2);
    cancel.cancel();
    // Checked without waiting: cancel() must finish the read before it returns, although the
    // worker is still blocked.
    QVERIFY(read.isDone());
    QVERIFY(read.error<RequestCancelled>());
    // The dropped answer leaves the count at once, and just the holder remains.
    QCOMPARE(ReplyLane::current().waiting(), 1);
    held.release();
    // Lets the holder finish while the semaphore and list it refers to still exist, and leaves the
    // lane empty for the next test.
    QVERIFY(holding.waitUntilDone());
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

void TestSending::authorizationReachesTheHostExactlyWhenHeld()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "a"}}), 2);
    // A null key stands for a client that is not signed in. It must send no Authorization header
    // at all, not one with an empty value.
    for (const QString& key : {QString("secret-key"), QString()}) {
        const auto client = clienttesting::clientFor(host, clock, key);
        Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
        QVERIFY(read.waitUntilDone());
        read.result();
    }
    const auto seen = host->requests("GET", "/v1/library");
    // Each read is finished before the next client is made, so the requests are in loop order:
    // with the key first, without it second.
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[0].header("Authorization"), std::string("Bearer secret-key"));
    QVERIFY(!seen[1].hasHeader("Authorization"));
    QCOMPARE(seen[0].header("Accept"), std::string("application/json"));
}

void TestSending::queryAndIdsReachTheHostAsTheSameText()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // The handler sends back the id and query as the host decoded them, so one comparison covers
    // the client's escaping in both places.
    host->route("GET", "/v1/things/:id", [](const Request& r) {
        return Response::json(200, Json{{"name", r.params.at("id") + "|" + r.queryValue("q").value_or("?")}});
    });
    const auto client = clienttesting::clientFor(host, clock);
    // Unescaped, the slash would split the id into two path segments and the question mark would
    // start the query, so the route would not match or would see a shorter id.
    const QString id = QString::fromUtf8("a/b c?é");
    // Each of these would change the value if sent raw: a plus can be read as a space, & starts
    // another parameter, # ends the query and % begins an escape.
    const QString query = QString::fromUtf8("x+y & z=1 #2 100% ü");
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"things", id}, true, {{"q", query}})));
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, id + "|" + query);
}

void TestSending::changesThatFailAfterLeavingAreSentOnce_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("PATCH") << QByteArray("PATCH");
    QTest::newRow("PUT") << QByteArray("PUT");
    QTest::newRow("DELETE") << QByteArray("DELETE");
}

void TestSending::changesThatFailAfterLeavingAreSentOnce()
{
    QFETCH(QByteArray, method);
    testsupport::RunningHost host;
    VirtualClock clock;
    // Five faults for one expected request: a resend would meet the same fault and show in the
    // count, instead of failing because nothing was scripted.
    host->script(method.toStdString(), "/v1/stories/:id", faults::dropAfterHeaders(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    // A DELETE is built without a body, while the other methods carry an empty one; the rule of
    // sending once holds for both kinds.
    const HostRequest request = method == "DELETE" ? client.deleteRequest({"stories", "s1"})
                                                   : client.request(method, {"stories", "s1"}, StoryClient::EmptyBody{});
    Pending<NamedRecord> change(client.send<NamedRecord>(request));
    QVERIFY(change.waitUntilDone());
    const auto error = change.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(error->errorDescription(), QString("Quillmere is not answering right now."));
    QCOMPARE(error->recoverySuggestion(), std::optional<QString>("Try again in a moment."));
    // Once the headers have gone out, the client cannot know whether the host has already acted,
    // and a resend might apply the change twice. So no retry may be waiting on the clock.
    QCOMPARE(clock.pending(), 0);
    clock.advance(60'000);
    // A request made after the clock has moved acts as a barrier: if it has been answered, a stray
    // resend would have had time to reach the host and be counted.
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count(method.toStdString(), "/v1/stories/:id"), 1);
}

void TestSending::aFailedReadIsSentTwiceThenGivesUp()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::dropAfterHeaders(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QTRY_VERIFY(host->count("GET", "/v1/library") >= 1);
    // The first attempt fails; the second waits for the pause.
    QTRY_COMPARE(clock.pending(), 1);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 1);
    // The pause is 600 ms and is tested at its edge: after 599 there is still one request, and one
    // more millisecond sends the second.
    clock.advance(599);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 1);
    QVERIFY(!read.isDone());
    clock.advance(1);
    QVERIFY(read.waitUntilDone());
    QCOMPARE(host->count("GET", "/v1/library"), 2);
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    // Never a third time.
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 2);
}

void TestSending::aFailedReadSucceedsOnTheSecondTry()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // Scripts for the same route are used up in the order added, so the first request is dropped
    // and the second gets the record.
    host->script("GET", "/v1/library", faults::dropAfterHeaders());
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "second"}}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QTRY_COMPARE(clock.pending(), 1);
    clock.advance(600);
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, QString("second"));
    QCOMPARE(host->count("GET", "/v1/library"), 2);
}

void TestSending::aRefusedConnectionIsRetriedOnce()
{
    VirtualClock clock;
    // Nothing listens on this port, so the attempt fails before a request can leave. Plain http is
    // accepted here because the address is the loopback.
    const auto endpoint = *HostEndpoint::make(
        QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(clienttesting::closedPort())));
    const StoryClient client(endpoint, "k", clienttesting::virtualTiming(clock));
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    // No host counts the attempts in this test. The timer for the pause shows that a retry is
    // coming, and its absence at the end shows that there is no third try.
    QTRY_COMPARE(clock.pending(), 1);
    QVERIFY(!read.isDone());
    clock.advance(600);
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(clock.pending(), 0);
}

void TestSending::cancellingDuringTheRetryPauseIsNotUnreachable()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::dropAfterHeaders(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"}), cancel));
    QTRY_COMPARE(clock.pending(), 1);
    cancel.cancel();
    QVERIFY(read.waitUntilDone());
    QVERIFY(read.error<RequestCancelled>());
    // The first attempt had already failed when the cancellation came, and that failure must not
    // be what the caller hears about.
    QVERIFY(!read.error<StoryClientError>());
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

void TestSending::aStalledReadIsRetriedOnceThenFails()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::stallAfterHeaders(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QTRY_VERIFY(host->count("GET", "/v1/library") >= 1);
    // The headers have to be in before virtual time moves. Part of the reply arriving after the
    // advance could restart the idle wait and shift the 12 s edge tested next.
    settle();
    clock.advance(11'999);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QVERIFY(!read.isDone());
    QCOMPARE(host->count("GET", "/v1/library"), 1);
    clock.advance(1);  // idle for 12 s: the read is abandoned and tried again after the pause
    QTRY_COMPARE(clock.pending(), 1);
    clock.advance(600);
    QTRY_VERIFY(host->count("GET", "/v1/library") >= 2);
    settle();
    // The second attempt gets a full idle wait of its own; the time the first one used up is not
    // deducted.
    clock.advance(12'000);
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 2);
}

void TestSending::aSlowDripThatNeverIdlesSucceeds()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // Shared by the test, which orders each piece, and the scripted reply, which writes it, so it
    // lives as long as either needs it.
    auto control = std::make_shared<faults::StreamControl>();
    host->script("GET", "/v1/library", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    const std::string body = R"({"name":"dripped slowly, byte by byte"})";
    int sent = 0;
    // 5 s of silence before each piece: far longer in all than the 12 s idle
    // wait, but never idle for that long.
    for (size_t at = 0; at < body.size(); at += 4) {
        clock.advance(5'000);
        control->send(body.substr(at, 4));
        ++sent;
        // The piece must reach the client before the clock moves again. If pieces lagged behind,
        // three advances would add up to 15 s of apparent silence and the read would be abandoned.
        QTRY_VERIFY(control->written() >= sent);
        QVERIFY(clienttesting::laterRequestAnswered(host));
        // Holds even after the last piece: the JSON is complete by then, but the reply has not
        // ended until end() is called.
        QVERIFY(!read.isDone());
    }
    control->end();
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, QString("dripped slowly, byte by byte"));
    // The body has 39 characters, so it goes out in 10 pieces of at most 4, and 10 times 5 s is 50
    // s, above the 36 s asked for here.
    QVERIFY(clock.elapsedMs() > 12'000 * 3);
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

void TestSending::cancellingATransferAbortsIt()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    auto control = std::make_shared<faults::StreamControl>();
    host->script("GET", "/v1/library", faults::commanded(control));
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"}), cancel));
    // An unfinished piece of JSON puts the transfer under way, so the cancellation has to abort a
    // reply that is partly received.
    control->send("{\"na");
    QTRY_VERIFY(control->written() >= (1));
    settle();
    cancel.cancel();
    QVERIFY(read.waitUntilDone());
    QVERIFY(read.error<RequestCancelled>());
    // The host notices the connection went away.
    for (int i = 0; i < 20 && !control->clientLeft(); ++i) {
        control->send("\n");
        control->waitClientLeft(std::chrono::milliseconds(50));
    }
    QVERIFY(control->clientLeft());
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

void TestSending::redirectsStayOnTheSameOrigin()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    Response sameOrigin = Response::json(302, Json::object());
    sameOrigin.headers.emplace_back("Location", host->baseUrl() + "/moved");
    host->script("GET", "/v1/library", sameOrigin);
    host->script("GET", "/v1/moved", Response::json(200, Json{{"name", "moved"}}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<NamedRecord> followed(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(followed.waitUntilDone());
    QCOMPARE(followed.result().name, QString("moved"));
    // The redirected request is a new one, and it must carry the key again because it stays on the
    // same origin.
    QCOMPARE(host->requests("GET", "/v1/moved").at(0).header("Authorization"),
             std::string("Bearer ") + kTestAccessKey);

    // Another origin (same server, other host name): not followed, the key stays home.
    Response elsewhere = Response::json(302, Json::object());
    // An origin is scheme, host name and port together, so a different name makes it another
    // origin even though the port is the same.
    elsewhere.headers.emplace_back("Location", "http://localhost:" + std::to_string(host->port()) + "/v1/moved");
    host->script("GET", "/v1/library", elsewhere);
    Pending<NamedRecord> refused(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(refused.waitUntilDone());
    const auto error = refused.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    // The one request counted is from the redirect followed above. The refused redirect adds none,
    // and it is not retried either.
    QCOMPARE(host->count("GET", "/v1/moved"), 1);
    QCOMPARE(clock.pending(), 0);
}

void TestSending::insecureAddressesAreRefused()
{
    // A request aimed by hand at plain http on another machine never leaves.
    VirtualClock clock;
    const StoryClient client(*HostEndpoint::make(QUrl("https://stories.example.test/v1")), "k",
                             clienttesting::virtualTiming(clock));
    // Built properly and then pointed elsewhere, so the check on the endpoint's address has
    // already passed and the refusal has to come from send itself.
    HostRequest request = client.get({"library"});
    request.url = QUrl("http://stories.example.test/v1/library");
    Pending<NamedRecord> read(client.send<NamedRecord>(request));
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(clock.pending(), 0);
}

void TestSending::atMostSixConnectionsPerHost()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::stallAfterHeaders(), 8);
    const auto client = clienttesting::clientFor(host, clock);
    std::vector<CancelToken> tokens(8);
    // Held by pointer, so that growing the vector moves the pointers and leaves each running
    // Pending where it is.
    std::vector<std::unique_ptr<Pending<NamedRecord>>> reads;
    for (auto& token : tokens)
        reads.push_back(std::make_unique<Pending<NamedRecord>>(client.send<NamedRecord>(client.get({"library"}), token)));
    QTRY_COMPARE(host->count("GET", "/v1/library"), 6);
    // No later request can serve as a barrier here: it would wait for a
    // connection to this host like the seventh read.
    settle();
    QCOMPARE(host->count("GET", "/v1/library"), 6);
    // Aborting one stalled read frees its connection, and the seventh request must then go out
    // without further prompting.
    tokens[0].cancel();
    QTRY_COMPARE(host->count("GET", "/v1/library"), 7);
    // The first token is cancelled a second time here, which must do no harm.
    for (auto& token : tokens)
        token.cancel();
    for (auto& read : reads) {
        QVERIFY(read->waitUntilDone());
        QVERIFY(read->error<RequestCancelled>());
    }
    // The eighth read was cancelled in the same loop as those holding connections, before the
    // event loop could turn, so it never reached the host.
    QCOMPARE(host->count("GET", "/v1/library"), 7);
}

void TestSending::fixedTexts()
{
    const auto unreachable = StoryClientError::unreachable("connection refused");
    // The reason "connection refused" does not appear in the text shown to the user; unlike the
    // detail of an unreadable answer, it is not passed on as the suggestion either.
    QCOMPARE(unreachable.errorDescription(), QString("Quillmere is not answering right now."));
    QCOMPARE(unreachable.recoverySuggestion(), std::optional<QString>("Try again in a moment."));
    QCOMPARE(StoryClientError::unreadable("").recoverySuggestion(), std::optional<QString>());
    QCOMPARE(StoryClientError::unreadable("at turns[0]: missing").recoverySuggestion(),
             std::optional<QString>("at turns[0]: missing"));
    QCOMPARE(StoryClientError::interrupted().errorDescription(), QString("This passage didn't finish."));
    QCOMPARE(StoryClientError::interrupted().recoverySuggestion(), std::optional<QString>("Your story is as you left it."));
    // Both statuses give the same text, yet the errors must differ, because equality includes the
    // status. The comparisons of whole errors in the tests above rely on this.
    QVERIFY(!(StoryClientError::host(500, "", "") == StoryClientError::host(503, "", "")));
}

void TestSending::aKeyWithALineBreakNeverLeaves()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // Put into a header as it is, the line break would end the Authorization line and turn the
    // rest of the key into a header of its own. The request has to fail before anything is sent.
    const auto client = clienttesting::clientFor(host, clock, "key\r\nX-Injected: 1");
    Pending<NamedRecord> read(client.send<NamedRecord>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    // Another try would carry the same key, so none may be scheduled. The barrier below then
    // confirms that the host saw no request at all.
    QCOMPARE(clock.pending(), 0);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(host->count("GET", "/v1/library"), 0);
}

// Runs the tests under a QCoreApplication, which gives the sockets and coroutines their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestSending)
#include "tst_sending.moc"
