// The transport under the host client: kept connections and what happens when
// they go stale, proxies, compression, IPv6 fallback and the queue of
// requests waiting for a connection, against the stand-in host.

#include "clienttesting.h"
#include "faults.h"
#include "httpexchange.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <set>

using namespace storyhost;
using testsupport::Pending;

namespace {

// The smallest body a read can decode: an object with a required "name". Each scripted answer gets
// its own name, so comparing the name shows which answer came back.
struct Named {
    QString name;
    static constexpr auto wireFields() { return std::tuple{wire::required("name", &Named::name)}; }
};

// A stand-in host on http or https; over https the client trusts its
// certificate for as long as this lives.
class SchemeHost {
public:
    // The authority is set through a static call and not on one client, so it has to be in place
    // before a client makes its first https request.
    explicit SchemeHost(StoryHost::Scheme scheme) : m_host(scheme)
    {
        if (scheme == StoryHost::Scheme::https)
            HttpExchange::setCertificateAuthorities(QByteArray::fromStdString(StoryHost::certificateAuthority()));
        m_started = m_host.start();
    }
    // Clears the authorities after an http host too, where none were set. Two of these alive at
    // once would share the setting, and the first to go would take it from the other.
    ~SchemeHost() { HttpExchange::setCertificateAuthorities({}); }
    bool started() const { return m_started; }
    StoryHost* operator->() { return &m_host; }
    // Takes the address from the host at the moment of the call, so tests check started() first.
    // The client's timing runs on the given virtual clock, not on real time.
    StoryClient client(VirtualClock& clock) const
    {
        return StoryClient(*HostEndpoint::make(QUrl(QString::fromStdString(m_host.baseUrl()))),
                           QString::fromLatin1(kTestAccessKey), clienttesting::virtualTiming(clock));
    }

private:
    StoryHost m_host;
    bool m_started = false;
};

// An HTTP proxy on loopback that notes every request line it is given and
// tunnels CONNECT to its target.
class RecordingProxy : public QObject {
public:
    // Port 0 lets the system pick a free port, which port() then reports.
    RecordingProxy()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting clients, so the queue is
            // emptied each time.
            while (QTcpSocket* client = m_server.nextPendingConnection())
                serve(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requestLines() const { return m_lines; }

private:
    // Gathers the request head until its blank line, notes the first line, then either refuses the
    // request or opens a socket to the target and passes bytes both ways. The client socket
    // carries the whole exchange: when it disconnects, everything made for it goes too.
    void serve(QTcpSocket* client)
    {
        // On the heap because the head can arrive over several readyRead signals, long after
        // serve() has returned. It is freed with the socket.
        auto* head = new QByteArray;
        connect(client, &QObject::destroyed, this, [head] { delete head; });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client, head] {
            // Once the tunnel is claimed, the bytes must stay in the socket for the handlers
            // connected below. Reading them here would swallow the start of the TLS handshake.
            if (client->property("tunnel").isValid())
                return;
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray line = head->left(head->indexOf("\r\n"));
            // Noted before the method is checked, so a request that is refused still shows in
            // requestLines().
            m_lines.append(line);
            const QList<QByteArray> parts = line.split(' ');
            // Only CONNECT is served. A plain forwarded request gets a 405 and the connection is
            // closed.
            if (parts.size() < 2 || parts.at(0) != "CONNECT") {
                client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QByteArray target = parts.at(1);
            const qsizetype colon = target.lastIndexOf(':');
            // A child of the client socket, so it is deleted along with it.
            auto* upstream = new QTcpSocket(client);
            // Set before the target answers: from here until the relays are connected, whatever
            // the client sends waits in its buffer.
            client->setProperty("tunnel", true);
            // Bytes that came in the same read as the head already belong to the target. The 4
            // skips the blank line's "\r\n\r\n".
            const QByteArray early = head->mid(end + 4);
            // The client hears 200 only once the target is reached. The order after that keeps the
            // bytes in sequence: first those that came with the head, then those buffered while
            // connecting, then the live relay.
            connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!early.isEmpty())
                    upstream->write(early);
                connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
                connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
                // No new readyRead comes for bytes that arrived before the relay was connected, so
                // they are passed on by hand.
                if (client->bytesAvailable() > 0)
                    upstream->write(client->readAll());
            });
            upstream->connectToHost(QString::fromLatin1(target.left(colon)), quint16(target.mid(colon + 1).toUShort()));
        });
    }

    QTcpServer m_server;
    QList<QByteArray> m_lines;
};

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
public:
    // Keeps the name as a pointer, so it must outlive this object, as a string literal does. A
    // null value unsets the variable instead of setting it.
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // m_had tells a variable that was unset from one that was set but empty, so each goes back
        // to what it was.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The client's port stands for its connection: requests on one kept connection share it. Ports
