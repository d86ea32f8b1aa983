/*
 * Turns one request into bytes on a TCP or TLS socket and parses the answer incrementally. The
 * constructor asks the per-origin table for a slot, and connecting starts when one is granted.
 * Once the socket is ready the request is written; after that, arriving bytes collect in m_in and
 * drive a stage machine from status line to headers to body, which may loop back to a new
 * connection for a redirect. Success and failure both end in finish(), which closes the socket and
 * passes the slot on before it announces the end. Signals run foreign code in mid-parse, so
 * m_finished is tested again after many of them.
 */
#include "socketexchange.h"

#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Limits two things: an unfinished line still waiting in m_in, and the sum of one response's
// status and header lines, counted without their line ends.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr int kMaxRedirects = 5;

// Missing ports count as the scheme's default, so http without a port equals http with port 80. A
// change of scheme makes a different origin even on the same host.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    auto port = [](const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// Builds the key of the slot table. It must treat host case and default ports as sameOrigin()
// does: host Foo under https without a port gives a key ending in foo:443. A redirect that passes
// sameOrigin() then still belongs to the key stored in m_origin.
QString originOf(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// At most six connections to one origin at a time; exchanges beyond that wait
// their turn in order. Main thread only.
class SocketExchange::ConnectionSlots {
public:
    static constexpr int kPerOrigin = 6;

    // m_holdsSlot is set before connectTo() because a failure in there releases the slot at once.
    // That release may also erase the table entry, so the reference to it must not be used after
    // the call.
    static void request(SocketExchange* exchange)
    {
        auto& origin = table()[exchange->m_origin];
        if (origin.active < kPerOrigin) {
            ++origin.active;
            exchange->m_holdsSlot = true;
            exchange->connectTo(exchange->m_url);
        } else {
            origin.waiting.append(exchange);
        }
    }

    // Handles both a waiting exchange, which just leaves the queue, and a slot holder, whose place
    // goes to the next in line. The flag is cleared before the count drops, so one slot is given
    // back once.
    static void release(SocketExchange* exchange)
    {
        auto it = table().find(exchange->m_origin);
        if (it == table().end())
            return;
        if (!exchange->m_holdsSlot) {
            it->waiting.removeAll(exchange);
        } else {
            exchange->m_holdsSlot = false;
            --it->active;
            // Loops because a queue entry may be gone or finished, and because a started exchange
            // that fails at once frees its slot again through a nested call of release().
            while (it->active < kPerOrigin && !it->waiting.isEmpty()) {
                QPointer<SocketExchange> next = it->waiting.takeFirst();
                if (!next || next->m_finished)
                    continue;
                ++it->active;
                next->m_holdsSlot = true;
                next->connectTo(next->m_url);
                // connectTo may have failed and released at once, changing the table.
                it = table().find(exchange->m_origin);
                if (it == table().end())
                    return;
            }
        }
        // Drops the entry of an idle origin, so the table holds only origins with running or
        // waiting exchanges.
        if (it->active == 0 && it->waiting.isEmpty())
            table().erase(it);
    }

private:
    struct Origin {
        int active = 0;
        // QPointer turns null when its exchange is destroyed, which release() checks before
        // starting one.
        QList<QPointer<SocketExchange>> waiting;
    };
    static QHash<QString, Origin>& table()
    {
        static QHash<QString, Origin> origins;
        return origins;
    }
};

SocketExchange::SocketExchange(const HostRequest& request, QObject* parent)
    : QObject(parent), m_request(request), m_url(request.url), m_origin(originOf(request.url))
{
    ConnectionSlots::request(this);
}

// Destroying an unfinished exchange gives back its slot or queue place without emitting
// finished(). A finished one has already released in finish(), and doing so twice would be wrong.
SocketExchange::~SocketExchange()
{
    dropSocket();
    if (!m_finished)
        ConnectionSlots::release(this);
}

// Returns the first match when a name occurs more than once. An absent header and one with an
// empty value look the same to the caller.
QByteArray SocketExchange::header(const QByteArray& name) const
{
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray SocketExchange::readAll()
{
    return std::exchange(m_body, QByteArray());
}

void SocketExchange::abort()
{
    if (m_finished)
        return;
    fail(Failure::aborted, QStringLiteral("The request was stopped."));
}

// m_socket is cleared and the signals are cut before abort(), since aborting can emit
// disconnected() synchronously. Otherwise endOfStream() would report a lost connection in the
// middle of a redirect. The object goes through deleteLater() because this often runs inside one
// of the socket's own signals.
void SocketExchange::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Serves the first connection and each followed redirect, so all parser state left from the
// previous response is reset here. The slot and the redirect count carry over. The caller must
// already hold a slot.
void SocketExchange::connectTo(const QUrl& url)
{
    dropSocket();
    m_in.clear();
    m_stage = Stage::statusLine;
    m_headerBytes = 0;
    m_pendingHeaders.clear();

    const bool secure = url.scheme() == QLatin1String("https");
    if (!secure && url.scheme() != QLatin1String("http")) {
        fail(Failure::other, QStringLiteral("Only http and https addresses can be reached."));
        return;
    }
    QAbstractSocket* socket = nullptr;
    if (secure) {
        auto* ssl = new QSslSocket(this);
        // Over TLS the request waits for encrypted(), not connected(), which comes before the
        // handshake is done.
        connect(ssl, &QSslSocket::encrypted, this, [this] { sendRequest(); });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, [this] { sendRequest(); });
    }
    m_socket = socket;
    connect(socket, &QAbstractSocket::readyRead, this, [this] { receive(); });
    connect(socket, &QAbstractSocket::bytesWritten, this, [this](qint64) { emit activity(); });
    connect(socket, &QAbstractSocket::disconnected, this, [this] { endOfStream(); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { socketError(e); });
    const QString host = url.host();
    if (secure)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, quint16(url.port(443)));
    else
        socket->connectToHost(host, quint16(url.port(80)));
}

void SocketExchange::sendRequest()
{
    if (!m_socket || m_finished)
        return;
    emit activity();
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, but the Host header needs them to tell the
    // address from a port: ::1 becomes [::1].
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = m_url.scheme() == QLatin1String("https") ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(m_url.port());

    // A line break or NUL in the method or a header (an access key pasted
    // with a newline, say) would let text become headers of its own.
    auto unsafe = [](const QByteArray& text) {
        return text.contains('\r') || text.contains('\n') || text.contains('\0');
    };
    bool refused = m_request.method.isEmpty() || unsafe(m_request.method) || m_request.method.contains(' ');
    for (const auto& [name, value] : m_request.headers)
        refused = refused || name.isEmpty() || unsafe(name) || name.contains(':') || unsafe(value);
    if (refused) {
        fail(Failure::other, QStringLiteral("The request holds characters that cannot be sent."));
        return;
    }

    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : m_request.headers) {
        const QByteArray lower = name.toLower();
        // These four are written by this method itself or do not apply to a body sent as plain
        // bytes. Letting the caller's copies through could contradict the real body length or the
        // closing connection.
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        head += name + ": " + value + "\r\n";
    }
    const bool hasBody = m_request.body.has_value();
    // A POST, PUT or PATCH without a body still announces a length of 0, so the host does not have
    // to guess whether one follows. A GET without a body sends no length.
    if (hasBody || m_request.method == "POST" || m_request.method == "PUT" || m_request.method == "PATCH")
        head += "Content-Length: " + QByteArray::number(hasBody ? m_request.body->size() : 0) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
    if (hasBody)
        m_socket->write(*m_request.body);
}

