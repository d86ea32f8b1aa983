#include "singleinstance.h"

#include "linkinbox.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString SingleInstance::socketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("quillmere.socket"));
}

bool SingleInstance::forward(const QString& path, const QList<QUrl>& urls, int waitMs)
{
    return hand(path, urls, waitMs) == Handed::taken;
}

SingleInstance::Handed SingleInstance::hand(const QString& path, const QList<QUrl>& urls,
                                            int waitMs)
{
    if (path.isEmpty())
        return Handed::nobodyListens;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(waitMs)) {
        // Refused or missing: nobody listens. Anything else (a full queue of
        // connections, say) means someone does.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Handed::nobodyListens
                   : Handed::notTaken;
    }
    QByteArray message;
    for (const QUrl& url : urls)
        message += url.toEncoded() + '\n';
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(waitMs))
            return Handed::notTaken;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    return Handed::taken;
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
    stopListening();
}

SingleInstance::Claim SingleInstance::claim(const QString& path, const QList<QUrl>& urls)
{
    if (path.isEmpty())
        return Claim::alone;
    switch (hand(path, urls, 2000)) {
    case Handed::taken:
        return Claim::forwarded;
    case Handed::notTaken:
        // Someone listens there: its socket stays.
        return Claim::alone;
    case Handed::nobodyListens:
        break;
    }
    // A socket file left there belongs to an instance that is gone.
    QFile::remove(path);
    switch (listen(path)) {
    case Listened::listening:
        return Claim::listening;
    case Listened::addressInUse:
        // Another launch got there first.
        return forward(path, urls) ? Claim::forwarded : Claim::alone;
    case Listened::failed:
        break;
    }
    return Claim::alone;
}

QString SingleInstance::serverPath() const
{
    return m_listener >= 0 ? m_path : QString();
}

// The socket is made here rather than by QLocalServer, which closes its
// socket and removes the file at the first accept that fails (as every
// accept does once the process is out of file descriptors).
SingleInstance::Listened SingleInstance::listen(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof(address.sun_path)))
        return Listened::failed;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Listened::failed;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const bool inUse = errno == EADDRINUSE;
        ::close(fd);
        return inUse ? Listened::addressInUse : Listened::failed;
    }
    // Only its user may connect (the runtime folder is the user's alone too).
    struct stat status = {};
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 ||
        ::stat(name.constData(), &status) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return Listened::failed;
    }
    m_listener = fd;
    m_path = path;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Listened::listening;
}

void SingleInstance::close()
{
    stopListening();
}

void SingleInstance::stopListening()
{
    if (m_listener < 0)
        return;
    m_retry.cancel();
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listener);
    m_listener = -1;
    // Only its own socket file: one that replaced it belongs to someone else.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat status = {};
    if (::lstat(name.constData(), &status) == 0 && status.st_dev == m_device &&
        status.st_ino == m_inode)
        ::unlink(name.constData());
}

void SingleInstance::accept()
{
    // A bounded round per wake, so that a flood cannot hold the event loop;
    // the notifier wakes it again while connections wait.
    for (int round = 0; round < 64; ++round) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // That connection is gone; the next one may be fine.
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            // Out of file descriptors or memory: the connection waits in the
            // queue, and asking at once would only fail again.
            pauseAccepting();
            return;
        }
        if (m_peers >= m_limits.maxPeers) {
            ::close(fd);
            continue;
        }
        auto* peer = new QLocalSocket(this);
        if (!peer->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState,
                                       QIODevice::ReadOnly)) {
            delete peer;
            ::close(fd);
            continue;
        }
        ++m_peers;
        take(peer);
    }
}

void SingleInstance::pauseAccepting()
{
    m_notifier->setEnabled(false);
    m_retry = m_clock.after(m_limits.retryMs, this, [this] {
        if (!m_notifier)
            return;
        m_notifier->setEnabled(true);
        accept();
    });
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
        --m_peers;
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
