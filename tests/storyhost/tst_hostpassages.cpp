/*
 * Drives the host's turn, retry and live routes over real HTTP and checks statuses, frames and the
 * story's revision. The passage tests seed story s1 under the host's lock, let the lock go, and
 * then send requests one after another, so each step builds on the revision the last one left.
 * send() waits for the full answer, and small helpers read the error code, the frames or the
 * stored revision. The last test uses a second thread to check the order in which an arriving
 * request is checked, counted, held and answered.
 */
#include "hoststate.h"
#include "stories.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <atomic>
#include <thread>

using namespace storyhost;

namespace {

// One finished exchange. The status stays 0 if no HTTP status ever came, since an absent attribute
// converts to 0.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one request with the test key and blocks in a local event loop until the reply has
// finished. Each call has its own manager, so no connection is carried over from an earlier call,
// such as one the host has dropped.
Answer send(const testsupport::RunningHost& host, const QByteArray& method, const QString& path,
            const QByteArray& body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(host.baseUrl().toString() + path));
    request.setRawHeader("Authorization", QByteArray("Bearer ") + kTestAccessKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Everything needed is copied out here, because the reply belongs to the manager and can't
    // outlive this function.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                  reply->error()};
    reply->deleteLater();
    return answer;
}

// A body that is not a single JSON object, such as a stream of several frames, parses to an empty
// object and gives an empty code. The accepted rows rely on that.
QString codeOf(const Answer& answer)
{
    return QJsonDocument::fromJson(answer.body).object().value("code").toString();
}

// Whole frames received, none of them the passage's end.
int frameCount(const Answer& answer)
{
    // The end frame gives -1, so a passage that was completed can never match an expected number
    // of frames.
    if (answer.body.contains(R"("type":"done")"))
        return -1;
    // Each frame ends with a newline, so a frame cut off midway is not counted.
    return int(answer.body.count('\n'));
}

// Takes the host's lock itself, so the tests close their own locked scope before calling it. The
// story s1 must have been seeded, as the result of the search is used unchecked.
int storyRevision(testsupport::RunningHost& host)
{
    auto guard = host->lock();
    return findStory(host->state(), "s1")->at("revision").get<int>();
}

} // namespace

class TestHostPassages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this table by its _data suffix and runs the test of the same name once per
    // row.
    void aStaleRevisionIsRefused_data();
    void aStaleRevisionIsRefused();
    void aDroppedPassageEndsAsScripted();
    void theLiveRouteRecordsAfterAndSettles();
    void arrivalChecksRunBeforeTheRequestShows();
};

// The seeded story stands at revision 3. A request naming 3 is accepted, one naming 2 or 1 is
// refused with 409, and one naming none is not compared at all.
void TestHostPassages::aStaleRevisionIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("turn at the story's revision")
        << "/stories/s1/turns?view=paged" << QByteArray(R"({"mode":"act","text":"Go.","expectedRevision":3})") << 200
        << QString();
    QTest::newRow("turn without a revision") << "/stories/s1/turns?view=paged"
                                             << QByteArray(R"({"mode":"act","text":"Go."})") << 200 << QString();
    QTest::newRow("turn at an older revision")
        << "/stories/s1/turns?view=paged" << QByteArray(R"({"mode":"act","text":"Go.","expectedRevision":2})") << 409
        << "revision_conflict";
    QTest::newRow("retry at an older revision") << "/stories/s1/retry?view=paged"
                                                << QByteArray(R"({"expectedRevision":1})") << 409
                                                << "revision_conflict";
    QTest::newRow("retry at the story's revision") << "/stories/s1/retry?view=paged"
                                                   << QByteArray(R"({"expectedRevision":3})") << 200 << QString();
}

void TestHostPassages::aStaleRevisionIsRefused()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    // A new host for each row, so an accepted turn can't raise the revision that the next row
    // starts from.
    testsupport::RunningHost host;
    {
        auto guard = host->lock();
        seedStory(host->state(), "s1", 2);
    }
    const Answer answer = send(host, "POST", path, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(codeOf(answer), code);
    // An accepted request has been stored by the time its answer ends, taking 3 to 4; a refused
    // one must leave 3 untouched.
    QCOMPARE(storyRevision(host), status == 200 ? 4 : 3);
}

