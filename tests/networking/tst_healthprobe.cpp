#include "clienttesting.h"
#include "faults.h"
#include "healthresponse.h"
#include "hoststate.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

namespace {

const char* const kHealth = "/v1/health";

// Waits until the host has seen `n` probes and the client has taken the last
// answer in: it is then pausing (one timer on the clock) or done.
bool probesSeen(testsupport::RunningHost& host, int n)
{
    QDeadlineTimer deadline(10'000);
    while (host->count("GET", kHealth) < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return host->count("GET", kHealth) >= n;
}

bool pausing(VirtualClock& clock)
{
    QDeadlineTimer deadline(10'000);
    while (clock.pending() != 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.pending() == 1;
}

} // namespace

class TestHealthProbe : public QObject {
    Q_OBJECT
private slots:
    void probeNeverCarriesTheKey();
    void healthyAtOnce();
    void waitsOutPassingTrouble_data();
    void waitsOutPassingTrouble();
    void stopsAtOnce_data();
    void stopsAtOnce();
    void givesUpAtTheDeadline();
    void zeroAllowanceProbesOnce();
    void cancelledBeforeItStartsSendsNothing();
    void cancelledWhilePausingThrowsTheLastFailure();
    void unreachableHostIsWaitedFor();
};

void TestHealthProbe::probeNeverCarriesTheKey()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const HostRequest probe = client.healthProbeRequest();
    QCOMPARE(probe.method, QByteArray("GET"));
    QCOMPARE(probe.url, QUrl(host.baseUrl().toString() + QStringLiteral("/health")));
    QVERIFY(!probe.url.hasQuery());
    QCOMPARE(probe.timeoutMs, 12'000);
    QCOMPARE(probe.header("Accept"), QByteArray("application/json"));
    QVERIFY(!probe.hasHeader("Authorization"));
    QVERIFY(!probe.body);

    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000));
    QVERIFY(wait.waitUntilDone());
    wait.result();
    QCOMPARE(host->count("GET", kHealth), 1);
    QVERIFY(!host->requests().front().hasHeader("Authorization"));
    QCOMPARE(host->requests().front().target, std::string(kHealth));
}

void TestHealthProbe::healthyAtOnce()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    {
        auto guard = host->lock();
        host->state().writerAvailable = false;
    }
    const auto client = clienttesting::clientFor(host, clock);
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000));
    QVERIFY(wait.waitUntilDone());
    const auto health = wait.result();
    QCOMPARE(health.status, QStringLiteral("ok"));
    QVERIFY(!health.writerAvailable);
    QCOMPARE(health.writers.size(), 1);
}

void TestHealthProbe::waitsOutPassingTrouble_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("408") << 408;
    QTest::newRow("429") << 429;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
    QTest::newRow("599") << 599;
}

void TestHealthProbe::waitsOutPassingTrouble()
{
    QFETCH(int, status);
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", kHealth, Response::error(status, "busy", "Busy."), 3);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY(probesSeen(host, attempt));
        QVERIFY(pausing(clock));
        // The next probe waits for the whole quarter second.
        clock.advance(249);
        QVERIFY(clienttesting::laterRequestAnswered(host, clienttesting::Later::library));
        QCOMPARE(host->count("GET", kHealth), attempt);
        clock.advance(1);
    }
    QVERIFY(wait.waitUntilDone());
    QCOMPARE(wait.result().status, QStringLiteral("ok"));
    QCOMPARE(host->count("GET", kHealth), 4);
}

void TestHealthProbe::stopsAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    const QByteArray error = R"({"code":"nope","message":"No."})";
    QTest::newRow("401") << 401 << error << int(StoryClientError::Kind::host);
    QTest::newRow("403") << 403 << error << int(StoryClientError::Kind::host);
    QTest::newRow("404") << 404 << error << int(StoryClientError::Kind::host);
    QTest::newRow("400") << 400 << error << int(StoryClientError::Kind::host);
    QTest::newRow("200 not a health record") << 200 << QByteArray(R"({"status":5})")
                                             << int(StoryClientError::Kind::unreadable);
    QTest::newRow("200 not json") << 200 << QByteArray("<html>ok</html>") << int(StoryClientError::Kind::unreadable);
}

