// HTTP/2 over TLS, against nghttpd (the stand-in host speaks HTTP/1.1 only):
// the protocol is agreed by ALPN, reads share one connection as streams of
// it, and stopping a transfer resets its stream while the connection stays.

#include "httpexchange.h"
#include "tlsidentity.h"

#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// nghttpd serving a folder over TLS on a loopback port, logging every frame.
class Http2Server {
public:
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("nghttpd"),
                                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty() || !m_dir.isValid())
            return false;
        write(QStringLiteral("key.pem"), storyhost::kTlsPrivateKey);
        write(QStringLiteral("cert.pem"), storyhost::kTlsCertificate);
        QDir().mkpath(m_dir.filePath(QStringLiteral("www")));
        write(QStringLiteral("www/health.json"), R"({"status":"ok"})");
        QFile big(m_dir.filePath(QStringLiteral("www/big.bin")));
        if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(256) << 20))
            return false;
        big.close();

        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {QStringLiteral("-v"), QStringLiteral("-a"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("-d"), m_dir.filePath(QStringLiteral("www")), QString::number(m_port),
                                  m_dir.filePath(QStringLiteral("key.pem")), m_dir.filePath(QStringLiteral("cert.pem"))});
        if (!m_process.waitForStarted(5'000))
            return false;
        // Ready once it accepts connections.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    ~Http2Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }
    QUrl url(const QString& file) const { return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(file)); }
    // What nghttpd logged so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log;
    }

private:
    void write(const QString& name, const char* text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_log;
};

HostRequest get(const QUrl& url)
{
    HostRequest request;
    request.method = "GET";
    request.url = url;
    request.setHeader("Accept", "*/*");
    return request;
}

// Runs an exchange to its end.
void finish(HttpExchange& exchange)
{
    QEventLoop loop;
    QObject::connect(&exchange, &HttpExchange::finished, &loop, &QEventLoop::quit);
    if (!exchange.isFinished())
        loop.exec();
}

// The connections on which nghttpd was asked for something ("[id=N]" starts
// each of its lines).
QSet<QString> connectionsIn(const QString& log)
{
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("^\\[id=(\\d+)\\].*:path:"),
                                       QRegularExpression::MultilineOption);
    for (auto it = id.globalMatch(log); it.hasNext();)
        ids.insert(it.next().captured(1));
    return ids;
}

} // namespace

class TestHttp2 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsAreStreamsOfOneConnection();
    void stoppingATransferResetsOnlyItsStream();

private:
    std::unique_ptr<Http2Server> m_server;
};

void TestHttp2::init()
{
    m_server = std::make_unique<Http2Server>();
    if (!m_server->start())
        QSKIP("nghttpd (Debian: nghttp2-server) is not there to speak HTTP/2.");
    HttpExchange::setCertificateAuthorities(storyhost::kTlsCertificate);
}

void TestHttp2::cleanup()
{
    HttpExchange::setCertificateAuthorities({});
    m_server.reset();
}

void TestHttp2::readsAreStreamsOfOneConnection()
{
    for (int i = 0; i < 3; ++i) {
        HttpExchange exchange(get(m_server->url(QStringLiteral("health.json"))));
        finish(exchange);
        QCOMPARE(exchange.failure(), HttpExchange::Failure::none);
        QCOMPARE(exchange.status(), std::optional<int>(200));
        QCOMPARE(exchange.readAll(), QByteArray(R"({"status":"ok"})"));
    }
    QTRY_VERIFY(m_server->log().contains(QStringLiteral("(stream_id=5) :path: /health.json")));
    const QString log = m_server->log();
    QVERIFY(log.contains(QStringLiteral("(stream_id=1) :path: /health.json")));
    QVERIFY(log.contains(QStringLiteral("(stream_id=3) :path: /health.json")));
    QCOMPARE(connectionsIn(log).size(), 1);
}

void TestHttp2::stoppingATransferResetsOnlyItsStream()
{
    HttpExchange download(get(m_server->url(QStringLiteral("big.bin"))));
    QEventLoop loop;
    QObject::connect(&download, &HttpExchange::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&download, &HttpExchange::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(!download.isFinished());
    download.abort();
    QCOMPARE(download.failure(), HttpExchange::Failure::aborted);

    HttpExchange after(get(m_server->url(QStringLiteral("health.json"))));
    finish(after);
    QCOMPARE(after.status(), std::optional<int>(200));
    QTRY_VERIFY(m_server->log().contains(QStringLiteral("(stream_id=3) :path: /health.json")));
    const QString log = m_server->log();
    QVERIFY2(log.contains(QStringLiteral("recv RST_STREAM frame <length=4, flags=0x00, stream_id=1>")),
             qPrintable(log.right(2000)));
    QCOMPARE(connectionsIn(log).size(), 1);
}

QTEST_GUILESS_MAIN(TestHttp2)
#include "tst_http2.moc"