void TestHostPassages::aDroppedPassageEndsAsScripted()
{
    testsupport::RunningHost host;
    {
        auto guard = host->lock();
        seedStory(host->state(), "s1", 2);
        // Scripted drops are used up in order, one per passage begun. The refused turn below takes
        // none, so the second entry is still there for the last turn.
        host->state().turnFaults["s1"] = {{.framesBeforeDrop = 2, .outcome = HostState::DroppedPassage::stillWriting},
                                          {.framesBeforeDrop = 1, .outcome = HostState::DroppedPassage::finished}};
    }
    // Two frames, then the connection drops; the host keeps writing the passage. Qt's manager may take
    // a chunked body cut at a chunk boundary for a whole one, so the frames tell, not its error.
    Answer dropped = send(host, "POST", "/stories/s1/turns?view=paged", R"({"mode":"act","text":"Go."})");
    QCOMPARE(frameCount(dropped), 2);
    // The passage is still being written, so the revision has not moved from 3 yet.
    QCOMPARE(storyRevision(host), 3);
    {
        auto guard = host->lock();
        QVERIFY(host->state().livePassages.count("s1"));
    }
    // Refused while it is written; the live route then streams and settles it as the move.
    QCOMPARE(codeOf(send(host, "POST", "/stories/s1/turns?view=paged", R"({"mode":"act","text":"Run."})")),
             QString("generation_in_progress"));
    const Answer live = send(host, "GET", "/stories/s1/live?view=paged");
    QCOMPARE(live.status, 200);
    QVERIFY(live.body.contains(R"("type":"done")"));
    {
        auto guard = host->lock();
        // The reference points into the host's state, so it is read only while the guard is held.
        const Json& story = *findStory(host->state(), "s1");
        // The last turn is "Go.", which shows that the refused "Run." left nothing behind.
        QCOMPARE(story["turns"].back()["action"]["text"].get<std::string>(), std::string("Go."));
        QCOMPARE(story["revision"].get<int>(), 4);
    }
    // The next one drops after a frame but is written all the same.
    dropped = send(host, "POST", "/stories/s1/turns?view=paged", R"({"mode":"act","text":"Run."})");
    QCOMPARE(frameCount(dropped), 1);
    // One frame reached the client, yet the revision went from 4 to 5, so a lost connection does
    // not mean a lost turn.
    QCOMPARE(storyRevision(host), 5);
}

void TestHostPassages::theLiveRouteRecordsAfterAndSettles()
{
    testsupport::RunningHost host;
    {
        auto guard = host->lock();
        seedStory(host->state(), "s1", 2);
    }
    // With no passage being written, a known story answers 204 with or without "after"; an unknown
    // one answers 404.
    QCOMPARE(send(host, "GET", "/stories/s1/live?after=3&view=paged").status, 204);
    QCOMPARE(send(host, "GET", "/stories/s1/live?view=paged").status, 204);
    QCOMPARE(send(host, "GET", "/stories/nowhere/live?view=paged").status, 404);
    auto guard = host->lock();
    // All three requests are recorded in order, even the one for the unknown story; a missing
    // "after" is kept as an empty string.
    QCOMPARE(host->state().liveAfters, std::vector<std::string>({"3", "", ""}));
}

void TestHostPassages::arrivalChecksRunBeforeTheRequestShows()
{
    // A test that waits for a request to arrive and then reads what its
    // arrival check saw finds the check already run: the request is counted
    // and held only after its checks, and answered after that.
    testsupport::RunningHost host;
    std::atomic<bool> checked{false};
    // Starts at -1, so a check that never ran can't pass for one that saw a count of 0.
    std::atomic<int> countedAtCheck{-1};
    host->onArrival("GET", "/v1/health", [&](const Request&) {
        countedAtCheck = host->count("GET", "/v1/health");
        checked = true;
    });
    // The hold must be in place before the request is sent, or the request would be answered at
    // once.
    auto held = host->hold("GET", "/v1/health");
    // Plain variables are enough here: the waiter writes them and this thread reads them only
    // after join().
    bool checkedOnceCounted = false;
    int heldOnceCounted = 0;
    // The request below blocks the main thread until it is released, so another thread has to
    // watch for it and release it. Both values are read before release(), while the request is
    // still waiting.
    std::thread waiter([&] {
        host->waitForCount("GET", "/v1/health", 1);
        checkedOnceCounted = checked.load();
        heldOnceCounted = held->arrived();
        held->release();
    });
    QCOMPARE(testsupport::httpGet(host.baseUrl().toString() + "/health").status, 200);
    waiter.join();
    QVERIFY(checkedOnceCounted);
    QCOMPARE(heldOnceCounted, 1);
    // The check saw 0 because it ran before its own request was counted.
    QCOMPARE(countedAtCheck.load(), 0);
    // The check captures local variables by reference, so it must not outlive this test. The
    // request after it shows that it is really gone.
    host->clearArrivalChecks();
    checked = false;
    testsupport::httpGet(host.baseUrl().toString() + "/health");
    QVERIFY(!checked);
}

QTEST_GUILESS_MAIN(TestHostPassages)
#include "tst_hostpassages.moc"
