#pragma once

// Whether a newer build of the application can be downloaded: the product
// site publishes a small manifest at "/downloads.json" with one release per
// platform; a release that is "ready" and carries a build number above the
// running build is offered. The check never downloads or installs anything
// and never reports an error: every failure is `unavailable`.

#include "hostendpoint.h"
#include "hostrequest.h"
#include "storyclient.h"
#include "wirefields.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace AppUpdate {

using wire::operator==;

struct Release {
    QString version;
    std::optional<qint64> build;
    std::optional<QString> url;
    std::optional<qint64> bytes;
    std::optional<QString> sha256;
    // Only "ready" (exactly) makes a release eligible.
    QString state;

    static constexpr auto wireFields()
    {
        using T = Release;
        return wire::fields(wire::required("version", &T::version), wire::optional("build", &T::build),
                            wire::optional("url", &T::url), wire::optional("bytes", &T::bytes),
                            wire::optional("sha256", &T::sha256), wire::required("state", &T::state));
    }

    // Where "Download update" leads, for the launch alert and the account
    // sheet alike: an absolute https link as it is, or a link relative to the
    // product site resolved against its root when the site is https. Any other
    // scheme (plain http, file, this app's own links…), a relative link on a
    // plain-http site, a link that leaves the site, an empty or missing one: no link.
    std::optional<QUrl> resolvedDownloadURL(const QUrl& site) const;
    // The whole address a link refused above points at, to show and copy:
    // a relative one resolved against the product site's root (a path alone
    // opens nowhere once copied), any other as it came. Empty without a link.
    QString wholeDownloadAddress(const QUrl& site) const;
};

struct Manifest {
    Release macos;
    Release ios;

    static constexpr auto wireFields()
    {
        using T = Manifest;
        return wire::fields(wire::required("macos", &T::macos), wire::required("ios", &T::ios));
    }
};

// Which record of the manifest is read. The "macos" record is this
// application's (its name is the manifest's, kept as published).
enum class Platform { macOS, iOS };

class State {
public:
    enum class Kind { available, checking, current, unavailable };

    static State available(Release release) { return State(Kind::available, std::move(release)); }
    static State checking() { return State(Kind::checking); }
    static State current() { return State(Kind::current); }
    static State unavailable() { return State(Kind::unavailable); }

    Kind kind() const { return m_kind; }
    // The release while available.
    const std::optional<Release>& release() const { return m_release; }

    friend bool operator==(const State&, const State&) = default;

private:
    explicit State(Kind kind, std::optional<Release> release = std::nullopt)
        : m_kind(kind), m_release(std::move(release))
    {
    }
    Kind m_kind;
    std::optional<Release> m_release;
};

// A build number as whole decimal text: an optional sign, then digits only,
// within 64 bits. Anything else (empty, "1.2", spaces) is 0.
qint64 parseBuild(const QString& text);

// The decision: the platform's record is offered when its state is exactly
// "ready" and its build is present and above `currentBuild`.
State state(const Manifest& manifest, Platform platform, qint64 currentBuild);

// The product site: the production host's origin (scheme, host and port).
QUrl productSite(const HostEndpoint& production);
// The manifest's address on a site.
QUrl manifestURL(const QUrl& site);
// GET of the manifest: no access key, a 15-second idle wait.
HostRequest manifestRequest(const QUrl& site);

// Performs one request and returns what came back, or throws.
using Fetch = std::function<QCoro::Task<StoryClient::Fetched>(HostRequest)>;
// One transfer of the host client's transport on `timing`, never retried.
Fetch fetchOnce(StoryClient::Timing timing);

// Fetches the site's manifest and decides; never throws.
QCoro::Task<State> check(Platform platform, qint64 currentBuild, Fetch fetch, QUrl site);

} // namespace AppUpdate

extern template struct wire::Codec<AppUpdate::Release>;
extern template struct wire::Codec<AppUpdate::Manifest>;
