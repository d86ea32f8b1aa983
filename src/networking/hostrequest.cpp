#include "hostrequest.h"


bool HostRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HostRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HostRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& [key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    }
    headers.append({name, value});
}

QList<QueryItem> HostRequest::queryItems() const
{
    QList<QueryItem> items;
    const QString raw = url.query(QUrl::FullyEncoded);
    if (raw.isEmpty())
        return items;
    for (const QString& pair : raw.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        items.append({QUrl::fromPercentEncoding(name.toLatin1()), QUrl::fromPercentEncoding(value.toLatin1())});
    }
    return items;
}

QUrl appendingQuery(const QUrl& url, const QList<QueryItem>& items)
{
    if (items.isEmpty() || !url.isValid())
        return url;
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QueryItem& item : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(item.name);
        query += '=';
        query += QUrl::toPercentEncoding(item.value);
    }
    QUrl result = url;
    result.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return result.isValid() ? result : url;
}