// 50001, 50001 and 50002 give a set of two, so two connections.
std::set<int> connectionsOf(const std::vector<Request>& requests)
{
    std::set<int> ports;
    for (const auto& r : requests)
        ports.insert(r.peerPort);
    return ports;
}

} // namespace

// Each test has its own host and its own virtual clock. Timers on that clock fire only when the
// test advances it, while sockets and libcurl run in real time; settle() and the waits let that
// real work happen.
class TestTransport : public QObject {
    Q_OBJECT
private slots:
    void readsShareOneKeptConnection_data();
    void readsShareOneKeptConnection();
    void aChangeOnAWarmConnectionThatClosesUnansweredReachesTheHostOnce();
    void aReadOnAStaleKeptConnectionIsSentAtMostTwice();
    void aKeptConnectionTheHostClosedIsNotUsedAgain();
    void aGzipAnswerIsDecoded();
    void theHttpsProxyOfTheEnvironmentIsUsed();
    void aNameWhoseIPv6AddressIsSilentFallsBackToIPv4();
    void aRequestQueuedBehindBusyConnectionsIsNotTimedOutBeforeItIsSent();
    void aReplyArrivingAfterItsClockIsGoneIsStillRead();
};

void TestTransport::readsShareOneKeptConnection_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void TestTransport::readsShareOneKeptConnection()
{
    QFETCH(bool, secure);
    SchemeHost host(secure ? StoryHost::Scheme::https : StoryHost::Scheme::http);
    QVERIFY(host.started());
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "kept"}}), 20);
    const StoryClient client = host.client(clock);
    // Each read finishes before the next starts, so the kept connection is free every time.
    // Overlapping reads could rightly open more than one.
    for (int i = 0; i < 20; ++i) {
        Pending<Named> read(client.send<Named>(client.get({"library"})));
        QVERIFY(read.waitUntilDone());
        QCOMPARE(read.result().name, QString("kept"));
    }
    const auto seen = host->requests("GET", "/v1/library");
    QCOMPARE(seen.size(), size_t(20));
    QCOMPARE(connectionsOf(seen).size(), size_t(1));
}

// A change whose connection closes without an answer may already have been carried out, so it must
// not be sent again. A read first leaves a warm connection that the change could be tempted to
// use.
void TestTransport::aChangeOnAWarmConnectionThatClosesUnansweredReachesTheHostOnce()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "warm"}}));
    // Five drops for one expected request: a wrong resend would meet a drop as well and be counted
    // below.
    host->script("POST", "/v1/stories", faults::dropConnection(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Named> warm(client.send<Named>(client.get({"library"})));
    QVERIFY(warm.waitUntilDone());
    warm.result();

    Pending<Named> change(client.send<Named>(client.request("POST", {"stories"}, StoryClient::EmptyBody{})));
    QVERIFY(change.waitUntilDone());
    const auto error = change.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(clock.pending(), 0);
    // A minute of virtual time would set off a retry that was still waiting, and a later request
    // has to be answered before the host's count is read.
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    const auto changes = host->requests("POST", "/v1/stories");
    QCOMPARE(changes.size(), size_t(1));
    // It went out on a connection of its own, never on the warm one.
    QVERIFY(changes.front().peerPort != host->requests("GET", "/v1/library").front().peerPort);
}

void TestTransport::aReadOnAStaleKeptConnectionIsSentAtMostTwice()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "warm"}}));
    // More drops than the two sends expected, so a third would be recorded too and fail the count.
    host->script("GET", "/v1/library", faults::dropConnection(), 5);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Named> warm(client.send<Named>(client.get({"library"})));
    QVERIFY(warm.waitUntilDone());
    warm.result();

    Pending<Named> read(client.send<Named>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    const auto error = read.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    // libcurl sent it again on a new connection when the kept one closed
    // unanswered: that was the one retry, there is no other.
    QCOMPARE(clock.pending(), 0);
    clock.advance(60'000);
    QVERIFY(clienttesting::laterRequestAnswered(host));
    const auto seen = host->requests("GET", "/v1/library");
    // One warm read, one send on the kept connection and one resend on a new one: 1 + 1 + 1 = 3.
    // The ports below tell the last two apart.
    QCOMPARE(seen.size(), size_t(3));
    QCOMPARE(seen.at(1).peerPort, seen.at(0).peerPort);
    QVERIFY(seen.at(2).peerPort != seen.at(0).peerPort);
}

void TestTransport::aKeptConnectionTheHostClosedIsNotUsedAgain()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("GET", "/v1/library", faults::closeAfterAnswer(Response::json(200, Json{{"name", "first"}})));
    host->script("POST", "/v1/stories", Response::json(200, Json{{"name", "change"}}));
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "second"}}));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Named> first(client.send<Named>(client.get({"library"})));
    QVERIFY(first.waitUntilDone());
    QCOMPARE(first.result().name, QString("first"));
    // Gives the host's close time to reach the client, so that the next request finds the
    // connection already gone.
    testsupport::settle(40);
    Pending<Named> change(client.send<Named>(client.request("POST", {"stories"}, StoryClient::EmptyBody{})));
    QVERIFY(change.waitUntilDone());
    QCOMPARE(change.result().name, QString("change"));
    Pending<Named> second(client.send<Named>(client.get({"library"})));
    QVERIFY(second.waitUntilDone());
    QCOMPARE(second.result().name, QString("second"));
    QCOMPARE(host->count("GET", "/v1/library"), 2);
    QCOMPARE(host->count("POST", "/v1/stories"), 1);
    // Three requests on three ports: neither the change nor the second read used the closed
    // connection, and the two did not share one.
    QCOMPARE(connectionsOf(host->requests()).size(), size_t(3));
}

