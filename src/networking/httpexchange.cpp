#include "httpexchange.h"

#include "curlloop.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

constexpr int kMaxRedirects = 5;
// The most header bytes a request's answers may carry (interim ones included).
constexpr qint64 kMaxHeaderBytes = 64 * 1024;

struct Settings {
    std::mutex mutex;
    QByteArray authorities;
    QStringList resolved;
};

Settings& settings()
{
    static Settings shared;
    return shared;
}

int defaultPort(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The desktop's proxy for `url`. Asking costs tens of microseconds (a round
// trip to the proxy library's thread), about what a request on a kept
// connection costs in all, and the answer holds for a while: it is kept for
// ten seconds per origin. A loopback address is this machine's own, which no
// desktop proxy can reach, as browsers hold: it is not asked about.
QNetworkProxy systemProxyFor(const QUrl& url)
{
    const QString name = url.host();
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(name).isLoopback())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    struct Known {
        QNetworkProxy proxy;
        QDeadlineTimer fresh;
    };
    thread_local QHash<QString, Known> known;
    const QString origin = url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') +
                           QString::number(url.port(defaultPort(url)));
    const auto it = known.constFind(origin);
    if (it != known.constEnd() && !it->fresh.hasExpired())
        return it->proxy;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    const QNetworkProxy proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    known.insert(origin, {proxy, QDeadlineTimer(10'000)});
    return proxy;
}

// A line break or NUL in the method or a header (an access key pasted with a
// newline, say) would let text become headers of its own.
bool unsafe(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

HttpExchange::Failure failureOf(CURLcode code)
{
    using F = HttpExchange::Failure;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return F::hostNotFound;
    case CURLE_COULDNT_CONNECT:
        return F::connectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return F::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return F::secureConnection;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2_STREAM:
        return F::connectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_PROXY:
        return F::badResponse;
    default:
        return F::other;
    }
}

// The body length that the headers declare: none without a Content-Length,
// -1 when one cannot be read (not digits, past 64 bits, or values that
// differ), which no body ever matches.
std::optional<qint64> declaredLength(const HeaderList& headers)
{
    std::optional<qint64> declared;
    for (const auto& [name, value] : headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
            const qint64 length = ok ? digits.toLongLong(&ok) : -1;
            if (!ok || (declared && *declared != length))
                return -1;
            declared = length;
        }
    }
    return declared;
}

// The values of every field named `name`, one after the other as one
// comma-separated list (as a field's lines are read together).
QByteArray allValues(const HeaderList& headers, const QByteArray& name)
{
    QByteArray joined;
    for (const auto& [field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!joined.isEmpty())
            joined += ',';
        joined += value;
    }
    return joined;
}

} // namespace

namespace {

struct Tally {
    int begun = 0;
    int unfinished = 0;
};

Tally& tally()
{
    thread_local Tally t;
    return t;
}

} // namespace

int HttpExchange::begunOnThisThread()
{
    return tally().begun;
}

int HttpExchange::unfinishedOnThisThread()
{
    return tally().unfinished;
}

HttpExchange::HttpExchange(const HostRequest& request, QObject* parent) : HttpExchange(request, Options{}, parent) {}

HttpExchange::HttpExchange(const HostRequest& request, const Options& options, QObject* parent)
    : QObject(parent), m_request(request), m_options(options), m_url(request.url)
{
    ++tally().begun;
    ++tally().unfinished;
    // A change is never sent over a kept connection: if that connection
    // turned out closed, libcurl would send the change again on a new one.
    if (m_request.method != "GET")
        m_options.freshConnection = true;
    if (m_options.sendBudget <= 0)
        m_options.sendBudget = m_request.method == "GET" ? 2 : 1;
    start();
}

HttpExchange::~HttpExchange()
{
    if (!m_finished)
        --tally().unfinished;
    m_finished = true;
    release();
}

void HttpExchange::setCertificateAuthorities(const QByteArray& pem)
{
    std::lock_guard guard(settings().mutex);
    settings().authorities = pem;
}

void HttpExchange::setResolvedAddresses(const QStringList& entries)
{
    std::lock_guard guard(settings().mutex);
    settings().resolved = entries;
}

QByteArray HttpExchange::header(const QByteArray& name) const
{
    return headerValue(m_headers, name);
}

QByteArray HttpExchange::readAll()
{
    if (m_body.size() == 1) {
        m_bodySize = 0;
        return m_body.takeFirst();
    }
    QByteArray whole;
    whole.reserve(m_bodySize);
    for (const QByteArray& block : std::as_const(m_body))
        whole += block;
    m_body.clear();
    m_bodySize = 0;
    return whole;
}

QByteArray HttpExchange::readBlock()
{
    if (m_body.isEmpty())
        return {};
    QByteArray block = m_body.takeFirst();
    m_bodySize -= block.size();
    return block;
}

void HttpExchange::abort()
{
    if (m_finished)
        return;
    fail(Failure::aborted, QStringLiteral("The request was stopped."));
}

// ---- Starting a request ---------------------------------------------------------

void HttpExchange::start()
{
    m_blockStatus = 0;
    m_blockHeaders.clear();
    m_finalHeaders = false;
    m_redirectTarget.reset();
    m_redirectRefused = false;
    m_overCap = false;
    m_undecodable = false;
    m_oddFraming = false;
    m_overBudget = false;
    m_headersTooLong = false;
    m_headerBytes = 0;
    m_rawReceived = 0;
    m_received = 0;
    m_decoder = ContentDecoder();
    m_progressSent = m_progressReceived = 0;
    m_newlySent = m_newActivity = m_newHeaders = m_newBytes = false;
    m_doneResult.reset();
    m_sends = 0;

    if (m_url.scheme() != QLatin1String("http") && m_url.scheme() != QLatin1String("https")) {
        fail(Failure::other, QStringLiteral("Only http and https addresses can be reached."));
        return;
    }
    bool refused = m_request.method.isEmpty() || unsafe(m_request.method) || m_request.method.contains(' ');
    for (const auto& [name, value] : m_request.headers)
        refused = refused || name.isEmpty() || unsafe(name) || name.contains(':') || unsafe(value);
    if (refused) {
        fail(Failure::other, QStringLiteral("The request holds characters that cannot be sent."));
        return;
    }

    m_loop = &CurlLoop::current();
    m_easy = curl_easy_init();
    if (!m_easy || !configure() || !m_loop->add(m_easy)) {
        fail(Failure::other, QStringLiteral("The request could not be prepared."));
        return;
    }
}

bool HttpExchange::configure()
{
    bool ok = true;
    auto set = [this, &ok](CURLoption option, auto value) {
        ok = curl_easy_setopt(m_easy, option, value) == CURLE_OK && ok;
    };

    m_urlBytes = m_url.toEncoded();
    m_errorBuffer[0] = '\0';
    set(CURLOPT_URL, m_urlBytes.constData());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    set(CURLOPT_SHARE, m_loop->share());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // The path goes out exactly as built (ids are single, encoded segments).
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // Compressed replies are decoded here, where the end of the coding is checked.
    set(CURLOPT_ACCEPT_ENCODING, ContentDecoder::accepted());
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Connecting (name, TCP, TLS, proxy) may take as long as one idle wait;
    // the wait for the reply is the transfer's own, on its clock.
    if (m_request.timeoutMs > 0)
        set(CURLOPT_CONNECTTIMEOUT_MS, long(m_request.timeoutMs));
    set(CURLOPT_HEADERFUNCTION, &HttpExchange::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &HttpExchange::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_PREREQFUNCTION, &HttpExchange::onPrerequest);
    set(CURLOPT_PREREQDATA, static_cast<void*>(this));
    set(CURLOPT_XFERINFOFUNCTION, &HttpExchange::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    if (m_options.freshConnection) {
        set(CURLOPT_FRESH_CONNECT, 1L);
        set(CURLOPT_FORBID_REUSE, 1L);
    }

    const QByteArray& method = m_request.method;
    if (m_request.body || method == "POST" || method == "PUT" || method == "PATCH") {
        if (!m_request.body)
            m_request.body = QByteArray();
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body->size()));
        set(CURLOPT_POSTFIELDS, m_request.body->constData());
        if (method != "POST")
            set(CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, method.constData());
    }

    bool statesType = false;
    for (const auto& [name, value] : m_request.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        statesType = statesType || lower == "content-type";
        // "Name;" is libcurl's spelling of a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        m_headerList = curl_slist_append(m_headerList, line.constData());
    }
    // libcurl would give a body of no stated type a form type, and make a
    // large upload wait for "100 Continue"; "Name:" removes its own header.
    if (!statesType)
        m_headerList = curl_slist_append(m_headerList, "Content-Type:");
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    set(CURLOPT_HTTPHEADER, m_headerList);

    QStringList resolved;
    {
        std::lock_guard guard(settings().mutex);
        m_authorities = settings().authorities;
        resolved = settings().resolved;
    }
    if (!m_authorities.isEmpty()) {
        curl_blob blob{m_authorities.data(), size_t(m_authorities.size()), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
    }
    for (const QString& entry : std::as_const(resolved))
        m_resolveList = curl_slist_append(m_resolveList, entry.toUtf8().constData());
    if (m_resolveList)
        set(CURLOPT_RESOLVE, m_resolveList);

    applyProxy(set);
    return ok;
}

template <class Set>
void HttpExchange::applyProxy(Set& set)
{
    // The desktop's proxy for this address first; when it names none,
    // libcurl reads the environment's (http_proxy, https_proxy, no_proxy).
    const QNetworkProxy proxy = systemProxyFor(m_url);
    QByteArray scheme;
    if (proxy.type() == QNetworkProxy::HttpProxy)
        scheme = "http";
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        scheme = "socks5h";
    else
        return;
    QByteArray host = QUrl::toAce(proxy.hostName());
    if (host.isEmpty())
        host = proxy.hostName().toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    m_proxyBytes = scheme + "://" + host + ':' + QByteArray::number(proxy.port());
    set(CURLOPT_PROXY, m_proxyBytes.constData());
    if (!proxy.user().isEmpty()) {
        m_proxyUser = proxy.user().toUtf8();
        m_proxyPassword = proxy.password().toUtf8();
        set(CURLOPT_PROXYUSERNAME, m_proxyUser.constData());
        set(CURLOPT_PROXYPASSWORD, m_proxyPassword.constData());
    }
}

// ---- libcurl's callbacks: record only ---------------------------------------------

size_t HttpExchange::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    const size_t bytes = size * count;
    exchange->m_headerBytes += qint64(bytes);
    if (exchange->m_headerBytes > kMaxHeaderBytes && !exchange->m_finalHeaders) {
        exchange->m_headersTooLong = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    QByteArray line(data, qsizetype(bytes));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    exchange->headerLine(std::move(line));
    return bytes;
}

void HttpExchange::headerLine(QByteArray line)
{
    // After the final headers come only trailers, which nobody reads.
    if (m_finalHeaders || m_redirectTarget || m_redirectRefused)
        return;
    m_newActivity = true;
    m_loop->noteNews(this);
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 200 OK", "HTTP/2 200": a response begins (an interim one, maybe).
        const QList<QByteArray> parts = line.split(' ');
        m_blockStatus = parts.size() >= 2 ? parts.at(1).toInt() : 0;
        m_blockHeaders.clear();
        return;
    }
    if (line.isEmpty()) {
        headerBlockEnded();
        return;
    }
    if ((line.at(0) == ' ' || line.at(0) == '\t') && !m_blockHeaders.isEmpty()) {
        m_blockHeaders.last().second += ' ' + line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    m_blockHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

void HttpExchange::headerBlockEnded()
{
    const int status = m_blockStatus;
    if (status >= 100 && status < 200) {
        // An interim answer ("100 Continue"); the real one follows.
        m_blockHeaders.clear();
        return;
    }
    if (isRedirect(status)) {
        const QByteArray* location = findHeader(m_blockHeaders, "Location");
        if (location && !location->isEmpty()) {
            const QUrl target = m_url.resolved(QUrl::fromEncoded(*location));
            if (target.isValid() && sameOrigin(m_url, target))
                m_redirectTarget = target;
            else
                m_redirectRefused = true;
            return;
        }
    }
    m_status = status;
    m_headers = std::move(m_blockHeaders);
    m_blockHeaders.clear();
    m_finalHeaders = true;
    m_newHeaders = true;
    // Every line of a coding header counts, and every coding each one lists.
    if (const auto coding = ContentDecoder::codingOf(allValues(m_headers, "Content-Encoding")))
        m_decoder = ContentDecoder(*coding);
    else
        m_undecodable = true;
    // libcurl undoes chunked framing; with its decoders off, a transfer coding
    // besides it (or in its place) would pass through as if it were the body.
    if (findHeader(m_headers, "Transfer-Encoding")) {
        QList<QByteArray> codings;
        for (const QByteArray& item : allValues(m_headers, "Transfer-Encoding").split(',')) {
            if (const QByteArray coding = item.trimmed().toLower(); !coding.isEmpty())
                codings.append(coding);
        }
        m_oddFraming = codings != QList<QByteArray>{"chunked"};
    }
}

size_t HttpExchange::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    const size_t bytes = size * count;
    // A redirect's own body is not read.
    if (exchange->m_redirectTarget || exchange->m_redirectRefused)
        return bytes;
    if (exchange->m_undecodable || exchange->m_oddFraming)
        return 0; // libcurl ends the transfer with a write error
    exchange->m_rawReceived += qint64(bytes);
    // The cap counts decoded bytes: what the body holds now may grow by what is left of it.
    const qint64 cap = exchange->m_request.maxReplyBytes;
    // A full block is left as it is: the bytes go on in a new one.
    if (exchange->m_body.isEmpty() || exchange->m_body.last().size() >= bodyBlock)
        exchange->m_body.append(QByteArray());
    QByteArray& body = exchange->m_body.last();
    const qint64 held = body.size();
    const qint64 limit = cap > 0 ? held + std::max<qint64>(cap - exchange->m_received, 0)
                                 : std::numeric_limits<qint64>::max();
    const ContentDecoder::Outcome outcome = exchange->m_decoder.feed(data, qsizetype(bytes), body, limit);
    const qint64 added = body.size() - held;
    exchange->m_bodySize += added;
    if (body.isEmpty())
        exchange->m_body.removeLast();
    switch (outcome) {
    case ContentDecoder::Outcome::ok:
        break;
    case ContentDecoder::Outcome::overLimit:
        exchange->m_overCap = true;
        return 0;
    case ContentDecoder::Outcome::unreadable:
        exchange->m_undecodable = true;
        return 0;
    }
    exchange->m_received += added;
    exchange->m_newBytes = true;
    exchange->m_newActivity = true;
    exchange->m_loop->noteNews(exchange);
    return bytes;
}

int HttpExchange::onPrerequest(void* self, char*, char*, int, int)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    if (exchange->m_sends >= exchange->m_options.sendBudget) {
        exchange->m_overBudget = true;
        return CURL_PREREQFUNC_ABORT;
    }
    ++exchange->m_sends;
    exchange->m_newlySent = true;
    exchange->m_newActivity = true;
    exchange->m_loop->noteNews(exchange);
    return CURL_PREREQFUNC_OK;
}

