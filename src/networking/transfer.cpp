#include "transfer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QThread>

namespace transport {

QNetworkAccessManager& manager()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    // Lives for the whole process; never deleted so that late replies stay valid.
    static QNetworkAccessManager* shared = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        m->setTransferTimeout(0);
        m->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        return m;
    }();
    return *shared;
}

namespace {
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}
} // namespace

Transfer::Transfer(const HostRequest& request, Limits limits, const CancelToken& cancel) : m_limits(limits)
{
    if (!m_limits.clock)
        m_limits.clock = &Clock::system();
    const QNetworkRequest networkRequest = request.toNetworkRequest();
    auto& nam = manager();
    if (request.body)
        m_reply = nam.sendCustomRequest(networkRequest, request.method, *request.body);
    else
        m_reply = nam.sendCustomRequest(networkRequest, request.method);

    const QUrl origin = request.url;
    m_connections << QObject::connect(m_reply, &QNetworkReply::redirected, m_reply, [this, origin](const QUrl& to) {
        if (sameOrigin(origin, to)) {
            emit m_reply->redirectAllowed();
        } else {
            m_redirectRefused = true;
            m_reply->abort();
        }
    });
    m_connections << QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] { noteActivity(); });
    m_connections << QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { noteActivity(); });
    m_connections << QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply,
                                      [this](qint64, qint64) { noteActivity(); });
    m_connections << QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_reply,
                                      [this](qint64, qint64) { noteActivity(); });
    m_connections << QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] {
        m_idleTimer.cancel();
        m_ceilingTimer.cancel();
    });

    m_lastActivity = m_limits.clock->elapsedMs();
    if (m_limits.idleMs > 0)
        armIdle(m_limits.idleMs);
    if (m_limits.ceilingMs > 0) {
        m_ceilingTimer = m_limits.clock->after(m_limits.ceilingMs, m_reply, [this] {
            m_timedOut = true;
            m_reply->abort();  // may resume a waiting coroutine: touch nothing after
        });
    }
    m_cancelSubscription = cancel.onCancel([this] {
        m_cancelled = true;
        if (!m_reply->isFinished())
            m_reply->abort();
    });
}

Transfer::~Transfer()
{
    m_cancelSubscription.reset();
    m_idleTimer.cancel();
    m_ceilingTimer.cancel();
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply->deleteLater();
}

std::optional<int> Transfer::status() const
{
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return std::nullopt;
    return code.toInt();
}

void Transfer::noteActivity()
{
    m_lastActivity = m_limits.clock->elapsedMs();
}

// One timer per reply: when it falls due it checks how long the reply has
// really been idle and either ends the reply or waits out the rest.
void Transfer::armIdle(qint64 ms)
{
    m_idleTimer = m_limits.clock->after(ms, m_reply, [this] {
        const qint64 idleFor = m_limits.clock->elapsedMs() - m_lastActivity;
        if (idleFor < m_limits.idleMs) {
            armIdle(m_limits.idleMs - idleFor);
            return;
        }
        // Marked before the abort, which reports "Operation canceled": this
        // is a timeout (worth one more try for a GET), not a cancel.
        m_timedOut = true;
        m_reply->abort();  // may resume a waiting coroutine: touch nothing after
    });
}

std::optional<UrlLoadingError> Transfer::failure() const
{
    using Code = UrlLoadingError::Code;
    if (m_timedOut)
        return UrlLoadingError(Code::timedOut, QStringLiteral("The request timed out."));
    if (m_redirectRefused)
        return UrlLoadingError(Code::redirectRefused, QStringLiteral("The host redirected to another site."));
    const auto error = m_reply->error();
    if (error == QNetworkReply::NoError)
        return std::nullopt;
    // An HTTP answer whose body arrived whole: its status speaks for it.
    const bool transportLayer = (error >= 1 && error <= 99) || (error >= 101 && error <= 199);
    if (!transportLayer && hasHeaders())
        return std::nullopt;
    return urlLoadingError(error, m_reply->errorString());
}

void Transfer::Activity::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    m_connections[0] = QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { wake(); });
    m_connections[1] = QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] { wake(); });
    m_connections[2] = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { wake(); });
}

void Transfer::Activity::wake()
{
    for (auto& c : m_connections)
        QObject::disconnect(c);
    auto waiting = m_waiting;
    waiting.resume();  // this awaitable may be gone afterwards
}

UrlLoadingError urlLoadingError(QNetworkReply::NetworkError error, const QString& description)
{
    using Code = UrlLoadingError::Code;
    Code code = Code::unknown;
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        code = Code::timedOut;
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionClosedError:
        code = Code::networkConnectionLost;
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        code = Code::cannotConnectToHost;
        break;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        code = Code::cannotFindHost;
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        code = Code::notConnectedToInternet;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        code = Code::secureConnectionFailed;
        break;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        code = Code::redirectRefused;
        break;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        code = Code::badServerResponse;
        break;
    default:
        code = Code::unknown;
        break;
    }
    return UrlLoadingError(code, description);
}

} // namespace transport