void TestHealthProbe::stopsAtOnce()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", kHealth, faults::rawBody(status, body.toStdString()), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000));
    QVERIFY(wait.waitUntilDone());
    const auto error = wait.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(int(error->kind()), kind);
    if (error->isHost()) {
        QCOMPARE(*error, StoryClientError::host(status, QStringLiteral("nope"), QStringLiteral("No.")));
    }
    QCOMPARE(host->count("GET", kHealth), 1);
    QCOMPARE(clock.pending(), 0);
}

void TestHealthProbe::givesUpAtTheDeadline()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", kHealth, Response::error(503, "", ""), 100);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(1'000));
    // Probes at 0, 250, 500 and 750 ms are followed by pauses; the one at
    // 1000 ms fails at the deadline and ends the wait.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QVERIFY(probesSeen(host, attempt));
        QVERIFY(pausing(clock));
        clock.advance(250);
    }
    QVERIFY(wait.waitUntilDone());
    const auto error = wait.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::host(503, QString(), QString()));
    QCOMPARE(host->count("GET", kHealth), 5);
}

void TestHealthProbe::zeroAllowanceProbesOnce()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", kHealth, Response::error(503, "maintenance", "Back soon."), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(0));
    QVERIFY(wait.waitUntilDone());
    QCOMPARE(wait.error<StoryClientError>(),
             StoryClientError::host(503, QStringLiteral("maintenance"), QStringLiteral("Back soon.")));
    QCOMPARE(host->count("GET", kHealth), 1);
    QCOMPARE(clock.pending(), 0);
}

void TestHealthProbe::cancelledBeforeItStartsSendsNothing()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    cancel.cancel();
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000, cancel));
    QVERIFY(wait.waitUntilDone());
    QCOMPARE(wait.error<StoryClientError>(), StoryClientError::unreachable(QStringLiteral("not started")));
    QVERIFY(clienttesting::laterRequestAnswered(host, clienttesting::Later::library));
    QCOMPARE(host->count("GET", kHealth), 0);
}

void TestHealthProbe::cancelledWhilePausingThrowsTheLastFailure()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", kHealth, Response::error(429, "slow_down", "Easy."), 5);
    const auto client = clienttesting::clientFor(host, clock);
    CancelToken cancel;
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(10'000, cancel));
    QVERIFY(probesSeen(host, 1));
    QVERIFY(pausing(clock));
    cancel.cancel();
    QVERIFY(wait.waitUntilDone());
    QCOMPARE(wait.error<StoryClientError>(), StoryClientError::host(429, QStringLiteral("slow_down"), QStringLiteral("Easy.")));
    QVERIFY(clienttesting::laterRequestAnswered(host, clienttesting::Later::library));
    QCOMPARE(host->count("GET", kHealth), 1);
}

void TestHealthProbe::unreachableHostIsWaitedFor()
{
    VirtualClock clock;
    const auto endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(clienttesting::closedPort())));
    QVERIFY(endpoint);
    const StoryClient client(*endpoint, QStringLiteral("key"), clienttesting::virtualTiming(clock));
    Pending<HostAPI::HealthResponse> wait(client.awaitHealth(1'000));
    // Each probe is a GET that the transport tries twice, 0.6 s apart; then
    // the wait pauses a quarter second while the allowance lasts.
    QVERIFY(pausing(clock));
    clock.advance(600); // the first probe's second try fails at 600 ms
    QVERIFY(pausing(clock));
    clock.advance(250); // the wait's pause; the second probe starts at 850 ms
    QVERIFY(pausing(clock));
    clock.advance(600); // its second try fails at 1450 ms, past the deadline
    QVERIFY(wait.waitUntilDone());
    const auto error = wait.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QVERIFY(error->reason() != QStringLiteral("not started"));
}

QTEST_GUILESS_MAIN(TestHealthProbe)
#include "tst_healthprobe.moc"
