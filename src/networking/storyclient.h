#pragma once

// StoryClient: the only code that speaks HTTP to the story host.
//
// A plain value holding an endpoint and the reader's access key (empty: none
// is held); build a new one whenever the key or endpoint changes. Every host
// operation is a QCoro::Task that throws StoryClientError, or RequestCancelled
// when its CancelToken stopped it (callers ignore that one). Passage streams
// are QCoro::AsyncGenerators of frames.
//
// Requests are built by three recipes, all pure:
//   R1 sessionRequest(method, path) / request(method, components): no body;
//   R2 sessionRequest(method, path, body) / request(method, components, body, query): JSON body;
//   R3 get(components, authorized, query).
// Each sets the idle wait (12 s for "GET", 30 s otherwise), "Accept"
// "application/json", and "Authorization" "Bearer <key>" when a key is held.
// Host ids go into a URL as exactly one path segment; an id that is empty,
// "." or ".." is refused (StoryClientError::unreadable) before anything is sent.
//
// Operations live in several files by group; add declarations to the section
// of your group below.

#include "canceltoken.h"
#include "clock.h"
#include "hostendpoint.h"
#include "hostrequest.h"
#include "storyclienterror.h"
#include "wirecodec.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace HostAPI {
struct StreamEvent;
struct TurnRequest;
struct RetryRequest;
} // namespace HostAPI

namespace transport {
class Transfer;
}

// Every wait of the transport, from one value so that tests can shrink them and
// drive them on a virtual clock.
struct StoryClientTiming {
    Clock* clock = &Clock::system();
    qint64 getIdleMs = 12'000;
    qint64 otherIdleMs = 30'000;
    qint64 streamIdleMs = 180'000;
    qint64 transferCeilingMs = 3'600'000;
    qint64 retryPauseMs = 600;
};

class StoryClient {
public:
    using Timing = StoryClientTiming;

    StoryClient(HostEndpoint endpoint, QString accessKey, Timing timing = {});

    const HostEndpoint& endpoint() const { return m_endpoint; }
    const QString& accessKey() const { return m_accessKey; }
    const Timing& timing() const { return m_timing; }

    // A body with no fields, written as {}.
    struct EmptyBody {
        static constexpr auto wireFields() { return std::tuple{}; }
    };

    // ---- Request building --------------------------------------------------

    // R1 for a fixed literal path of the host's interface ("auth/me",
    // "account"); its "/" stay separators. Never pass host data here.
    HostRequest sessionRequest(const QByteArray& method, const QString& path) const;
    // R2 for a fixed literal path. Throws wire::EncodeError before anything exists.
    template <class Body>
    HostRequest sessionRequest(const QByteArray& method, const QString& path, const Body& body) const
    {
        return withBody(sessionRequest(method, path), JsonEncoder::quorlin().encode(body));
    }
    // R1 with path components (ids included), each exactly one segment.
    HostRequest request(const QByteArray& method, const QStringList& components) const;
    // R2 with path components; query items are added last.
    template <class Body>
    HostRequest request(const QByteArray& method, const QStringList& components, const Body& body,
                        const QList<QueryItem>& query = {}) const
    {
        const QByteArray bytes = JsonEncoder::quorlin().encode(body);
        return addingQuery(query, withBody(request(method, components), bytes));
    }
    // R3: a GET; `authorized` is false only for the health probe.
    HostRequest get(const QStringList& components, bool authorized = true, const QList<QueryItem>& query = {}) const;
    // R1 with "DELETE".
    HostRequest deleteRequest(const QStringList& components) const;
    // The request with `items` appended to its URL's query.
    static HostRequest addingQuery(const QList<QueryItem>& items, HostRequest request);

    // ---- Sending -----------------------------------------------------------

    struct Fetched {
        std::optional<int> status;  // absent for a reply that is not HTTP
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
    };

    // One transfer with the one retry of a failed read: a "GET" that fails
    // with a transient network error is sent once more after the retry pause;
    // never a third time, never any other method. Throws UrlLoadingError
    // (unchanged, the second one after a retry) or RequestCancelled.
    QCoro::Task<Fetched> fetch(HostRequest request, CancelToken cancel = {}) const;
    static bool isWorthRetrying(const UrlLoadingError& error);

    // fetch, then the reply body of a 2xx (or non-HTTP) reply. Throws
    // StoryClientError::unreachable for network failures, host(...) for a
    // status outside 200 to 299, RequestCancelled when cancelled.
    QCoro::Task<QByteArray> sendForBytes(HostRequest request, CancelToken cancel = {}) const;

    // sendForBytes, decoded as T; a body that does not decode (an empty one
    // included) throws StoryClientError::unreadable with the decoder's detail.
    template <class T>
    QCoro::Task<T> send(HostRequest request, CancelToken cancel = {}) const
    {
        const QByteArray body = co_await sendForBytes(std::move(request), std::move(cancel));
        co_return decodeReply<T>(body);
    }

    template <class T>
    static T decodeReply(const QByteArray& body)
    {
        try {
            return JsonDecoder::quorlin().decode<T>(body);
        } catch (const wire::DecodeError& e) {
            throw StoryClientError::unreadable(e.message());
        }
    }

    // The host's error body of a failed reply; never fails (an unreadable body
    // gives empty code and message).
    static StoryClientError hostError(int status, const QByteArray& body);

    // ---- Passage streams -----------------------------------------------------

    // ---- Story reads ---------------------------------------------------------

    // ---- Story changes -------------------------------------------------------

    // ---- Story package ---------------------------------------------------------

    // ---- Images and portraits --------------------------------------------------

    // ---- Voices ----------------------------------------------------------------

    // ---- Helper ----------------------------------------------------------------

    // ---- Health ----------------------------------------------------------------

    // ---- Sign-in -------------------------------------------------------------

    // ---- Account and billing -------------------------------------------------

private:
    static HostRequest withBody(HostRequest request, QByteArray body);
    HostRequest recipe(const QByteArray& method, const QUrl& url, bool authorized) const;
    QUrl urlFor(const QStringList& components) const;

    HostEndpoint m_endpoint;
    QString m_accessKey;
    Timing m_timing;
};
