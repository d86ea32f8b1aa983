#pragma once

// A built request: a pure value (method, URL, ordered headers, body, idle
// timeout) that becomes a QNetworkRequest only when it is sent. Building one
// performs no input or output, so every recipe can be tested without a network.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

struct QueryItem {
    QString name;
    QString value;
    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

struct HostRequest {
    QByteArray method;
    QUrl url;
    // In the order they were set; names compare without regard to case.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // The longest wait for the next data (not a limit on the whole transfer).
    qint64 timeoutMs = 60'000;

    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;
    // Replaces the value in place, or appends the header.
    void setHeader(const QByteArray& name, const QByteArray& value);

    // Query items of the URL in order, decoded.
    QList<QueryItem> queryItems() const;

};

// `url` with `items` appended to its query, after any items it already has.
// Names and values are percent-encoded so that "+", "&", "=", "#", "%" and
// spaces reach the host as the same text. No items: the URL unchanged.
QUrl appendingQuery(const QUrl& url, const QList<QueryItem>& items);