void SocketExchange::receive()
{
    if (!m_socket || m_finished)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    emit activity();
    if (m_finished)
        return;
    m_in += bytes;
    parse();
}

// Takes one line off the front of m_in, without its LF or CRLF. False means either that the line
// is still incomplete, leaving m_in as it was, or that the exchange has just failed; callers
// return in both cases.
bool SocketExchange::takeLine(QByteArray& line)
{
    const qsizetype lf = m_in.indexOf('\n');
    if (lf < 0) {
        if (m_in.size() > kMaxHeaderBytes)
            fail(Failure::badResponse, QStringLiteral("The host sent a line that is too long."));
        return false;
    }
    line = m_in.left(lf);
    if (line.endsWith('\r'))
        line.chop(1);
    m_in.remove(0, lf + 1);
    return true;
}

// Runs until the buffered bytes are used up or the exchange ends. Each stage returns when it lacks
// input and picks up at the same m_stage on the next call, so a response may be split across reads
// at any byte.
void SocketExchange::parse()
{
    QByteArray line;
    while (!m_finished) {
        switch (m_stage) {
        case Stage::statusLine: {
            if (!takeLine(line))
                return;
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line.split(' ');
            bool ok = false;
            // The reason phrase is ignored, and the number must lie between 100 and 999. Two
            // spaces before it leave an empty second part, which fails the conversion.
            const int status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
            if (!line.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
                fail(Failure::badResponse, QStringLiteral("The host's answer is not HTTP."));
                return;
            }
            m_pendingStatus = status;
            m_pendingHeaders.clear();
            m_headerBytes = line.size();
            m_stage = Stage::headerLines;
            break;
        }
        case Stage::headerLines: {
            if (!takeLine(line))
                return;
            m_headerBytes += line.size();
            if (m_headerBytes > kMaxHeaderBytes) {
                fail(Failure::badResponse, QStringLiteral("The host's headers are too long."));
                return;
            }
            if (line.isEmpty()) {
                headersDone();
                break;
            }
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon (-1) and one with an empty name (0).
            if (colon <= 0) {
                fail(Failure::badResponse, QStringLiteral("The host sent a malformed header."));
                return;
            }
            m_pendingHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            break;
        }
        case Stage::body: {
            if (m_in.isEmpty())
                return;
            if (m_framing == Framing::length) {
                // left() returns everything when fewer bytes are buffered than remain. With 10
                // remaining and 4 buffered, 4 are passed on and 6 stay due.
                const QByteArray part = m_in.left(m_remaining);
                m_in.remove(0, part.size());
                m_remaining -= part.size();
                bodyBytes(part);
                if (!m_finished && m_remaining == 0)
                    complete();
            } else {
                bodyBytes(std::exchange(m_in, QByteArray()));
            }
            break;
        }
        case Stage::chunkSize: {
            if (!takeLine(line))
                return;
            const qsizetype semicolon = line.indexOf(';');
            // The size is hexadecimal and anything after a semicolon is dropped: "1A;x=y" gives 26
            // bytes. Size 0 marks the last chunk and leads to the trailers.
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool ok = false;
            const qint64 size = digits.toLongLong(&ok, 16);
            if (!ok || size < 0 || digits.isEmpty()) {
                fail(Failure::badResponse, QStringLiteral("The host sent a malformed chunk."));
                return;
            }
            m_remaining = size;
            m_stage = size == 0 ? Stage::trailers : Stage::chunkData;
            break;
        }
        case Stage::chunkData: {
            if (m_in.isEmpty())
                return;
            const QByteArray part = m_in.left(m_remaining);
            m_in.remove(0, part.size());
            m_remaining -= part.size();
            // The stage moves on before bodyBytes() emits readyRead(), so the parser's state is
            // already consistent when a slot runs.
            if (m_remaining == 0)
                m_stage = Stage::chunkEnd;
            bodyBytes(part);
            break;
        }
        case Stage::chunkEnd: {
            if (!takeLine(line))
                return;
            if (!line.isEmpty()) {
                fail(Failure::badResponse, QStringLiteral("The host sent a malformed chunk."));
                return;
            }
            m_stage = Stage::chunkSize;
            break;
        }
        case Stage::trailers: {
            if (!takeLine(line))
                return;
            // Trailer lines are read and discarded; only the blank line after them completes the
            // body. A connection that closes before it counts as lost.
            if (line.isEmpty())
                complete();
            break;
        }
        case Stage::done:
            return;
        }
    }
}

