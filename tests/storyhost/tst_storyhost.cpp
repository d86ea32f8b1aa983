/*
 * Checks the host's basic HTTP behaviour: the health answer, the matching of routes, scripted
 * answers, the record of requests and the claim on a port. Each test starts its own host on the
 * loopback address, sets up what it needs on it, and then fetches from it with plain GET requests.
 * What the host recorded is compared with what was sent.
 */
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace storyhost;

class TestStoryHost : public QObject {
    Q_OBJECT
private slots:
    void healthAnswersWithTheHostsKeys();
    void routesMatchOneRawSegmentPerParameter();
    void scriptedAnswersTakePrecedenceThenRunOut();
    void recordsTheRawTargetAndHeaders();
    void aTakenPortIsRefused();
};

void TestStoryHost::healthAnswersWithTheHostsKeys()
{
    testsupport::RunningHost host;
    const auto fetched = testsupport::httpGet(host.baseUrl().toString() + "/health");
    QCOMPARE(fetched.status, 200);
    const QJsonObject body = QJsonDocument::fromJson(fetched.body).object();
    // Only the presence of the keys is checked, not their values; the message names the one that
    // is missing.
    for (const char* key : {"status", "product", "version", "comfyReady", "writerAvailable", "helperAvailable",
                            "portraitsReady", "writers"})
        QVERIFY2(body.contains(QLatin1String(key)), key);
}

void TestStoryHost::routesMatchOneRawSegmentPerParameter()
{
    testsupport::RunningHost host;
    // Routes are registered with the full path, while baseUrl() already ends in /v1, so the
    // requests below leave it out.
    host->route("GET", "/v1/things/:id", [](const Request& r) {
        return Response::json(200, Json{{"id", r.params.at("id")}});
    });
    // The path is split before it is decoded: a%2Fb is one segment and reaches the handler as
    // "a/b". With a plain slash it is two segments, which :id does not match.
    auto fetched = testsupport::httpGet(QUrl(host.baseUrl().toString() + "/things/a%2Fb"));
    QCOMPARE(fetched.status, 200);
    QCOMPARE(QJsonDocument::fromJson(fetched.body).object().value("id").toString(), QString("a/b"));
    fetched = testsupport::httpGet(QUrl(host.baseUrl().toString() + "/things/a/b"));
    QCOMPARE(fetched.status, 404);
}

void TestStoryHost::scriptedAnswersTakePrecedenceThenRunOut()
{
    testsupport::RunningHost host;
    // The 2 is how many times this answer is given. The third request gets the normal 200 again,
    // and all three are counted.
    host->script("GET", "/v1/health", Response::error(503, "busy", "Try later."), 2);
    const QUrl health(host.baseUrl().toString() + "/health");
    QCOMPARE(testsupport::httpGet(health).status, 503);
    QCOMPARE(testsupport::httpGet(health).status, 503);
    QCOMPARE(testsupport::httpGet(health).status, 200);
    QCOMPARE(host->count("GET", "/v1/health"), 3);
}

void TestStoryHost::recordsTheRawTargetAndHeaders()
{
    testsupport::RunningHost host;
    // fromEncoded() keeps %2B as written, so the test knows the exact bytes that should be
    // recorded.
    testsupport::httpGet(QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(host->port()) +
                                           "/v1/health?q=a%2Bb&x=1"));
    const auto recorded = host->requests("GET", "/v1/health");
    QCOMPARE(recorded.size(), size_t(1));
    QCOMPARE(QString::fromStdString(recorded[0].target), QString("/v1/health?q=a%2Bb&x=1"));
    // The target stays raw, but the query value is decoded: %2B becomes a plus sign, not a space.
    QCOMPARE(QString::fromStdString(*recorded[0].queryValue("q")), QString("a+b"));
    QVERIFY(recorded[0].hasHeader("host"));
}

void TestStoryHost::aTakenPortIsRefused()
{
    // Two hosts on one port would split a client's connections between them,
    // each knowing its own keys and stories; the second one must not start.
    testsupport::RunningHost first;
    StoryHost second;
    // The fixture picks its own port, so a bare StoryHost is used to ask for one that is taken.
    // The request after it shows that the first host still answers.
    QVERIFY(!second.start(first->port()));
    QCOMPARE(testsupport::httpGet(first.baseUrl().toString() + "/health").status, 200);
}

// A core application without a GUI is enough, as the tests need an event loop for networking but
// no windows.
QTEST_GUILESS_MAIN(TestStoryHost)
#include "tst_storyhost.moc"
