#include "singleinstance.h"

#include "linkinbox.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>

QString SingleInstance::socketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("quillmere.socket"));
}

bool SingleInstance::forward(const QString& path, const QList<QUrl>& urls, int waitMs)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(waitMs))
        return false;
    QByteArray message;
    for (const QUrl& url : urls)
        message += url.toEncoded() + '\n';
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(waitMs))
            return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    return true;
}

std::optional<QList<QUrl>> SingleInstance::parse(const QByteArray& message, const Limits& limits)
{
    if (message.size() > limits.maxBytes || message.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(message);
    if (decoder.hasError())
        return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > limits.maxLines)
        return std::nullopt;
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return linksFromArguments(lines);
}

std::optional<QList<QUrl>> SingleInstance::parse(const QByteArray& message)
{
    return parse(message, Limits{});
}

SingleInstance::SingleInstance(Clock& clock, QObject* parent) : SingleInstance(clock, Limits{}, parent) {}

SingleInstance::SingleInstance(Clock& clock, Limits limits, QObject* parent)
    : QObject(parent), m_clock(clock), m_limits(limits)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Claim SingleInstance::claim(const QString& path, const QList<QUrl>& urls)
{
    if (path.isEmpty())
        return Claim::alone;
    if (forward(path, urls))
        return Claim::forwarded;
    // Nobody answered: a socket file left there belongs to an instance that is gone.
    QLocalServer::removeServer(path);
    if (listen(path))
        return Claim::listening;
    if (m_server && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Another launch got there first.
        if (forward(path, urls))
            return Claim::forwarded;
    }
    delete m_server;
    m_server = nullptr;
    return Claim::alone;
}

QString SingleInstance::serverPath() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

bool SingleInstance::listen(const QString& path)
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    return m_server->listen(path);
}

void SingleInstance::accept()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection())
        take(peer);
}

void SingleInstance::take(QLocalSocket* peer)
{
    struct Message {
        QByteArray bytes;
        bool refused = false;
        bool done = false;
    };
    auto message = std::make_shared<Message>();
    const auto finish = [this, peer, message](bool deliver) {
        if (message->done)
            return;
        message->done = true;
        if (deliver && !message->refused) {
            if (const auto urls = parse(message->bytes, m_limits))
                emit received(*urls);
        }
        peer->abort();
        peer->deleteLater();
    };
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, message, finish] {
        message->bytes += peer->readAll();
        if (message->bytes.size() > m_limits.maxBytes) {
            message->refused = true;
            finish(false);
        }
    });
    connect(peer, &QLocalSocket::disconnected, this, [peer, message, finish] {
        if (message->done)
            return;
        message->bytes += peer->readAll();
        finish(true);
    });
    // A sender that takes too long is cut off and its message dropped.
    m_clock.after(m_limits.maxMs, peer, [finish] { finish(false); });
    if (peer->state() != QLocalSocket::ConnectedState) {
        message->bytes += peer->readAll();
        finish(true);
    }
}