int HttpExchange::onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* exchange = static_cast<HttpExchange*>(self);
    if (received != exchange->m_progressReceived || sent != exchange->m_progressSent) {
        exchange->m_progressReceived = received;
        exchange->m_progressSent = sent;
        exchange->m_newActivity = true;
        exchange->m_loop->noteNews(exchange);
    }
    return 0;
}

void HttpExchange::noteDone(int result)
{
    m_doneResult = result;
}

// ---- From the event loop ------------------------------------------------------------

void HttpExchange::deliverNews()
{
    if (m_finished)
        return;
    if (m_redirectRefused) {
        fail(Failure::redirectRefused, QStringLiteral("The host redirected to another site."));
        return;
    }
    if (m_redirectTarget) {
        followRedirect();
        return;
    }
    const QPointer<HttpExchange> alive(this);
    auto gone = [&] { return !alive || m_finished; };
    if (std::exchange(m_newlySent, false)) {
        emit sent();
        if (gone())
            return;
    }
    if (std::exchange(m_newActivity, false)) {
        emit activity();
        if (gone())
            return;
    }
    if (std::exchange(m_newHeaders, false)) {
        emit headersReceived();
        if (gone())
            return;
    }
    if (std::exchange(m_newBytes, false) && m_bodySize > 0) {
        emit readyRead();
        if (gone())
            return;
    }
    if (!m_doneResult)
        return;
    const auto code = CURLcode(*m_doneResult);
    if (m_overCap) {
        fail(Failure::tooLarge, QStringLiteral("The host's answer is larger than allowed."));
    } else if (m_oddFraming) {
        fail(Failure::undecodable,
             QStringLiteral("The host's answer is framed in a way that cannot be read."));
    } else if (m_undecodable) {
        fail(Failure::undecodable,
             QStringLiteral("The host's answer is in a coding that cannot be read."));
    } else if (m_headersTooLong) {
        fail(Failure::badResponse, QStringLiteral("The host's headers are too long."));
    } else if (m_overBudget) {
        fail(Failure::connectionLost, QStringLiteral("The connection closed before the host answered."));
    } else if (code == CURLE_OK) {
        if (!m_status)
            fail(Failure::badResponse, QStringLiteral("The host's answer is not HTTP."));
        else if (!bodyIsWhole())
            fail(Failure::incomplete, QStringLiteral("The host's answer arrived incomplete."));
        else
            complete();
    } else {
        const QString detail = QString::fromUtf8(m_errorBuffer);
        fail(failureOf(code), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail);
    }
}

