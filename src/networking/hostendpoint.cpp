/*
 * Checks a base URL once, in make(), and then builds request addresses from it by appending
 * escaped segments. The constructor is private, so the checks and the trimmed path hold for what
 * url() starts from.
 */
#include "hostendpoint.h"

#include "buildsettings.h"

#include <QHostAddress>

HostEndpoint HostEndpoint::production()
{
    // Built on the first call and kept; an unusable build setting ends the process there.
    static const HostEndpoint endpoint = [] {
        auto made = make(QUrl(BuildSettings::hostUrl(), QUrl::StrictMode));
        if (!made)
            qFatal("The story host URL of this build is not a usable https address.");
        return *made;
    }();
    return endpoint;
}

bool HostEndpoint::isSecureOrLoopback(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<HostEndpoint> HostEndpoint::make(const QUrl& baseURL)
{
    if (!baseURL.isValid() || baseURL.isRelative() || baseURL.hasQuery() || baseURL.hasFragment() ||
        !baseURL.userInfo().isEmpty() || !isSecureOrLoopback(baseURL))
        return std::nullopt;
    QUrl base = baseURL;
    // "/api//" becomes "/api" and "/" becomes empty, so url() can put its own "/" before each
    // component without doubling it.
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path, QUrl::StrictMode);
    if (!base.isValid())
        return std::nullopt;
    return HostEndpoint(base);
}

QUrl HostEndpoint::url(const QStringList& components) const
{
    if (components.isEmpty())
        return m_baseURL;
    QString path = m_baseURL.path(QUrl::FullyEncoded);
    for (const QString& component : components) {
        path += QLatin1Char('/');
        // Everything but the unreserved characters is escaped, "/" included,
        // so a component can never add a segment or start a query.
        path += QString::fromLatin1(QUrl::toPercentEncoding(component));
    }
    QUrl result = m_baseURL;
    // The path is already encoded: "a/b" under "/api" was added as "/api/a%2Fb", and strict mode
    // keeps that escape instead of encoding its "%" again.
    result.setPath(path, QUrl::StrictMode);
    return result;
}
