#pragma once

// One HTTP/1.1 exchange over its own connection. Internal to the host client.
//
// The client speaks HTTP itself rather than through QNetworkAccessManager,
// because that stack re-sends a request on its own when a connection closes
// early (a change could reach the host twice) and can report a chunked body
// cut off by a dropped connection as a complete reply (a broken passage would
// look finished). Here a request is written exactly once, a body is complete
// only when its framing says so, and redirects are followed only within the
// same origin, so the access key never travels to another host.
//
// At most six exchanges with one origin are connected at a time; later ones
// wait their turn. Signals are emitted synchronously; a slot may call abort()
// or deleteLater().

#include "hostrequest.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>

#include <optional>

class SocketExchange : public QObject {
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
        network,
        other,
    };

    // Starts connecting at once. "Connection: close" is sent: one request per connection.
    explicit SocketExchange(const HostRequest& request, QObject* parent = nullptr);
    ~SocketExchange() override;

    // Ends the exchange and closes the connection; finished() follows at once
    // unless it already finished.
    void abort();

    bool isFinished() const { return m_finished; }
    // The status, once the final response's headers have arrived.
    std::optional<int> status() const { return m_status; }
    const QList<std::pair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    QByteArray header(const QByteArray& name) const;

    // Body bytes received and not yet read.
    qint64 bytesAvailable() const { return m_body.size(); }
    QByteArray readAll();

    Failure failure() const { return m_failure; }
    QString errorString() const { return m_errorString; }

signals:
    // Any sign of life: connected, bytes written or received.
    void activity();
    // The final response's status and headers arrived.
    void headersReceived();
    // More body bytes are available.
    void readyRead();
    // The exchange ended, complete or failed.
    void finished();

private:
    class ConnectionSlots;
    enum class Stage { statusLine, headerLines, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class Framing { none, length, chunked, untilClose };

    void connectTo(const QUrl& url);
    void sendRequest();
    void receive();
    void parse();
    bool takeLine(QByteArray& line);
    void headersDone();
    void bodyBytes(const QByteArray& bytes);
    void endOfStream();
    void socketError(QAbstractSocket::SocketError error);
    void complete();
    void fail(Failure failure, const QString& text);
    void finish();
    void dropSocket();

    HostRequest m_request;
    QUrl m_url;
    QString m_origin;
    bool m_holdsSlot = false;
    int m_redirects = 0;
    QPointer<QAbstractSocket> m_socket;
    QByteArray m_in;
    Stage m_stage = Stage::statusLine;
    Framing m_framing = Framing::none;
    qint64 m_remaining = 0;
    qsizetype m_headerBytes = 0;
    int m_pendingStatus = 0;
    QList<std::pair<QByteArray, QByteArray>> m_pendingHeaders;

    std::optional<int> m_status;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    bool m_finished = false;
    Failure m_failure = Failure::none;
    QString m_errorString;
};