void HttpExchange::followRedirect()
{
    const QUrl target = *m_redirectTarget;
    const int status = m_blockStatus;
    release();
    if (++m_redirects > kMaxRedirects) {
        fail(Failure::badResponse, QStringLiteral("The host redirected too many times."));
        return;
    }
    // 303, and 301/302 after a change, continue as a plain GET.
    if (status == 303 ||
        ((status == 301 || status == 302) && m_request.method != "GET" && m_request.method != "HEAD")) {
        m_request.method = "GET";
        m_request.body.reset();
        for (qsizetype i = m_request.headers.size() - 1; i >= 0; --i) {
            if (m_request.headers.at(i).first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                m_request.headers.removeAt(i);
        }
    }
    m_url = target;
    const QPointer<HttpExchange> alive(this);
    emit activity();
    if (alive && !m_finished)
        start();
}

void HttpExchange::complete()
{
    finish();
}

// libcurl ends a body where its framing ends, but reads some framing its own
// way: a declared length past 64 bits, say, is dropped, and the body then
// runs to the connection's close. Its decoders never check that a
// compressed body reached its end.
bool HttpExchange::bodyIsWhole() const
{
    const int status = *m_status;
    if (m_request.method == "HEAD" || status < 200 || status == 204 || status == 304)
        return true;
    if (!m_decoder.isComplete())
        return false;
    // A chunked body has no length but its chunks (and libcurl ignores any other).
    if (findHeader(m_headers, "Transfer-Encoding"))
        return true;
    const std::optional<qint64> declared = declaredLength(m_headers);
    return !declared || *declared == m_rawReceived;
}

void HttpExchange::fail(Failure failure, const QString& text)
{
    if (m_finished)
        return;
    m_failure = failure;
    m_errorString = text.isEmpty() ? QStringLiteral("The network failed.") : text;
    finish();
}

void HttpExchange::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    --tally().unfinished;
    release();
    emit finished();
}

void HttpExchange::release()
{
    if (m_easy) {
        m_loop->remove(m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    curl_slist_free_all(m_resolveList);
    m_resolveList = nullptr;
}
