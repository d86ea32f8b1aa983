/*
 * Reads the host's catalogue of story paths over HTTP and checks the families it builds from
 * forks. The tests set up stories in the host's state, by a real fork request, by a handwritten
 * origin or through the demo, and then fetch /paths. Helpers pick a family by its id and reduce
 * its nodes to short strings, so that order and depth are compared together. One test replaces the
 * catalogue with a literal one, which must come back unchanged.
 */
#include "demo.h"
#include "hoststate.h"
#include "stories.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The host's catalogue of story paths and the origin a fork keeps.

using namespace storyhost;

namespace {

struct PathAnswer {
    int status = 0;
    QJsonObject body;
};

// Sends one request and waits in a local event loop until it has finished. With withKey false the
// Authorization header is left out, which is how the 401 is tested.
PathAnswer request(testsupport::RunningHost& host, const QByteArray& method, const QString& path,
               const QByteArray& body = {}, bool withKey = true)
{
    QNetworkAccessManager manager;
    QNetworkRequest req(QUrl(host.baseUrl().toString() + path));
    if (withKey)
        req.setRawHeader("Authorization", QByteArray("Bearer ") + kTestAccessKey);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // An answer that is not a JSON object leaves the body empty. It is read here, before the reply
    // goes away with its manager.
    PathAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return answer;
}

// Returns an empty object when no family has the id. Its fields then read as 0 or empty text, so
// the caller's comparison fails instead of crashing.
QJsonObject familyOf(const QJsonObject& catalog, const QString& id)
{
    for (const auto& f : catalog.value("families").toArray())
        if (f.toObject().value("id").toString() == id)
            return f.toObject();
    return {};
}

// Turns each node into "id@depth", in the order served: a root with one fork under it gives
// "gone@0", "orphan@1".
QStringList shape(const QJsonObject& family)
{
    QStringList out;
    for (const auto& n : family.value("nodes").toArray()) {
        const QJsonObject node = n.toObject();
        out << node.value("id").toString() + QLatin1Char('@') +
                   QString::number(node.value("depth").toInt());
    }
    return out;
}

} // namespace

class TestHostPaths : public QObject
{
    Q_OBJECT

private slots:
    void familiesFromForks()
    {
        testsupport::RunningHost host;
        {
            auto guard = host->lock();
            // Three passages put the story at revision 4, the number that the fork request has to
            // name.
            seedStory(host->state(), "root", 3, "Root");
            seedStory(host->state(), "alone", 1, "Alone");
        }
        // Splits the story at its second passage, which the branch's origin must give back as
        // sequence 2 below.
        const PathAnswer fork = request(host, "POST", "/stories/root/fork",
                                    R"({"revision":4,"turnId":"turn_2","title":"Branch"})");
        QCOMPARE(fork.status, 200);
        const PathAnswer catalog = request(host, "GET", "/paths");
        QCOMPARE(catalog.status, 200);
        const QJsonObject root = familyOf(catalog.body, "root");
        QCOMPARE(root.value("title").toString(), QStringLiteral("Root"));
        // The story and its fork count as one family of 2, while "alone", which has no forks, is a
        // family of 1.
        QCOMPARE(root.value("storyCount").toInt(), 2);
        const QJsonArray nodes = root.value("nodes").toArray();
        QCOMPARE(nodes.size(), 2);
        const QJsonObject branch = nodes[1].toObject();
        QCOMPARE(branch.value("parentId").toString(), QStringLiteral("root"));
        QCOMPARE(branch.value("depth").toInt(), 1);
        QCOMPARE(nodes[0].toObject().value("childCount").toInt(), 1);
        // A root has no parentId key at all, not an empty one.
        QVERIFY(!nodes[0].toObject().contains("parentId"));
        // The fork keeps the split passage's version and text.
        const QJsonObject origin = branch.value("origin").toObject();
        QCOMPARE(origin.value("sequence").toInt(), 2);
        QVERIFY(!origin.value("variantId").toString().isEmpty());
        QVERIFY(origin.value("excerpt").toString().contains(QStringLiteral("Passage 2")));
        QCOMPARE(familyOf(catalog.body, "alone").value("storyCount").toInt(), 1);
        QCOMPARE(request(host, "GET", "/paths", {}, false).status, 401);
    }

    void aGoneOriginHangsUnderAnUnavailableNode()
    {
        testsupport::RunningHost host;
        {
            auto guard = host->lock();
            Json& story = seedStory(host->state(), "orphan", 1, "Orphan");
            // Points the origin at a story that was never seeded, as if it had since been removed.
            // Only the id and title kept here can describe it.
            story["reader"] = Json{
                {"origin", Json{{"storyId", "gone"}, {"title", "The Gone One"}, {"sequence", 1}}}};
        }
        const QJsonObject family = familyOf(request(host, "GET", "/paths").body, "gone");
        QCOMPARE(family.value("title").toString(), QStringLiteral("The Gone One"));
        // The missing story gets a node of its own at depth 0, so the orphan still hangs at depth
        // 1 under a family named after the missing id.
        QCOMPARE(shape(family), (QStringList{"gone@0", "orphan@1"}));
        QCOMPARE(family.value("nodes").toArray()[0].toObject().value("available").toBool(), false);
        // Only stories that exist are counted: the family has two nodes but a storyCount of 1.
        QCOMPARE(family.value("storyCount").toInt(), 1);
    }

    void aLiteralCatalogueIsServedVerbatim()
    {
        testsupport::RunningHost host;
        // The nodes name each other as parent and both claim depth 1, so this family has no root.
        // The host must pass that on without mending it.
        const Json literal =
            Json::parse(R"({"families":[{"id":"x","title":"X","storyCount":2,"nodes":[
            {"id":"a","parentId":"b","title":"A","depth":1},{"id":"b","parentId":"a","title":"B","depth":1}]}]})");
        {
            auto guard = host->lock();
            host->state().pathCatalog = literal;
        }
        const PathAnswer answer = request(host, "GET", "/paths");
        // The literal is written out and parsed again so that both sides are Qt objects; spacing
        // and the order of keys then don't matter.
        QCOMPARE(answer.body,
                 QJsonDocument::fromJson(QByteArray::fromStdString(literal.dump())).object());
    }

    void theDemoHasDeepForksAndAnEarlierPath()
    {
        testsupport::RunningHost host;
        seedDemo(*host);
        const QJsonObject catalog = request(host, "GET", "/paths").body;
        const QJsonObject lantern = familyOf(catalog, "demo-lantern");
        // If the family were missing, the loop would not run and this would stay 0, failing the
        // check below.
        int deepest = 0;
        for (const auto& n : lantern.value("nodes").toArray())
            deepest = std::max(deepest, n.toObject().value("depth").toInt());
        // A depth above 5 needs a chain of at least six forks, each made from the one before.
        QVERIFY(deepest > 5);
        QCOMPARE(familyOf(catalog, "demo-single").value("storyCount").toInt(), 1);
        const QJsonObject ledger = familyOf(catalog, "demo-salt-ledger");
        QCOMPARE(ledger.value("nodes").toArray()[0].toObject().value("available").toBool(), false);
        // Three nodes including the unavailable root, so two paths hang below a story that is
        // gone.
        QCOMPARE(ledger.value("nodes").toArray().size(), 3);
    }
};

QTEST_MAIN(TestHostPaths)
#include "tst_hostpaths.moc"
