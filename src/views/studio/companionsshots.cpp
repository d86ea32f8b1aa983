/*
 * Renders two gallery pictures, the companions list and the telling block, from fixed sample data.
 * A small HTTP host on loopback starts first, a store in the scratch folder is pointed at its
 * port, and a probe is awaited before a block is built. Each picture gets its own draft and block,
 * and render() returns what the gallery reports for both. The host runs on the calling thread, so
 * it answers only while events are processed.
 */
#include "studio/companionsshots.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/storydraft.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "storystore.h"
#include "studio/companionblock.h"
#include "studio/companioncard.h"
#include "studio/tellingblock.h"
#include "surfacefill.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <memory>

namespace CompanionsShots {

namespace {
QJsonObject writer(const char* id, const char* name, const char* style, const char* description)
{
    return QJsonObject{{"id", id}, {"name", name}, {"style", style}, {"description", description}};
}

// A host on loopback that answers only what the telling block reads: a
// health answer with two writers and pictures ready, and the image runners.
class ShotHost final : public QObject {
public:
    ShotHost()
    {
        // Port 0 lets the system pick a free one, so endpoint() gives a usable address only after
        // this call.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            }
        });
    }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort())); }

private:
    static void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The path is the second word of the request line: "GET /v1/health HTTP/1.1" gives
        // "/v1/health". With no second word value(1) is empty and the answer is 404.
        const QByteArray path = request.split(' ').value(1);
        QJsonObject body;
        int status = 200;
        if (path.startsWith("/v1/health")) {
            body = QJsonObject{{"status", "ok"},
                               {"comfyReady", true},
                               {"writerAvailable", true},
                               {"writers", QJsonArray{writer("current", "Current", "Steady", "The house writer."),
                                                      writer("quill", "Quill", "Measured", "A patient, even hand.")}}};
        } else if (path.startsWith("/v1/image-capabilities")) {
            body = QJsonObject{
                {"providers", QJsonArray{QJsonObject{{"id", "auto"}, {"name", "Automatic"}, {"available", true}},
                                         QJsonObject{{"id", "comfy"}, {"name", "Comfy"}, {"available", true}}}},
                {"workflows", QJsonArray{QJsonObject{{"id", "scene"}, {"name", "Scene"}, {"provider", "comfy"},
                                                     {"shotKinds", QJsonArray{"scene"}}}}}};
        } else {
            status = 404;
            body = QJsonObject{{"error", QJsonObject{{"code", "not_found"}, {"message", "Not here."}}}};
        }
        // Serialised before the header is written, because Content-Length must state the number of
        // bytes in the body.
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
                      "\r\nConnection: close\r\n\r\n" + json);
        // Qt closes the socket only after the queued bytes are written, so the answer is not cut
        // short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

struct ShotStore {
    // Members are built in this order and destroyed in reverse, so settings and secrets exist for
    // the whole life of the store that is given them.
    QSettings settings;
    MemorySecretStore secrets;
    StoryStore store;
    ShotStore(const QString& scratch, const QString& name, const QUrl& endpoint)
        : settings(QDir(scratch).filePath(name + QStringLiteral(".json")), JsonSettings::format())
        , store({.defaults = settings,
                 .secrets = secrets,
                 .draftFolder = QDir(scratch).filePath(name + QStringLiteral("-drafts")),
                 .endpoint = HostEndpoint::make(endpoint)})
    {
    }
};

// Blocks ordinary code on a task by processing events until it finishes or eight seconds pass; the
// task's result is dropped.
template <class T> void await(QCoro::Task<T> task)
{
    bool done = false;
    // The lambda captures nothing: its object is gone after this statement, whereas parameters are
    // kept in the coroutine's own frame until it ends.
    [](QCoro::Task<T> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), done);
    QDeadlineTimer deadline(8000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

Domain::CharacterSeed suggestion(const QString& name, const QString& role)
{
    Domain::CharacterSeed seed;
    seed.name = name;
    seed.role = role;
    return seed;
}

QWidget* page(QWidget* block)
{
    auto* page = new SurfaceFill;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    block->setParent(page);
    column->addWidget(block);
    // The stretch takes the spare height, so the block sits at the top instead of being pulled to
    // fill the page.
    column->addStretch(1);
    return page;
}
} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    BundledLibrary content;
    ShotHost host;
    ShotStore shot(scratch, QStringLiteral("companions"), host.endpoint());
    await(shot.store.probe(false, false, false));
    shot.store.clearLastFailure();

    // The blocks are handed a plain pointer to the draft, so it is owned out here, where it
    // outlives the call that builds the page.
    std::unique_ptr<StoryDraft> draft;
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-companions"),
        [&](bool) -> QWidget* {
            draft = std::make_unique<StoryDraft>(content);
            draft->addCompanion();
            const StoryDraft::Character& wren = draft->companions().front();
            // The outer spaces show the difference between the name field, which keeps them, and
            // the heading, which trims them.
            wren->setName(QStringLiteral("  Wren Alder "));
            wren->setAge(QStringLiteral("late twenties"));
            wren->setPronouns(QStringLiteral("they/them"));
            wren->setRole(QStringLiteral("ferry hand"));
            wren->setNature(QStringLiteral("Quick to laugh, slow to trust."));
            // Covers a suggestion with both name and role, one with only a name and one with only
            // a role.
            draft->setSuggestedCompanions({suggestion(QStringLiteral("Cora"), QStringLiteral("cartographer")),
                                           suggestion(QStringLiteral("Bram"), QString()),
                                           suggestion(QString(), QStringLiteral("a voice on the radio"))});
            return page(new CompanionBlock({.store = &shot.store, .draft = draft.get(), .content = &content}));
        },
        QSize(620, 980));
    written << Gallery::renderScreen(
        folder, QStringLiteral("studio-telling"),
        [&](bool) -> QWidget* {
            // Assigning deletes the draft of the picture before, so nothing of that page may use
            // it from here on.
            draft = std::make_unique<StoryDraft>(content);
            draft->protagonist()->setName(QStringLiteral("Mara"));
            draft->setVisualsEnabled(true);
            draft->setGameMode(QStringLiteral("tabletop"));
            HostAPI::WorldTheme theme;
            theme.id = QStringLiteral("coastal");
            theme.imageStyle = QStringLiteral("woodcut, salt-faded");
            draft->choose(theme);
            auto* block = new TellingBlock({.store = &shot.store, .draft = draft.get()});
            block->images()->header()->click();
            return page(block);
        },
        QSize(620, 1700));
    return written;
}

} // namespace CompanionsShots
