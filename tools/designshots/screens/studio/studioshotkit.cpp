/*
 * Gives the studio pictures a store on scratch files, ways to wait for work that needs the event
 * loop, and a small HTTP host on the local machine. Everything runs on the calling thread, so a
 * request to LoopbackHost is answered only while events are processed, as pumpUntil does.
 */
#include "studio/studioshotkit.h"

#include "jsonsettings.h"
#include "studio/draftstudioview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWidget>

#include <memory>

namespace StudioShotKit {

namespace {
// Returns the store it was given, so that the key can be put in within the constructor's
// initializer list. With an empty key nothing is stored.
SecretStore& keyed(MemorySecretStore& secrets, const QString& accessKey)
{
    if (!accessKey.isEmpty())
        secrets.set(accessKey, Keychain::accessKeyAccount());
    return secrets;
}
} // namespace

QUrl unreachableHost()
{
    return QUrl(QStringLiteral("http://127.0.0.1:1/v1"));
}

// The key goes in before the store is made, so it starts signed in.
ShotStore::ShotStore(const QString& scratch, const QString& name, const QUrl& endpoint,
                     const QString& accessKey)
    : settings(QDir(scratch).filePath(name + QStringLiteral(".json")), JsonSettings::format())
    , store({.defaults = settings,
             .secrets = keyed(secrets, accessKey),
             .draftFolder = QDir(scratch).filePath(name + QStringLiteral("-drafts")),
             .endpoint = HostEndpoint::make(endpoint)})
{
}

// Checks `done` first, so it returns at once if there is nothing to wait for. It gives up after 8
// seconds without saying so; a caller that must know has to test the condition again.
void pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(8000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

DraftStudioView* preparedStudio(StoryStore& store, const BundledLibrary& content,
                                SparkLibrary& sparks)
{
    auto* view = new DraftStudioView({.store = &store, .content = &content, .sparks = &sparks});
    pumpUntil([view] { return !view->isPreparing(); });
    store.clearLastFailure();
    return view;
}

// The attribute has to be set before show(), or a window would appear.
void layOut(QWidget* widget, QSize size)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->show();
    QCoreApplication::processEvents();
}

LoopbackHost::LoopbackHost(QList<Route> routes)
    : m_routes(std::move(routes))
{
    // Port 0 lets the system pick a free port, which endpoint() then reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // One buffer per connection, since a request may arrive in several pieces; the answer
            // waits for the blank line that ends the headers.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                if (!received->contains("\r\n\r\n"))
                    return;
                socket->write(answer(*received));
                received->clear();
                // Closes only after the answer has been written out; the socket then deletes
                // itself.
                socket->disconnectFromHost();
            });
        }
    });
}

QUrl LoopbackHost::endpoint() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort()));
}

QByteArray LoopbackHost::answer(const QByteArray& request) const
{
    // "GET /v1/health?x=1 HTTP/1.1": the path is the request line's second word.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    QByteArray status = "404 Not Found";
    QJsonObject body{{"error", QJsonObject{{"code", "not_found"}, {"message", "Not here."}}}};
    // The first matching prefix wins, so a longer prefix must stand before a shorter one it begins
    // with. A query does no harm: "/v1/health?x=1" still starts with "/v1/health".
    for (const Route& route : m_routes) {
        if (path.startsWith(route.prefix)) {
            status = "200 OK";
            body = route.body;
            break;
        }
    }
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
}

} // namespace StudioShotKit
