/*
 * Checks that the host tells its readers apart by access key and that a held answer waits until it
 * is released. The first two tests register extra keys in the host's state, then read the same
 * paths with different keys and compare the answers. The last one blocks the main thread on a held
 * request while a second thread watches for it and lets it go.
 */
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

#include <thread>

using namespace storyhost;

namespace {

// Reads a path as the reader who owns the given key. Only the body is returned, so a refusal shows
// up as missing fields, not as a status.
QJsonObject getWithKey(const testsupport::RunningHost& host, const QString& path, const std::string& key)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(host.baseUrl().toString() + path));
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(key));
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return body;
}

// Keeps the order of the answer, so the expected lists also fix the order in which stories are
// listed.
QStringList storyIDs(const QJsonObject& library)
{
    QStringList ids;
    for (const auto& story : library.value("stories").toArray())
        ids.append(story.toObject().value("id").toString());
    return ids;
}

} // namespace

class TestHostSessions : public QObject {
    Q_OBJECT
private slots:
    void libraryAnswersPerKey();
    void everyKeyNamesItsOwnAccount();
    void heldAnswerWaitsForTheRelease();
};

void TestHostSessions::libraryAnswersPerKey()
{
    testsupport::RunningHost host;
    {
        auto guard = host->lock();
        HostState& state = host->state();
        // Only the second key is added; a fresh host already accepts the test key.
        state.accessKeys.insert("key-b");
        seedStory(state, "shared", 1);
        seedStory(state, "a-only", 1);
        seedStory(state, "b-only", 1);
        // An entry here limits a story to one key. "shared" has no entry, so both readers see it.
        state.storyKeys["a-only"] = kTestAccessKey;
        state.storyKeys["b-only"] = "key-b";
    }
    QCOMPARE(storyIDs(getWithKey(host, "/stories", kTestAccessKey)), QStringList({"a-only", "shared"}));
    QCOMPARE(storyIDs(getWithKey(host, "/stories", "key-b")), QStringList({"b-only", "shared"}));
}

void TestHostSessions::everyKeyNamesItsOwnAccount()
{
    testsupport::RunningHost host;
    {
        auto guard = host->lock();
        host->state().accessKeys.insert("key-b");
        host->state().accessKeys.insert("key-c");
        // key-c gets a set address, while key-b has none. For key-b the test only asks that the
        // account differ from the default reader's and stay the same.
        host->state().keyOwners["key-c"] = "cy@quillmere.test";
    }
    // Each call is a new request, so comparing two results for one key checks that the account is
    // stable between reads.
    const auto account = [&](const std::string& key) {
        return getWithKey(host, "/auth/me", key).value("account").toObject();
    };
    QCOMPARE(account(kTestAccessKey).value("email").toString(), QString("reader@quillmere.test"));
    QCOMPARE(account("key-c").value("email").toString(), QString("cy@quillmere.test"));
    const QJsonObject b = account("key-b");
    QVERIFY(b.value("email").toString() != QString("reader@quillmere.test"));
    QCOMPARE(account("key-b"), b);
    QVERIFY(b.value("id").toString() != account(kTestAccessKey).value("id").toString());
    // The account read names the same reader as "auth/me".
    for (const char* key : {kTestAccessKey, "key-b", "key-c"}) {
        // Here the fields are at the top level, while /auth/me nests them under "account".
        const QJsonObject read = getWithKey(host, "/account", key);
        QCOMPARE(read.value("email"), account(key).value("email"));
        QCOMPARE(read.value("id"), account(key).value("id"));
    }
}

void TestHostSessions::heldAnswerWaitsForTheRelease()
{
    testsupport::RunningHost host;
    // Placed before the request is sent, so that the request can't slip through unheld.
    auto held = host->hold("GET", "/v1/health");
    // The request blocks this thread until another one releases it.
    bool arrived = false;
    // Written by the releasing thread and read only after join(), so it needs no lock.
    int heldWhileWaiting = 0;
    std::thread releaser([&] {
        arrived = host->waitForCount("GET", "/v1/health", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Read before release(), so it counts the request while it is still waiting.
        heldWhileWaiting = held->arrived();
        held->release();
    });
    const auto first = testsupport::httpGet(host.baseUrl().toString() + "/health");
    releaser.join();
    QVERIFY(arrived);
    QCOMPARE(heldWhileWaiting, 1);
    QCOMPARE(first.status, 200);
    // Only the number of requests asked for is held.
    QCOMPARE(testsupport::httpGet(host.baseUrl().toString() + "/health").status, 200);
    // The second request was answered with nobody to release it, and the count stays at 1, so it
    // was never held.
    QCOMPARE(held->arrived(), 1);
}

QTEST_GUILESS_MAIN(TestHostSessions)
#include "tst_hostsessions.moc"
