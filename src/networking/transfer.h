#pragma once

// One HTTP exchange watched by the client's own timers. Internal to the host
// client.
//
// A transfer owns its exchange: destroying the transfer aborts an unfinished
// one (its connection closes; over HTTP/2 its stream is reset) and deletes it
// later. Never destroy a transfer from inside a coroutine suspended on it.

#include "canceltoken.h"
#include "clock.h"
#include "hostrequest.h"
#include "httpexchange.h"
#include "storyclienterror.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace transport {

struct Limits {
    Clock* clock = nullptr;
    // The longest wait for the next byte (headers, body or upload progress).
    qint64 idleMs = 0;
    // The longest a whole transfer may take.
    qint64 ceilingMs = 0;
};

class Transfer {
public:
    // Starts sending `request` at once. The idle wait counts from the moment
    // the request goes out: a request waiting for a connection is not idle.
    Transfer(const HostRequest& request, Limits limits, const CancelToken& cancel,
             const HttpExchange::Options& options = {});
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    HttpExchange* reply() const { return m_reply; }
    bool isFinished() const { return m_reply->isFinished(); }
    // The HTTP status once the headers have arrived.
    std::optional<int> status() const { return m_reply->status(); }
    bool hasHeaders() const { return status().has_value(); }

    // Awaitable: resumes on the next sign of life of the reply (headers, data,
    // the end); ready at once when the reply has finished.
    class Activity {
    public:
        explicit Activity(HttpExchange* reply) : m_reply(reply) {}
        // A coroutine destroyed while suspended here must never be woken.
        ~Activity();
        // Moved only before it is awaited, while it holds no connection.
        Activity(Activity&&) noexcept = default;
        Activity& operator=(Activity&&) = delete;
        bool await_ready() const noexcept { return m_reply->isFinished(); }
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const noexcept {}

    private:
        void wake();
        HttpExchange* m_reply;
        std::coroutine_handle<> m_waiting;
        QMetaObject::Connection m_connections[3];
    };
    Activity activity() const { return Activity(m_reply); }

    // How often the request went out (libcurl's own second try included).
    int sends() const { return m_reply->sends(); }

    // After the reply finished: true when its own cancel token stopped it.
    bool wasCancelled() const { return m_cancelled; }
    // After the reply finished: the transport failure, if any. A reply whose
    // body arrived whole is no failure, whatever its status.
    std::optional<UrlLoadingError> failure() const;

private:
    void noteActivity();
    void armIdle(qint64 ms);

    HttpExchange* m_reply = nullptr;
    Limits m_limits;
    std::weak_ptr<const void> m_clockAlive;
    CancelToken::Subscription m_cancelSubscription;
    ClockTimer m_idleTimer;
    ClockTimer m_ceilingTimer;
    qint64 m_lastActivity = 0;
    bool m_sent = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    QList<QMetaObject::Connection> m_connections;
};

// The network layer's failure as one of the URL-loading codes.
UrlLoadingError urlLoadingError(HttpExchange::Failure failure, const QString& description);

// What a reply that grew past its cap becomes for the reader.
StoryClientError replyTooLarge();
// What a failed transfer of a whole reply becomes for the reader: one too
// large or arrived incomplete cannot be read; any other did not get through.
StoryClientError clientError(const UrlLoadingError& error);

} // namespace transport