void TestTransport::aGzipAnswerIsDecoded()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // 200 times 9 characters is 1,800, and comparing the whole name shows that nothing was lost in
    // decoding.
    const QString name = QString("squeezed ").repeated(200);
    host->script("GET", "/v1/library", faults::gzipped(Response::json(200, Json{{"name", name.toStdString()}})));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Named> read(client.send<Named>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, name);
    const std::string accepted = host->requests().front().header("Accept-Encoding");
    QVERIFY2(accepted.find("gzip") != std::string::npos, accepted.c_str());
}

void TestTransport::theHttpsProxyOfTheEnvironmentIsUsed()
{
    SchemeHost host(StoryHost::Scheme::https);
    QVERIFY(host.started());
    RecordingProxy proxy;
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    ScopedEnvironment https("https_proxy", address);
    ScopedEnvironment upper("HTTPS_PROXY", address);
    ScopedEnvironment noProxy("no_proxy", QByteArray());
    ScopedEnvironment noProxyUpper("NO_PROXY", QByteArray());
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "proxied"}}));
    const StoryClient client = host.client(clock);
    Pending<Named> read(client.send<Named>(client.get({"library"})));
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, QString("proxied"));
    // For https the proxy sees only the tunnel's target, never the path. Exactly one line also
    // means that a single tunnel was opened.
    const QByteArray expected = "CONNECT 127.0.0.1:" + QByteArray::number(host->port()) + " HTTP/1.1";
    QCOMPARE(proxy.requestLines(), QList<QByteArray>{expected});
}

void TestTransport::aNameWhoseIPv6AddressIsSilentFallsBackToIPv4()
{
    testsupport::RunningHost host;
    // An IPv6 listener on the host's port whose queue of connections is full:
    // a new connection attempt there is dropped without a word.
    QTcpServer silent;
    silent.setListenBacklogSize(0);
    if (!silent.listen(QHostAddress::LocalHostIPv6, quint16(host->port())))
        QSKIP("No IPv6 loopback here.");
    // Otherwise the server would take connections out of the queue and it would never fill.
    silent.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    bool dropping = false;
    // Connects until one attempt gets no answer within a second: if two connect and the third does
    // not, the loop ends after three. The sockets are kept, since they are what fills the queue.
    for (int i = 0; i < 4 && !dropping; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHostIPv6, quint16(host->port()));
        dropping = !socket->waitForConnected(1000);
        fillers.push_back(std::move(socket));
    }
    if (!dropping)
        QSKIP("This system answers a full IPv6 queue instead of staying silent.");

    const QString name = QStringLiteral("localhost:%1").arg(host->port());
    HttpExchange::setResolvedAddresses({name + QStringLiteral(":[::1],127.0.0.1")});
    VirtualClock clock;
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "over IPv4"}}));
    const StoryClient client(*HostEndpoint::make(QUrl(QStringLiteral("http://%1/v1").arg(name))), "k",
                             clienttesting::virtualTiming(clock));
    // Real time, because falling back between addresses is libcurl's work and does not follow the
    // virtual clock.
    QElapsedTimer elapsed;
    elapsed.start();
    Pending<Named> read(client.send<Named>(client.get({"library"})));
    const bool done = read.waitUntilDone();
    // Put back before any check, because a failing QVERIFY returns at once and would leave the
    // mapping for the tests that follow.
    HttpExchange::setResolvedAddresses({});
    QVERIFY(done);
    QCOMPARE(read.result().name, QString("over IPv4"));
    // Well inside one idle wait of a read (12 s).
    QVERIFY2(elapsed.elapsed() < 4'000, QByteArray::number(elapsed.elapsed()).constData());
    QCOMPARE(host->count("GET", "/v1/library"), 1);
}