void SocketExchange::headersDone()
{
    const int status = m_pendingStatus;
    if (status >= 100 && status < 200) {
        // An interim answer ("100 Continue"); the real one follows.
        m_stage = Stage::statusLine;
        return;
    }
    QByteArray location;
    QByteArray transferEncoding;
    std::optional<qint64> contentLength;
    // If one of these headers is repeated, the last value wins.
    for (const auto& [name, value] : m_pendingHeaders) {
        if (name.compare("Location", Qt::CaseInsensitive) == 0)
            location = value;
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transferEncoding = value.toLower();
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                fail(Failure::badResponse, QStringLiteral("The host sent a malformed length."));
                return;
            }
            contentLength = length;
        }
    }

    if (isRedirect(status) && !location.isEmpty()) {
        // A relative Location is resolved against the current address: "b" seen from /x/a leads to
        // /x/b.
        const QUrl target = m_url.resolved(QUrl::fromEncoded(location));
        if (!target.isValid() || !sameOrigin(m_url, target)) {
            fail(Failure::redirectRefused, QStringLiteral("The host redirected to another site."));
            return;
        }
        // The fifth redirect is still followed; the sixth fails.
        if (++m_redirects > kMaxRedirects) {
            fail(Failure::badResponse, QStringLiteral("The host redirected too many times."));
            return;
        }
        // 303, and 301/302 after a change, continue as a plain GET.
        if (status == 303 || ((status == 301 || status == 302) && m_request.method != "GET" &&
                              m_request.method != "HEAD")) {
            m_request.method = "GET";
            m_request.body.reset();
            // Walks backwards so that a removal does not shift the entries still to be visited.
            // With the body gone, its Content-Type no longer applies.
            for (qsizetype i = m_request.headers.size() - 1; i >= 0; --i) {
                if (m_request.headers.at(i).first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                    m_request.headers.removeAt(i);
            }
        }
        m_url = target;
        emit activity();
        if (!m_finished)
            connectTo(m_url);
        return;
    }

    m_status = status;
    m_headers = m_pendingHeaders;
    // These responses carry no body even if their headers state a length, so waiting for one would
    // stall. After them chunked framing takes precedence over Content-Length, and with neither the
    // body runs until the close.
    if (m_request.method == "HEAD" || status == 204 || status == 304)
        m_framing = Framing::none;
    else if (transferEncoding.contains("chunked"))
        m_framing = Framing::chunked;
    else if (contentLength)
        m_framing = *contentLength == 0 ? Framing::none : Framing::length;
    else
        m_framing = Framing::untilClose;
    m_remaining = m_framing == Framing::length ? *contentLength : 0;
    m_stage = m_framing == Framing::chunked ? Stage::chunkSize : Stage::body;

    // Status, headers and framing are all set by now, so a slot can read them or abort. An aborted
    // exchange must not go on to complete().
    emit headersReceived();
    if (!m_finished && m_framing == Framing::none)
        complete();
}

