#pragma once

// The root of the story host's interface. Every request path is appended to its
// base URL, one path segment per component.

#include <QStringList>
#include <QUrl>

#include <optional>

class HostEndpoint {
public:
    // The endpoint this build ships with (the QUILLMERE_HOST_URL build setting).
    static HostEndpoint production();

    // An endpoint for `baseURL` when it is usable: absolute, https, or plain
    // http on a loopback host only (a key must never cross the network in clear);
    // no query, no fragment, no user info. A trailing "/" is dropped.
    static std::optional<HostEndpoint> make(const QUrl& baseURL);

    // Whether a request may go to `url`: https anywhere, http only to loopback.
    static bool isSecureOrLoopback(const QUrl& url);

    const QUrl& baseURL() const { return m_baseURL; }

    // The base URL with each component appended as exactly one path segment:
    // a "/" (or "?", "#", "%", a space…) inside a component is percent-encoded.
    // No components: the base URL unchanged.
    QUrl url(const QStringList& components) const;

    friend bool operator==(const HostEndpoint& a, const HostEndpoint& b) { return a.m_baseURL == b.m_baseURL; }

private:
    explicit HostEndpoint(QUrl baseURL) : m_baseURL(std::move(baseURL)) {}
    QUrl m_baseURL;
};
