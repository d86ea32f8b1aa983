#include "demo.h"
#include "demoinspector.h"
#include "hoststate.h"
#include "stories.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The update manifest on the host's origin, the demo stories and their
// sign-in link, and a build offered from the command line.
class TestDownloads : public QObject {
    Q_OBJECT

private slots:
    void theManifestOffersNothingNewerByDefault()
    {
        testsupport::RunningHost host;
        const auto got = testsupport::httpGet(QUrl(QString::fromStdString(host->origin() + "/downloads.json")));
        QCOMPARE(got.status, 200);
        const QJsonObject manifest = QJsonDocument::fromJson(got.body).object();
        QCOMPARE(manifest.keys(), (QStringList{"ios", "macos"}));
        const QJsonObject macos = manifest.value("macos").toObject();
        QCOMPARE(macos.value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(macos.value("build").toInt(), 1);
        QCOMPARE(macos.value("version").toString(), QStringLiteral("0.1.0"));
        // Outside /v1 only.
        QCOMPARE(testsupport::httpGet(QUrl(QString::fromStdString(host->baseUrl() + "/downloads.json"))).status, 404);
    }

    void anOfferedBuild()
    {
        testsupport::RunningHost host;
        storyhost::offerBuild(*host, 42);
        const auto got = testsupport::httpGet(QUrl(QString::fromStdString(host->origin() + "/downloads.json")));
        const QJsonObject macos = QJsonDocument::fromJson(got.body).object().value("macos").toObject();
        QCOMPARE(macos.value("build").toInt(), 42);
        QCOMPARE(macos.value("version").toString(), QStringLiteral("0.1.42"));
    }

    void theDemo()
    {
        testsupport::RunningHost host;
        const std::string link = storyhost::seedDemo(*host);
        QVERIFY(link.rfind("quillmere://sign-in?token=", 0) == 0);
        auto guard = host->lock();
        auto& state = host->state();
        // The shell's three (one untitled, one pictured), the library's rows of every shape,
        // the inspector's story and the eleven forks of the paths map, the settings sheet's story,
        // and the long chronicle whose older pages the story search reaches.
        QCOMPARE(state.stories.size(), size_t(7 + 11 + 1 + 1));
        QCOMPARE(state.stories.count("demo-chronicle"), size_t(1));
        QCOMPARE(state.stories.count(storyhost::kInspectorDemoID), size_t(1));
        int untitled = 0, pictured = 0;
        for (const auto& [id, story] : state.stories) {
            untitled += story.value("title", std::string("?")).empty();
            pictured += !story.value("images", storyhost::Json::array()).empty();
        }
        QCOMPARE(untitled, 1);
        // The harbour, and the inspector's story with its cast's pictures.
        QCOMPARE(pictured, 2);
        // Pictures can be made, and Mara's visual bible has an approved portrait.
        QVERIFY(state.comfyReady);
        QCOMPARE(state.visualBibles.at(storyhost::kInspectorDemoID + "/character_mara")
                     .value("approvedPortraitImageId", std::string()),
                 std::string("mara-portrait-1"));
        const std::string token = link.substr(link.find('=') + 1);
        QCOMPARE(state.linkTokens.count(token), size_t(1));
    }
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
