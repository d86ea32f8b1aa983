#include "transfer.h"

namespace transport {

Transfer::Transfer(const HostRequest& request, Limits limits, const CancelToken& cancel,
                   const HttpExchange::Options& options)
    : m_limits(limits)
{
    if (!m_limits.clock)
        m_limits.clock = &Clock::system();
    m_clockAlive = m_limits.clock->lifetime();
    m_reply = new HttpExchange(request, options);

    m_connections << QObject::connect(m_reply, &HttpExchange::sent, m_reply, [this] { m_sent = true; });
    m_connections << QObject::connect(m_reply, &HttpExchange::activity, m_reply, [this] { noteActivity(); });
    m_connections << QObject::connect(m_reply, &HttpExchange::finished, m_reply, [this] {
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
        m_reply->abort();  // may resume a waiting coroutine: touch nothing after
    });
}

Transfer::~Transfer()
{
    m_cancelSubscription.reset();
    m_idleTimer.cancel();
    m_ceilingTimer.cancel();
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    m_reply->abort();
    m_reply->deleteLater();
}

// The exchange may still bring news after its clock is gone (a request its
// owner left in flight); the clock's timers have gone with it, so there is
// nothing left to time.
void Transfer::noteActivity()
{
    if (m_clockAlive.expired())
        return;
    m_lastActivity = m_limits.clock->elapsedMs();
}

// One timer per transfer: when it falls due it checks how long the exchange
// has really been idle and either ends it or waits out the rest. Until the
// request has gone out (it may wait for a free connection) nothing is idle:
// the wait starts over. Connecting has its own bound in the exchange.
void Transfer::armIdle(qint64 ms)
{
    m_idleTimer = m_limits.clock->after(ms, m_reply, [this] {
        if (!m_sent) {
            armIdle(m_limits.idleMs);
            return;
        }
        const qint64 idleFor = m_limits.clock->elapsedMs() - m_lastActivity;
        if (idleFor < m_limits.idleMs) {
            armIdle(m_limits.idleMs - idleFor);
            return;
        }
        // Marked before the abort: this is a timeout (worth one more try for
        // a GET), not a cancel.
        m_timedOut = true;
        m_reply->abort();  // may resume a waiting coroutine: touch nothing after
    });
}

std::optional<UrlLoadingError> Transfer::failure() const
{
    using Code = UrlLoadingError::Code;
    if (m_timedOut)
        return UrlLoadingError(Code::timedOut, QStringLiteral("The request timed out."));
    if (m_reply->failure() == HttpExchange::Failure::none)
        return std::nullopt;
    return urlLoadingError(m_reply->failure(), m_reply->errorString());
}

void Transfer::Activity::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    m_connections[0] = QObject::connect(m_reply, &HttpExchange::readyRead, m_reply, [this] { wake(); });
    m_connections[1] = QObject::connect(m_reply, &HttpExchange::headersReceived, m_reply, [this] { wake(); });
    m_connections[2] = QObject::connect(m_reply, &HttpExchange::finished, m_reply, [this] { wake(); });
}

Transfer::Activity::~Activity()
{
    for (auto& c : m_connections)
        QObject::disconnect(c);
}

void Transfer::Activity::wake()
{
    for (auto& c : m_connections)
        QObject::disconnect(c);
    auto waiting = m_waiting;
    waiting.resume();  // this awaitable may be gone afterwards
}

UrlLoadingError urlLoadingError(HttpExchange::Failure failure, const QString& description)
{
    using Code = UrlLoadingError::Code;
    using F = HttpExchange::Failure;
    Code code = Code::unknown;
    switch (failure) {
    case F::timedOut:
        code = Code::timedOut;
        break;
    case F::connectionLost:
        code = Code::networkConnectionLost;
        break;
    case F::connectionRefused:
        code = Code::cannotConnectToHost;
        break;
    case F::hostNotFound:
        code = Code::cannotFindHost;
        break;
    case F::network:
        code = Code::notConnectedToInternet;
        break;
    case F::secureConnection:
        code = Code::secureConnectionFailed;
        break;
    case F::badResponse:
        code = Code::badServerResponse;
        break;
    case F::redirectRefused:
        code = Code::redirectRefused;
        break;
    case F::tooLarge:
        code = Code::dataLengthExceedsMaximum;
        break;
    case F::incomplete:
    case F::undecodable:
        code = Code::cannotDecodeContentData;
        break;
    case F::none:
    case F::aborted:
    case F::other:
        code = Code::unknown;
        break;
    }
    return UrlLoadingError(code, description);
}

StoryClientError replyTooLarge()
{
    return StoryClientError::unreadable(QStringLiteral("The host's answer is larger than this app reads."));
}

StoryClientError clientError(const UrlLoadingError& error)
{
    switch (error.code) {
    case UrlLoadingError::Code::dataLengthExceedsMaximum:
        return replyTooLarge();
    case UrlLoadingError::Code::cannotDecodeContentData:
        return StoryClientError::unreadable(
            QStringLiteral("The host's answer arrived incomplete."));
    case UrlLoadingError::Code::networkConnectionLost:
        return StoryClientError::connectionLost(error.description);
    default:
        return StoryClientError::unreachable(error.description);
    }
}

} // namespace transport
