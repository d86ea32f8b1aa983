#include "testsupport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace testsupport {

RunningHost::RunningHost() : m_host(std::make_unique<storyhost::StoryHost>())
{
    if (!m_host->start())
        throw std::runtime_error("the stand-in story host could not start");
}

QUrl RunningHost::baseUrl() const
{
    return QUrl(QString::fromStdString(m_host->baseUrl()));
}

Fetched httpGet(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP response, as when the connection is refused, the attribute is invalid and
    // toInt() gives status 0.
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return fetched;
}

} // namespace testsupport
