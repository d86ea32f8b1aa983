/*
 * Builds the requests for the story host and carries them through one transfer or, for a failed
 * read, two. The request builders converge on urlFor, which vets the path parts, and recipe, which
 * sets limits and headers; bodies, queries and the larger download cap are layered on afterwards.
 * Sending is stacked the same way: transferOnce does the network work, fetch adds the retry, and
 * sendForBytes turns transport errors and non-2xx statuses into StoryClientError. Cancellation
 * travels separately, as RequestCancelled, through all these layers.
 */
#include "storyclient.h"

#include "clockpause.h"
#include "errorresponse.h"
#include "transfer.h"

StoryClient::StoryClient(HostEndpoint endpoint, QString accessKey, Timing timing)
    : m_endpoint(std::move(endpoint)), m_accessKey(std::move(accessKey)), m_timing(timing)
{
    // A caller may pass a Timing whose clock is null; replacing it here lets fetch dereference
    // timing.clock without a check.
    if (!m_timing.clock)
        m_timing.clock = &Clock::system();
}

// ---- Request building -------------------------------------------------------

QUrl StoryClient::urlFor(const QStringList& components) const
{
    // Every component is checked before the address is built, so one bad id stops the request
    // while nothing has been sent.
    for (const QString& component : components) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            throw StoryClientError::unreadable(
                QStringLiteral("An id from the host is empty or not usable in an address."));
    }
    return m_endpoint.url(components);
}

HostRequest StoryClient::recipe(const QByteArray& method, const QUrl& url, bool authorized) const
{
    HostRequest request;
    request.url = url;
    request.method = method;
    // The comparison with "GET" is exact: any other spelling waits like a change.
    request.timeoutMs = method == "GET" ? m_timing.getIdleMs : m_timing.otherIdleMs;
    request.maxReplyBytes = m_timing.jsonReplyCap;
    request.setHeader("Accept", "application/json");
    // With an empty key the header is left out entirely, even for an authorized request, rather
    // than sent as a bare "Bearer ".
    if (authorized && !m_accessKey.isEmpty())
        request.setHeader("Authorization", "Bearer " + m_accessKey.toUtf8());
    return request;
}

HostRequest StoryClient::asDownload(HostRequest request) const
{
    // Replaces the JSON cap set by recipe, by default 64 MiB, with 512 MiB; the idle wait stays as
    // recipe chose it.
    request.maxReplyBytes = m_timing.downloadCap;
    return request;
}

HostRequest StoryClient::sessionRequest(const QByteArray& method, const QString& path) const
{
    // "auth/me" becomes the two components "auth" and "me". A leading, trailing or doubled slash
    // yields an empty component, which urlFor refuses.
    return recipe(method, urlFor(path.split(QLatin1Char('/'))), true);
}

HostRequest StoryClient::request(const QByteArray& method, const QStringList& components) const
{
    return recipe(method, urlFor(components), true);
}

HostRequest StoryClient::get(const QStringList& components, bool authorized, const QList<QueryItem>& query) const
{
    return addingQuery(query, recipe("GET", urlFor(components), authorized));
}

HostRequest StoryClient::deleteRequest(const QStringList& components) const
{
    return recipe("DELETE", urlFor(components), true);
}

HostRequest StoryClient::addingQuery(const QList<QueryItem>& items, HostRequest request)
{
    request.url = appendingQuery(request.url, items);
    return request;
}

HostRequest StoryClient::withBody(HostRequest request, QByteArray body)
{
    request.setHeader("Content-Type", "application/json");
    request.body = std::move(body);
    return request;
}

// ---- Sending ------------------------------------------------------------------

QByteArray StoryClient::Fetched::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

bool StoryClient::isWorthRetrying(const UrlLoadingError& error)
{
    using Code = UrlLoadingError::Code;
    switch (error.code) {
    case Code::timedOut:
    case Code::networkConnectionLost:
    case Code::cannotConnectToHost:
    case Code::cannotFindHost:
    case Code::dnsLookupFailed:
    case Code::notConnectedToInternet:
        return true;
    // Failures such as insecureAddress or a reply past its cap end up here and are not repeated.
    default:
        return false;
    }
}

