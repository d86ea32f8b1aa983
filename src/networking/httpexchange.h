#pragma once

// One HTTP exchange: a request and its reply. Internal to the host client.
//
// The transfer itself is libcurl's (kept connections, HTTP/2 over TLS by
// ALPN, the desktop's and the environment's proxies, IPv6 with fallback to
// IPv4, compressed replies), driven by this thread's event loop (CurlLoop).
// Around it the exchange keeps the rules the client relies on:
// - a request is sent at most as often as its budget allows. libcurl sends a
//   request again on its own when a kept connection closes without an
//   answer; a change (any method but GET) therefore always goes out on a new
//   connection that is never kept, and is sent once; a read may be sent twice;
// - a body is complete only when its framing says so (a cut body fails), when
//   its length is the one its headers declare, and when a compressed body
//   reaches the end of its coding (an unreadable declared length, a coding
//   cut short, or codings it cannot undo, on any line of Content-Encoding or
//   Transfer-Encoding, end the exchange as incomplete);
// - redirects are followed here, only within the same origin, so the access
//   key never travels to another host;
// - a body that grows past the request's cap (decoded bytes) ends the
//   exchange as tooLarge.
//
// Signals are emitted from the event loop, never from inside libcurl; a slot
// may call abort() or deleteLater().

#include "contentdecoder.h"
#include "hostrequest.h"

#include <QObject>

#include <curl/curl.h>

#include <optional>

class CurlLoop;

class HttpExchange : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        none,
        aborted,
        connectionRefused,
        hostNotFound,
        connectionLost,
        timedOut,
        secureConnection,
        badResponse,
        redirectRefused,
        tooLarge,
        incomplete,
        // Coded or framed in a way this client does not wholly undo: no
        // second try reads it otherwise.
        undecodable,
        network,
        other,
    };

    struct Options {
        // How often the request may be sent, libcurl's own second try
        // included; 0: once for a change, twice for a GET.
        int sendBudget = 0;
        // Neither reuse a kept connection nor keep this one (always so for a change).
        bool freshConnection = false;
    };

    // Starts on the next turn of the event loop.
    explicit HttpExchange(const HostRequest& request, QObject* parent = nullptr);
    HttpExchange(const HostRequest& request, const Options& options, QObject* parent = nullptr);
    ~HttpExchange() override;

    // Ends the exchange (an unfinished reply's connection closes); finished()
    // follows at once unless it already finished.
    void abort();

    bool isFinished() const { return m_finished; }
    // The status, once the final response's headers have arrived.
    std::optional<int> status() const { return m_status; }
    const HeaderList& headers() const { return m_headers; }
    QByteArray header(const QByteArray& name) const;

    // Body bytes received and not yet read.
    qint64 bytesAvailable() const { return m_bodySize; }
    QByteArray readAll();
    // The oldest of the body bytes not yet read, about a block's worth
    // (bodyBlock) or what there is: a reader that takes a fast body a
    // step at a time (a stream) never has it joined into one buffer.
    QByteArray readBlock();
    // The size the body received is held in: blocks, so that a body that
    // comes faster than it is read (a flood of tens of megabytes) is never
    // copied whole to grow, a frame's stall each time it doubled.
    static constexpr qsizetype bodyBlock = 1024 * 1024;

    // How often the current request has gone out (libcurl's second try included).
    int sends() const { return m_sends; }

    // This thread's exchanges made so far, and those of them not yet
    // finished: what a test waits on before claiming that nothing more was sent.
    static int begunOnThisThread();
    static int unfinishedOnThisThread();

    Failure failure() const { return m_failure; }
    QString errorString() const { return m_errorString; }

    // Trust only these certificate authorities (PEM) instead of the system's
    // store: a private host, or the tests' stand-in host. Empty: the system's.
    static void setCertificateAuthorities(const QByteArray& pem);
    // Addresses to use for host names instead of asking the resolver, as
    // "name:port:address[,address...]" tried in order (addresses of IPv6 in
    // brackets). Entries stay in this thread's DNS cache.
    static void setResolvedAddresses(const QStringList& entries);

signals:
    // The request is going out on a connection now (again, for libcurl's second try).
    void sent();
    // Any sign of life: the request going out, bytes written or received.
    void activity();
    // The final response's status and headers arrived.
    void headersReceived();
    // More body bytes are available.
    void readyRead();
    // The exchange ended, complete or failed.
    void finished();

private:
    friend class CurlLoop;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onPrerequest(void* self, char*, char*, int, int);
    static int onProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);

    void start();
    bool configure();
    template <class Set>
    void applyProxy(Set& set);
    void headerLine(QByteArray line);
    void headerBlockEnded();
    void noteDone(int result);
    void deliverNews();
    void followRedirect();
    void complete();
    bool bodyIsWhole() const;
    void fail(Failure failure, const QString& text);
    void finish();
    void release();

    HostRequest m_request;
    Options m_options;
    QUrl m_url;
    int m_redirects = 0;

    // libcurl's side of the current request.
    CurlLoop* m_loop = nullptr;
    CURL* m_easy = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    struct curl_slist* m_headerList = nullptr;
    QByteArray m_urlBytes;
    QByteArray m_proxyBytes;
    QByteArray m_proxyUser;
    QByteArray m_proxyPassword;
    QByteArray m_authorities;
    struct curl_slist* m_resolveList = nullptr;

    // Recorded by the callbacks, delivered from the event loop.
    int m_blockStatus = 0;
    HeaderList m_blockHeaders;
    bool m_finalHeaders = false;
    std::optional<QUrl> m_redirectTarget;
    bool m_redirectRefused = false;
    bool m_overCap = false;
    bool m_undecodable = false;
    bool m_oddFraming = false;
    bool m_overBudget = false;
    bool m_headersTooLong = false;
    qint64 m_headerBytes = 0;
    // Body bytes: as they came (after any chunked framing), and decoded.
    qint64 m_rawReceived = 0;
    qint64 m_received = 0;
    ContentDecoder m_decoder;
    curl_off_t m_progressSent = 0;
    curl_off_t m_progressReceived = 0;
    bool m_newlySent = false;
    bool m_newActivity = false;
    bool m_newHeaders = false;
    bool m_newBytes = false;
    std::optional<int> m_doneResult;
    int m_sends = 0;

    std::optional<int> m_status;
    HeaderList m_headers;
    QList<QByteArray> m_body;
    qsizetype m_bodySize = 0;
    bool m_finished = false;
    Failure m_failure = Failure::none;
    QString m_errorString;
};
