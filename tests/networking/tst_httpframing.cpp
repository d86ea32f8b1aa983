// How replies are framed on the wire, against a raw loopback server that
// answers with exactly the bytes a test gives.

#include "clienttesting.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using testsupport::Pending;

namespace {

// Answers every connection with `answer` once the request's head arrived,
// then closes the connection when `close` is set.
class RawServer : public QObject {
public:
    RawServer(QByteArray answer, bool close) : m_answer(std::move(answer)), m_close(close)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    if (!m_received.contains("\r\n\r\n") || m_answered)
                        return;
                    m_answered = true;
                    socket->write(m_answer);
                    socket->flush();
                    if (m_close)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    StoryClient client(VirtualClock& clock) const
    {
        return StoryClient(*HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort()))),
                           "k", clienttesting::virtualTiming(clock));
    }
    QByteArray received() const { return m_received; }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    bool m_close;
    QByteArray m_received;
    bool m_answered = false;
};

} // namespace

class TestHttpFraming : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void requestHead();
};

void TestHttpFraming::replies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("outcome");  // 0: body, 1: unreachable (not retried: a POST)
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("content length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false << 0
                                    << QByteArray("hello");
    QTest::newRow("content length cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << true << 1 << QByteArray();
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello there") << true << 0
                                 << QByteArray("hello there");
    QTest::newRow("chunked with extension and trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n there\r\n0\r\nX-T: 1\r\n\r\n")
        << false << 0 << QByteArray("hello there");
    QTest::newRow("chunked cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n") << true << 1 << QByteArray();
    QTest::newRow("chunked without a body at all")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") << true << 1 << QByteArray();
    QTest::newRow("interim answer first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << false << 0
        << QByteArray("ok");
    QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << true << 1 << QByteArray();
    QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false
                                    << 1 << QByteArray();
    QTest::newRow("closed before answering") << QByteArray() << true << 1 << QByteArray();
}

void TestHttpFraming::replies()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(int, outcome);
    QFETCH(QByteArray, body);
    RawServer server(answer, close);
    VirtualClock clock;
    const StoryClient client = server.client(clock);
    Pending<QByteArray> sent(client.sendForBytes(client.request("POST", {"stories"}, StoryClient::EmptyBody{})));
    QVERIFY(sent.waitUntilDone());
    if (outcome == 0) {
        QCOMPARE(sent.result(), body);
    } else {
        const auto error = sent.error<StoryClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    }
    QCOMPARE(clock.pending(), 0);
}

void TestHttpFraming::requestHead()
{
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", false);
    VirtualClock clock;
    const StoryClient client = server.client(clock);
    Pending<QByteArray> sent(client.sendForBytes(
        client.request("PATCH", {"stories", "a b"}, StoryClient::EmptyBody{}, {{"view", "paged"}})));
    QVERIFY(sent.waitUntilDone());
    QCOMPARE(sent.result(), QByteArray("{}"));
    const QByteArray head = server.received();
    QVERIFY2(head.startsWith("PATCH /v1/stories/a%20b?view=paged HTTP/1.1\r\nHost: 127.0.0.1:"), head.constData());
    QVERIFY(head.contains("\r\nAccept: application/json\r\nAuthorization: Bearer k\r\nContent-Type: application/json\r\n"));
    QVERIFY(head.contains("\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"));
}

QTEST_GUILESS_MAIN(TestHttpFraming)
#include "tst_httpframing.moc"