namespace {

// A read goes out at most twice in all: libcurl's own second try on a kept
// connection that turned out closed counts as much as the retry of fetch.
constexpr int kMostSendsOfARead = 2;

// `sends`, when given, learns how often the request went out.
QCoro::Task<StoryClient::Fetched> transferOnce(HostRequest request, StoryClient::Timing timing, CancelToken cancel,
                                               HttpExchange::Options options = {}, int* sends = nullptr)
{
    if (cancel.isCancelled())
        throw RequestCancelled();
    if (!HostEndpoint::isSecureOrLoopback(request.url))
        throw UrlLoadingError(UrlLoadingError::Code::insecureAddress,
                              QStringLiteral("The host's address is not a secure one."));
    transport::Transfer transfer(request, {timing.clock, request.timeoutMs, timing.transferCeilingMs}, cancel,
                                 options);
    // Waking from activity() does not by itself mean the end, so the state is tested again after
    // each wake.
    while (!transfer.isFinished())
        co_await transfer.activity();
    // Stored before any of the throws below, because fetch needs the count precisely when the
    // transfer failed.
    if (sends)
        *sends = transfer.sends();
    // Tested ahead of failure(), so a cancelled transfer is reported as cancelled and never
    // reaches the retry.
    if (transfer.wasCancelled())
        throw RequestCancelled();
    if (auto failure = transfer.failure())
        throw *failure;
    StoryClient::Fetched fetched;
    fetched.status = transfer.status();
    fetched.headers = transfer.reply()->headers();
    fetched.body = transfer.reply()->readAll();
    co_return fetched;
}

} // namespace

QCoro::Task<StoryClient::Fetched> StoryClient::fetchOnce(HostRequest request, CancelToken cancel) const
{
    co_return co_await transferOnce(std::move(request), m_timing, std::move(cancel));
}

QCoro::Task<StoryClient::Fetched> StoryClient::fetch(HostRequest request, CancelToken cancel) const
{
    // Copied into the coroutine because the client may be gone after the first suspension, while
    // the pause and the second try still need these values.
    const Timing timing = m_timing;
    int sends = 0;
    try {
        co_return co_await transferOnce(request, timing, cancel, {}, &sends);
    } catch (const UrlLoadingError& error) {
        // Rethrows unless a retry is due. Otherwise control leaves the handler first, since
        // co_await is not allowed inside a catch block.
        if (request.method != "GET" || !isWorthRetrying(error) || sends >= kMostSendsOfARead)
            throw;
    }
    // One more try of a read, after a pause; a cancel during the pause wins
    // over the first failure. It takes a new connection, on which libcurl
    // never sends a request twice.
    co_await pauseFor(*timing.clock, timing.retryPauseMs, cancel);
    if (cancel.isCancelled())
        throw RequestCancelled();
    // After one send the budget is 2 - 1 = 1; if the first try failed before sending anything, it
    // is 2.
    const HttpExchange::Options retry{.sendBudget = kMostSendsOfARead - sends, .freshConnection = true};
    co_return co_await transferOnce(request, timing, cancel, retry);
}

QCoro::Task<QByteArray> StoryClient::sendForBytes(HostRequest request, CancelToken cancel) const
{
    Fetched fetched;
    try {
        fetched = co_await fetch(std::move(request), std::move(cancel));
    } catch (const UrlLoadingError& error) {
        throw transport::clientError(error);
    }
    // A reply without a status counts as success. A 204 passes with its body as it came, while a
    // 304 throws.
    if (fetched.status && (*fetched.status < 200 || *fetched.status > 299))
        throw hostError(*fetched.status, fetched.body);
    co_return fetched.body;
}

StoryClientError StoryClient::hostError(int status, const QByteArray& body)
{
    try {
        const auto error = JsonDecoder::quorlin().decode<HostAPI::ErrorResponse>(body);
        return StoryClientError::host(status, error.code, error.message);
    } catch (const wire::DecodeError&) {
        // The status is kept even when the body cannot be decoded, so callers can still tell a 404
        // from a 429.
        return StoryClientError::host(status, QString(), QString());
    }
}
