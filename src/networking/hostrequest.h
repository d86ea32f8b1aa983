#pragma once

// A built request: a pure value (method, URL, ordered headers, body, idle
// timeout, reply cap) that becomes a transfer only when it is sent. Building
// one performs no input or output, so every recipe can be tested without a
// network.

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

// Header fields in order; names compare without regard to case.
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
// The index of the first field named `name`, or -1.
qsizetype indexOfHeader(const HeaderList& headers, const QByteArray& name);
// The value of the first field named `name`, or null.
const QByteArray* findHeader(const HeaderList& headers, const QByteArray& name);
// The value of the first field named `name`; empty when there is none.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);

struct HostRequest {
    QByteArray method;
    QUrl url;
    // In the order they were set.
    HeaderList headers;
    std::optional<QByteArray> body;
    // The longest wait for the next data (not a limit on the whole transfer).
    qint64 timeoutMs = 60'000;
    // The most reply body bytes (decoded) that are taken in; 0: no limit.
    qint64 maxReplyBytes = 0;

    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;
    // Replaces the value in place, or appends the header.
    void setHeader(const QByteArray& name, const QByteArray& value);

    // Query items of the URL in order, decoded.
    QList<QueryItem> queryItems() const;

};

// The query of `url` as it is written: every piece between "&" (an empty one
// too), split at its first "=" (none: an empty value), each part decoded.
QList<QueryItem> queryItems(const QUrl& url);

// Whether `url` names a user before its host, an empty one ("//@host") too.
bool hasUserInfo(const QUrl& url);

// `url` with `items` appended to its query, after any items it already has.
// Names and values are percent-encoded so that "+", "&", "=", "#", "%" and
// spaces reach the host as the same text. No items: the URL unchanged.
QUrl appendingQuery(const QUrl& url, const QList<QueryItem>& items);