void SocketExchange::bodyBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_body += bytes;
    emit readyRead();
}

void SocketExchange::endOfStream()
{
    if (m_finished)
        return;
    // The last bytes may still sit in the socket when the close is reported. They are parsed
    // first, as they can hold the end of the body and finish the exchange.
    if (m_socket && m_socket->bytesAvailable() > 0)
        receive();
    if (m_finished)
        return;
    // The connection closed: complete only for a body that runs until the close.
    if (m_stage == Stage::body && m_framing == Framing::untilClose) {
        complete();
        return;
    }
    fail(Failure::connectionLost, QStringLiteral("The connection was lost."));
}

void SocketExchange::socketError(QAbstractSocket::SocketError error)
{
    if (m_finished)
        return;
    switch (error) {
    // A close by the host is not a failure in itself: it is the normal end of a body without a
    // stated length, so endOfStream() decides.
    case QAbstractSocket::RemoteHostClosedError:
        endOfStream();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(Failure::connectionRefused, m_socket ? m_socket->errorString() : QString());
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(Failure::hostNotFound, m_socket ? m_socket->errorString() : QString());
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(Failure::timedOut, m_socket ? m_socket->errorString() : QString());
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        fail(Failure::secureConnection, m_socket ? m_socket->errorString() : QString());
        return;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        fail(Failure::network, m_socket ? m_socket->errorString() : QString());
        return;
    default:
        fail(Failure::other, m_socket ? m_socket->errorString() : QString());
        return;
    }
}

void SocketExchange::complete()
{
    m_stage = Stage::done;
    finish();
}

// The first outcome stands; later errors and aborts do not overwrite it.
void SocketExchange::fail(Failure failure, const QString& text)
{
    if (m_finished)
        return;
    m_failure = failure;
    m_errorString = text.isEmpty() ? QStringLiteral("The network failed.") : text;
    finish();
}

// The order matters. m_finished goes first to stop re-entry, the socket closes before its slot is
// handed on so the limit holds, and finished() comes last, when slots see the final state.
void SocketExchange::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    dropSocket();
    ConnectionSlots::release(this);
    emit finished();
}
