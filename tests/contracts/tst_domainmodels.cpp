#include "domainmodels.h"
#include "pathcontracts.h"
#include "readercontracts.h"
#include "storyfixture.h"
#include "wirecodec.h"

#include <QTest>

using namespace Domain;

class TestDomainModels : public QObject {
    Q_OBJECT
private slots:
    void fullStoryReadsWritesAndReadsAgainEqual();
    void pathAnswersAndReaderBodiesRoundTrip();
};

void TestDomainModels::fullStoryReadsWritesAndReadsAgainEqual()
{
    const Story story = JsonDecoder::quorlin().decode<Story>(fullStoryJson());
    const QByteArray written = JsonEncoder::quorlin().encode(story);
    const Story again = JsonDecoder::quorlin().decode<Story>(written);
    QVERIFY(story == again);
    QCOMPARE(JsonEncoder::quorlin().encode(again), written);
}

void TestDomainModels::pathAnswersAndReaderBodiesRoundTrip()
{
    const QByteArray catalog = R"({"families":[{"id":"f1","title":"Road","storyCount":2,"nodes":[)"
                               R"({"id":"s1","title":"A","available":true,"turnCount":3,"savedPlaceCount":1,)"
                               R"("alternatePassages":0,"resting":false,"createdAt":"2026-12-01T09:00:00.000Z",)"
                               R"("depth":0,"childCount":1,"lastSibling":true},)"
                               R"({"id":"s2","parentId":"s1","title":"B","available":false,)"
                               R"("origin":{"storyId":"s1","title":"A","sequence":2},"excerpt":"x","turnCount":1,)"
                               R"("savedPlaceCount":0,"alternatePassages":1,"resting":true,)"
                               R"("createdAt":"2026-12-02T09:00:00.000Z","depth":1,"childCount":0,)"
                               R"("lastSibling":true,"brokenLink":true}]}]})";
    const auto read = JsonDecoder::quorlin().decode<HostAPI::PathCatalog>(catalog);
    QCOMPARE(read.families.size(), 1);
    QCOMPARE(read.families.first().nodes.size(), 2);
    QVERIFY(JsonDecoder::quorlin().decode<HostAPI::PathCatalog>(JsonEncoder::quorlin().encode(read)) == read);

    HostAPI::KeepsakeRequest keepsake{7, "excerpt", "Gate", "Rain.", "", false, std::nullopt, QStringLiteral("v1")};
    QCOMPARE(JsonEncoder::quorlin().encode(keepsake),
             QByteArray(R"({"revision":7,"kind":"excerpt","title":"Gate","text":"Rain.","note":"","pinned":false,"variantId":"v1"})"));
}

QTEST_GUILESS_MAIN(TestDomainModels)
#include "tst_domainmodels.moc"
