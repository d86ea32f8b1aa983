/*
 * Checks the download and upload of story packages against a test host that records requests and
 * can be scripted to fail. A case starts a host and a virtual clock, builds a client on both,
 * wraps the client's future in Pending, waits, and compares the outcome with what the host
 * recorded. Retry pauses run on the virtual clock, so a waiting retry stays put until the case
 * advances it. A scripted answer has to be in place before the call that is to meet it.
 */
#include "clienttesting.h"
#include "domainmodels.h"
#include "faults.h"
#include "hoststate.h"
#include "storytransferdocument.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

// Qt Test runs the private slots in turn; a slot ending in _data fills the rows for the slot it is
// named after. Q_OBJECT inside a .cpp file needs the .moc include at the end.
class TestStoryPackage : public QObject {
    Q_OBJECT
private slots:
    void downloadAsksForThePackageAndKeepsTheBytes();
    void downloadFailures();
    void aDroppedDownloadIsReadOnceMore();
    void uploadSendsTheBytesUnchanged();
    void uploadFailuresAreNotRepeated();
    void aCutOffUploadSaysSo_data();
    void aCutOffUploadSaysSo();
};

void TestStoryPackage::downloadAsksForThePackageAndKeepsTheBytes()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 2);
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QByteArray> download(client.storyTransfer(QStringLiteral("story_1")));
    QVERIFY(download.waitUntilDone());
    const QByteArray bytes = download.result();
    QVERIFY(bytes.startsWith(QByteArray("PK\x03\x04", 4)));
    const auto sent = host->requests().front();
    QCOMPARE(sent.path, std::string("/v1/stories/story_1/transfer"));
    // header() yields one value, so the count is what shows that no second Accept header went out
    // beside it.
    QCOMPARE(sent.headers.count("Accept"), size_t(1));
    QCOMPARE(sent.header("Accept"), std::string("application/vnd.quillmere.story+zip"));

    // Not a zip at all: handed back as it came.
    host->script("GET", "/v1/stories/:id/transfer", faults::rawBody(200, "plain text", "text/plain"));
    Pending<QByteArray> odd(client.storyTransfer(QStringLiteral("story_1")));
    QVERIFY(odd.waitUntilDone());
    QCOMPARE(odd.result(), QByteArray("plain text"));
}

void TestStoryPackage::downloadFailures()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QByteArray> missing(client.storyTransfer(QStringLiteral("nowhere")));
    QVERIFY(missing.waitUntilDone());
    const auto error = missing.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 404);
    QCOMPARE(error->code(), QStringLiteral("story_not_found"));
}

void TestStoryPackage::aDroppedDownloadIsReadOnceMore()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    clienttesting::seed(host, "story_1", 1);
    // The script covers one request, so the second try reaches the seeded story.
    host->script("GET", "/v1/stories/:id/transfer", faults::dropAfterHeaders());
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QByteArray> download(client.storyTransfer(QStringLiteral("story_1")));
    // The retry timer must exist before the clock moves. Advancing first would spend the time
    // early and leave the retry waiting.
    QTRY_COMPARE(clock.pending(), 1);
    clock.advance(600);
    QVERIFY(download.waitUntilDone());
    QVERIFY(download.result().startsWith("PK"));
    QCOMPARE(host->count("GET", "/v1/stories/:id/transfer"), 2);
}

void TestStoryPackage::uploadSendsTheBytesUnchanged()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    // The length of 3 is needed because the tail starts with a zero byte, where a plain C string
    // would end. The archive is 4 + 24 + 3 = 31 bytes, and treating it as text could lose or alter
    // the last three.
    const QByteArray archive = QByteArray("PK\x03\x04", 4) + R"({"title":"Brought Home"})" + QByteArray("\x00\xff\x10", 3);
    Pending<Domain::Story> upload(client.importStoryTransfer(archive));
    QVERIFY(upload.waitUntilDone());
    const auto story = upload.result();
    QCOMPARE(story.id, QStringLiteral("story_imported_1"));
    QCOMPARE(story.title, QStringLiteral("Brought Home"));
    const auto sent = host->requests().front();
    QCOMPARE(sent.method, std::string("POST"));
    QCOMPARE(sent.path, std::string("/v1/stories/import"));
    QCOMPARE(sent.header("Content-Type"), std::string("application/vnd.quillmere.story+zip"));
    QCOMPARE(sent.header("Accept"), std::string("application/json"));
    QVERIFY(sent.hasHeader("Authorization"));
    QCOMPARE(QByteArray::fromStdString(sent.body), archive);
}

// After a lost answer the client can't know whether the import took place, so it reports the
// failure and leaves another try to the caller.
void TestStoryPackage::uploadFailuresAreNotRepeated()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<Domain::Story> refused(client.importStoryTransfer(QByteArray("not a package")));
    QVERIFY(refused.waitUntilDone());
    QCOMPARE(refused.error<StoryClientError>()->status(), 422);
    QCOMPARE(refused.error<StoryClientError>()->errorDescription(), QStringLiteral("That file is not a story package."));

    host->script("POST", "/v1/stories/import", faults::dropAfterHeaders());
    Pending<Domain::Story> dropped(client.importStoryTransfer(QByteArray("PK")));
    QVERIFY(dropped.waitUntilDone());
    QCOMPARE(dropped.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    // No timer is waiting, so no second upload is about to follow.
    QCOMPARE(clock.pending(), 0);

    // Valid JSON with a 200 but no story in it: the status alone does not make an import succeed.
    host->script("POST", "/v1/stories/import", faults::rawBody(200, "{}"));
    Pending<Domain::Story> unreadable(client.importStoryTransfer(QByteArray("PK")));
    QVERIFY(unreadable.waitUntilDone());
    QCOMPARE(unreadable.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
    QCOMPARE(host->count("POST", "/v1/stories/import"), 3);
}

// A host that closes the connection on an upload was reached: the reader is
// told the upload was cut off, not that the host is not answering.
void TestStoryPackage::aCutOffUploadSaysSo_data()
{
    QTest::addColumn<int>("fault"); // 0: closed once the package arrived; 1: closed after the answer's headers
    QTest::newRow("closed once the package arrived") << 0;
    QTest::newRow("closed after the answer's headers") << 1;
}

void TestStoryPackage::aCutOffUploadSaysSo()
{
    QFETCH(int, fault);
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    host->script("POST", "/v1/stories/import", fault == 0 ? faults::dropConnection() : faults::dropAfterHeaders());
    // The body is 4 + 1,048,576 = 1,048,580 bytes, so the close ends a sizeable transfer.
    Pending<Domain::Story> upload(client.importStoryTransfer(QByteArray("PK\x03\x04", 4) + QByteArray(1 << 20, 'z')));
    QVERIFY(upload.waitUntilDone());
    const auto error = upload.error<StoryClientError>();
    QVERIFY(error);
    // The kind is shared with other lost connections, so the description has to carry the
    // difference.
    QCOMPARE(error->kind(), StoryClientError::Kind::unreachable);
    QCOMPARE(error->errorDescription(), QStringLiteral("The connection closed before the upload finished."));
    QCOMPARE(error->recoverySuggestion(), std::optional(QStringLiteral("Try again in a moment.")));
    // Each row has its own host, so this is one upload per row, not a total.
    QCOMPARE(host->count("POST", "/v1/stories/import"), 1);
}

QTEST_GUILESS_MAIN(TestStoryPackage)
#include "tst_storypackage.moc"
