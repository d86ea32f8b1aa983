/*
 * Header access goes through one search that ignores case and stops at the first match, so
 * reading, testing and replacing agree on which field they mean. The query functions work on the
 * encoded text, and encode or decode each name and value by itself, so separators inside a value
 * are not mistaken for real ones.
 */
#include "hostrequest.h"

qsizetype indexOfHeader(const HeaderList& headers, const QByteArray& name)
{
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QByteArray* findHeader(const HeaderList& headers, const QByteArray& name)
{
    const qsizetype at = indexOfHeader(headers, name);
    // The pointer leads into the list itself, so it holds only until the list is changed or
    // destroyed.
    return at < 0 ? nullptr : &headers.at(at).second;
}

QByteArray headerValue(const HeaderList& headers, const QByteArray& name)
{
    const QByteArray* value = findHeader(headers, name);
    // A missing field and one with an empty value look the same here; hasHeader() tells them
    // apart.
    return value ? *value : QByteArray();
}

bool HostRequest::hasHeader(const QByteArray& name) const
{
    return findHeader(headers, name) != nullptr;
}

QByteArray HostRequest::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

void HostRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    const qsizetype at = indexOfHeader(headers, name);
    // Only the first field of that name changes; later duplicates stay as they are.
    if (at >= 0)
        headers[at].second = value;
    else
        headers.append({name, value});
}

QList<QueryItem> HostRequest::queryItems() const
{
    // The "::" is needed, as the plain name would find this method again.
    return ::queryItems(url);
}

QList<QueryItem> queryItems(const QUrl& url)
{
    QList<QueryItem> items;
    // Fully encoded, the query is ASCII.
    const QByteArray raw = url.query(QUrl::FullyEncoded).toLatin1();
    // Splitting empty text would give one empty piece, and so an item that is not there.
    if (raw.isEmpty())
        return items;
    // Splitting comes before decoding: "a=1%262&b" gives a as "1&2" and b as empty. A "+" stays a
    // plus.
    for (const QByteArray& piece : raw.split('&')) {
        const qsizetype eq = piece.indexOf('=');
        const QByteArray name = eq < 0 ? piece : piece.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        items.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

bool hasUserInfo(const QUrl& url)
{
    // QUrl gives an empty user and no user alike as an empty string; the
    // authority still shows the "@".
    return !url.userInfo(QUrl::FullyEncoded).isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

QUrl appendingQuery(const QUrl& url, const QList<QueryItem>& items)
{
    if (items.isEmpty() || !url.isValid())
        return url;
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QueryItem& item : items) {
        // A "&" goes only between items: "x=1" plus y=2 gives "x=1&y=2", while an empty query
        // starts without one.
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(item.name);
        query += '=';
        query += QUrl::toPercentEncoding(item.value);
    }
    QUrl result = url;
    result.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // If the query is rejected, the caller gets the URL back without the new items.
    return result.isValid() ? result : url;
}