// Six open streams take up the connections the client may use, so a seventh request has to queue.
// Its idle wait must not run while it has not been sent.
void TestTransport::aRequestQueuedBehindBusyConnectionsIsNotTimedOutBeforeItIsSent()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    std::vector<std::shared_ptr<faults::StreamControl>> streams;
    for (int i = 0; i < 6; ++i) {
        streams.push_back(std::make_shared<faults::StreamControl>());
        host->script("POST", "/v1/stories/:id/turns", faults::commanded(streams.back()));
    }
    host->script("GET", "/v1/library", Response::json(200, Json{{"name", "after the wait"}}));
    const auto client = clienttesting::clientFor(host, clock);
    std::vector<std::unique_ptr<Pending<StoryClient::FrameStream>>> open;
    HostAPI::TurnRequest move;
    move.mode = Domain::ActionMode::act;
    move.text = QStringLiteral("wait");
    for (int i = 0; i < 6; ++i)
        open.push_back(std::make_unique<Pending<StoryClient::FrameStream>>(client.streamTurn("s1", move)));
    // All six must have reached the host before the read is sent, or the read could get a
    // connection ahead of one of them.
    QTRY_COMPARE(host->count("POST", "/v1/stories/:id/turns"), 6);
    // Done here means that the stream has opened; its body stays open until its control ends it.
    for (auto& stream : open)
        QVERIFY(stream->waitUntilDone());

    Pending<Named> queued(client.send<Named>(client.get({"library"})));
    testsupport::settle(40);
    QCOMPARE(host->count("GET", "/v1/library"), 0);
    // Three idle waits of a read go by while it waits for a connection.
    for (int i = 0; i < 3; ++i) {
        // Three steps of 12 s make 36 s of virtual time, with a pause after each for anything a
        // timer set off.
        clock.advance(12'000);
        testsupport::settle(20);
    }
    QVERIFY(!queued.isDone());
    QCOMPARE(host->count("GET", "/v1/library"), 0);

    // One finished stream frees one connection, which is all the queued read needs.
    streams.front()->end();
    QVERIFY(queued.waitUntilDone());
    QCOMPARE(queued.result().name, QString("after the wait"));
    QCOMPARE(host->count("GET", "/v1/library"), 1);
    for (auto& stream : streams)
        stream->end();
}

// An app that quits leaves its requests in flight, and the clock that timed
// them may go before their answers come.
void TestTransport::aReplyArrivingAfterItsClockIsGoneIsStillRead()
{
    testsupport::RunningHost host;
    auto stream = std::make_shared<faults::StreamControl>();
    host->script("GET", "/v1/library", faults::commanded(stream));
    // Held by pointer so that the test can destroy it while the request is still running.
    auto clock = std::make_unique<VirtualClock>();
    const auto client = clienttesting::clientFor(host, *clock);
    Pending<Named> read(client.send<Named>(client.get({"library"})));
    QTRY_COMPARE(host->count("GET", "/v1/library"), 1);
    stream->send(R"({"name":)");
    // The first part of the body must have reached the client before the clock goes, so the read
    // is caught halfway. The two parts join to {"name":"late"}.
    QVERIFY(stream->waitWritten(1));
    testsupport::settle(20);

    clock.reset();
    stream->send(R"("late"})");
    stream->end();
    QVERIFY(read.waitUntilDone());
    QCOMPARE(read.result().name, QString("late"));
}

// Runs the tests on a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
