/*
 * Decides whether a newer build can be offered and where its download link leads. check() sends
 * the request from manifestRequest() through the Fetch it is given, decodes a 2xx body into a
 * Manifest and lets state() compare builds; a failure on the way ends as unavailable. Nothing is
 * kept between calls: site, platform and running build come in as arguments. A Release gives its
 * link in two forms, one strict enough to open and one for showing.
 */
#include "appupdate.h"

#include "wirecodec.h"

#include <limits>

// The header declares both codecs `extern template`, so units that include it rely on these
// instantiations to link.
template struct wire::Codec<AppUpdate::Release>;
template struct wire::Codec<AppUpdate::Manifest>;

namespace AppUpdate {

namespace {

constexpr qint64 kManifestIdleMs = 15'000;
// A manifest is a few hundred bytes; anything near this is not one.
constexpr qint64 kManifestCap = qint64(1) << 20;

// Takes the client by value so that it lives in this coroutine's frame; the local in fetchOnce()
// is gone as soon as its lambda returns the task.
QCoro::Task<StoryClient::Fetched> transferOnce(StoryClient client, HostRequest request)
{
    co_return co_await client.fetchOnce(std::move(request));
}

// port() is -1 when a URL names none, so an explicit ":443" does not match an https URL without a
// port.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

std::optional<QUrl> Release::resolvedDownloadURL(const QUrl& site) const
{
    if (!url || url->isEmpty())
        return std::nullopt;
    const QUrl given(*url, QUrl::StrictMode);
    if (!given.isValid())
        return std::nullopt;
    if (!given.scheme().isEmpty()) {
        // Only a secure web link leaves this app for the browser.
        if (given.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || given.host().isEmpty())
            return std::nullopt;
        return given;
    }
    // The site's own path must not take part: under "/v1/" the link "get/app" would become
    // "/v1/get/app", from the root it is "/get/app".
    QUrl root = site;
    root.setPath(QStringLiteral("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    const QUrl resolved = root.resolved(given);
    // "//elsewhere/x" would leave the site while looking relative, and a site
    // served over plain http gives no secure link either.
    if (!resolved.isValid() || !sameOrigin(resolved, root) ||
        resolved.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || resolved.host().isEmpty())
        return std::nullopt;
    return resolved.adjusted(QUrl::NormalizePathSegments);
}

QString Release::wholeDownloadAddress(const QUrl& site) const
{
    const QString given = url ? url->trimmed() : QString();
    if (given.isEmpty())
        return QString();
    const QUrl link(given, QUrl::StrictMode);
    // A link without a scheme is completed even when it leaves the site: "//elsewhere/x" gains the
    // site's scheme and keeps its own host.
    if (!link.isValid() || !link.scheme().isEmpty() || !site.isValid() || site.host().isEmpty())
        return given;
    QUrl root = site;
    root.setPath(QStringLiteral("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    const QUrl resolved = root.resolved(link).adjusted(QUrl::NormalizePathSegments);
    return resolved.isValid() ? resolved.toString(QUrl::FullyEncoded) : given;
}

qint64 parseBuild(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype i = 0;
    const bool negative = text.front() == QLatin1Char('-');
    if (text.front() == QLatin1Char('+') || negative)
        ++i;
    if (i == text.size())
        return 0;
    // Accumulated negatively so that the lowest 64-bit value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        // Tested before the step, since signed overflow is undefined. Division rounds towards
        // zero, so the bound is exact: at -922337203685477580 a digit 8 gives that same bound and
        // passes, while 9 gives -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart: "9223372036854775808" gives 0, but with a
        // minus sign it is kept.
        if (value == std::numeric_limits<qint64>::min())
            return 0;
        return -value;
    }
    return value;
}

State state(const Manifest& manifest, Platform platform, qint64 currentBuild)
{
    const Release& release = platform == Platform::macOS ? manifest.macos : manifest.ios;
    // Strictly above: an equal build, a missing one or a state such as "Ready" yields current, not
    // unavailable.
    if (release.state == QLatin1String("ready") && release.build && currentBuild < *release.build)
        return State::available(release);
    return State::current();
}

QUrl productSite(const HostEndpoint& production)
{
    const QUrl base = production.baseURL();
    QUrl site;
    site.setScheme(base.scheme());
    site.setHost(base.host());
    site.setPort(base.port());
    return site;
}

QUrl manifestURL(const QUrl& site)
{
    QUrl url = site;
    url.setPath(QStringLiteral("/downloads.json"));
    return url;
}

HostRequest manifestRequest(const QUrl& site)
{
    HostRequest request;
    request.method = "GET";
    request.url = manifestURL(site);
    request.setHeader("Accept", "application/json");
    request.setHeader("Cache-Control", "no-cache");
    request.timeoutMs = kManifestIdleMs;
    request.maxReplyBytes = kManifestCap;
    return request;
}

Fetch fetchOnce(StoryClient::Timing timing)
{
    return [timing](HostRequest request) {
        // The client carries no key: the manifest is public.
        StoryClient client(HostEndpoint::production(), QString(), timing);
        return transferOnce(std::move(client), std::move(request));
    };
}

QCoro::Task<State> check(Platform platform, qint64 currentBuild, Fetch fetch, QUrl site)
{
    StoryClient::Fetched fetched;
    try {
        fetched = co_await fetch(manifestRequest(site));
    } catch (...) {
        co_return State::unavailable();
    }
    if (!fetched.status || *fetched.status < 200 || *fetched.status > 299)
        co_return State::unavailable();
    try {
        const Manifest manifest = JsonDecoder::quorlin().decode<Manifest>(fetched.body);
        co_return state(manifest, platform, currentBuild);
    } catch (...) {
        co_return State::unavailable();
    }
}

} // namespace AppUpdate
