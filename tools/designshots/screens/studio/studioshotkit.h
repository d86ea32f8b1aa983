#pragma once

// What the studio's design shots share: a store over scratch settings, the
// studio opened once its first loads are done, a wait that pumps events, and
// a small loopback host that answers from a table.

#include "keychain.h"
#include "storystore.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

class BundledLibrary;
class DraftStudioView;
class QWidget;
class SparkLibrary;

namespace StudioShotKit {

// A closed loopback port: every host call fails at once.
QUrl unreachableHost();

// A store for shots: settings at <scratch>/<name>.json, recovery copies in
// <scratch>/<name>-drafts, a key in memory when one is given.
struct ShotStore {
    ShotStore(const QString& scratch, const QString& name, const QUrl& endpoint = unreachableHost(),
              const QString& accessKey = QString());
    QSettings settings;
    MemorySecretStore secrets;
    StoryStore store;
};

// Processes events until `done` holds, for at most eight seconds.
void pumpUntil(const std::function<bool()>& done);

// Runs `task` to its end (or the same eight seconds) by pumping events.
template <class T> void await(QCoro::Task<T> task)
{
    bool finished = false;
    [](QCoro::Task<T> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), finished);
    pumpUntil([&finished] { return finished; });
}

// A new studio on `store`, once it stops preparing; the failed loads it met are forgotten.
DraftStudioView* preparedStudio(StoryStore& store, const BundledLibrary& content,
                                SparkLibrary& sparks);

// Lays `widget` out offscreen at `size` before its shot.
void layOut(QWidget* widget, QSize size);

// A host on 127.0.0.1 that answers each request with the body of the first
// route whose prefix starts its path, and a JSON 404 when none does.
class LoopbackHost final {
public:
    struct Route {
        QByteArray prefix;
        QJsonObject body;
    };
    explicit LoopbackHost(QList<Route> routes);
    LoopbackHost(const LoopbackHost&) = delete;
    LoopbackHost& operator=(const LoopbackHost&) = delete;

    // The base address a store talks to: http://127.0.0.1:<port>/v1.
    QUrl endpoint() const;

private:
    QByteArray answer(const QByteArray& request) const;

    QList<Route> m_routes;
    QTcpServer m_server;
};

} // namespace StudioShotKit
