/*
 * Checks the voice calls: building a preview address, fetching preview and speech audio, and
 * reading the voice list. Most cases run a test host whose usual audio is the text ID3, the voice
 * id, a bar and the spoken text, so the answer itself shows which voice and words arrived. Audio
 * calls are made once, while the voice list goes through the ordinary read path and gets one more
 * try after a pause on the virtual clock. Changes to the host's state are made under its lock,
 * before the call that should see them.
 */
#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"
#include "imagecontracts.h"
#include "voices.h"

#include <QTest>
#include <QUrlQuery>

using namespace storyhost;
using testsupport::Pending;
using testsupport::await;

namespace {
// Repeats a 31-character phrase until it passes 5000, which takes 162 rounds and gives 5022
// characters. Its ampersands and semicolons could be mistaken for query separators if they were
// not escaped.
QString longLine()
{
    QString text;
    while (text.size() < 5000)
        text += QStringLiteral("The tide, the salt & the rope; ");
    return text;
}
} // namespace

class TestStoryVoices : public QObject {
    Q_OBJECT
private slots:
    void previewURL_data();
    void previewURL();
    void previewReachesTheHostWithTheSameText_data();
    void previewReachesTheHostWithTheSameText();
    void speechSendsTheTextExactly();
    void audioAsksForMpegOnly();
    void audioIsTriedOnceWhileTheVoiceListIsRetried();
    void aVoiceThatIsNoIdIsRefused();
    void theVoiceList();
    void theHostCanSpeakDecodableAudio();
    void aScriptedVoiceList();
};

// The sample lines of both preview tables, and one long line under `longName`.
static void addPreviewTexts(const char* longName, const QString& longText)
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("a sentence") << QStringLiteral("Hello there, traveller.");
    // Holds the characters that have a meaning of their own in a query, among them a bare percent
    // sign, which must itself be escaped.
    QTest::newRow("query marks") << QStringLiteral("a+b & c=d #1 100% ?x");
    QTest::newRow("unicode") << QStringLiteral("Ça va? 北風 🌊");
    QTest::newRow(longName) << longText;
}

void TestStoryVoices::previewURL_data()
{
    addPreviewTexts("several thousand characters", longLine());
}

// Only builds the address, so no host is started and the text may be longer than a host would
// accept.
void TestStoryVoices::previewURL()
{
    QFETCH(QString, text);
    VirtualClock clock;
    const StoryClient client(*HostEndpoint::make(QUrl(QStringLiteral("https://host.example/v1"))), QStringLiteral("k"),
                             clienttesting::virtualTiming(clock));
    const QUrl url = client.previewURL(QStringLiteral("voice_harbor"), text);
    QCOMPARE(url.path(), QStringLiteral("/v1/voices/voice_harbor/preview"));
    // Empty text leaves out the query together with its question mark. The checks after this block
    // need a query, hence the early return.
    if (text.isEmpty()) {
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.toString().contains(u'?'));
        return;
    }
    const QUrlQuery query(url);
    const auto pairs = query.queryItems(QUrl::FullyDecoded);
    // One pair even when the text holds & and =, which would otherwise split it into several.
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first().first, QStringLiteral("text"));
    // "+" would read as a space on the host: it must travel encoded.
    QVERIFY(!url.query(QUrl::FullyEncoded).contains(u'+'));
    // Skips the five characters of "text=" and decodes the rest, which must give back the original
    // text exactly.
    const QString encoded = url.query(QUrl::FullyEncoded).mid(5);
    QCOMPARE(QUrl::fromPercentEncoding(encoded.toUtf8()), text);
}

void TestStoryVoices::previewReachesTheHostWithTheSameText_data()
{
    // The stand-in host takes addresses of up to 8 KB; the long line's URL is
    // checked above without it.
    addPreviewTexts("a thousand characters", longLine().left(1000));
}

void TestStoryVoices::previewReachesTheHostWithTheSameText()
{
    QFETCH(QString, text);
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const QByteArray audio = await(client.voicePreview(QStringLiteral("voice_wren"), text));
    QCOMPARE(audio, "ID3voice_wren|" + text.toUtf8());
    const auto sent = host->requests().front();
    QCOMPARE(sent.method, std::string("GET"));
    QCOMPARE(sent.queryItems().size(), text.isEmpty() ? size_t(0) : size_t(1));
    // Looks at the raw target, because a lone question mark with nothing after it would also give
    // zero query items.
    QCOMPARE(sent.target.find('?') != std::string::npos, !text.isEmpty());
}

// The spaces at both ends must survive, so the client may not trim what it is asked to speak.
void TestStoryVoices::speechSendsTheTextExactly()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const QString text = QStringLiteral("  The lantern swings.  ");
    const QByteArray audio = await(client.speak(text, QStringLiteral("voice_harbor")));
    QCOMPARE(audio, "ID3voice_harbor|" + text.toUtf8());
    const auto sent = host->requests().front();
    QCOMPARE(sent.method, std::string("POST"));
    QCOMPARE(sent.path, std::string("/v1/tts"));
    QCOMPARE(sent.body, std::string(R"({"text":"  The lantern swings.  ","voiceId":"voice_harbor"})"));
    QCOMPARE(sent.header("Content-Type"), std::string("application/json"));

    // A 2xx answer is audio whatever it holds.
    host->script("POST", "/v1/tts", Response::json(200, Json{{"not", "audio"}}));
    QCOMPARE(await(client.speak(QStringLiteral("x"), QStringLiteral("voice_harbor"))), QByteArray(R"({"not":"audio"})"));
}

void TestStoryVoices::audioAsksForMpegOnly()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    await(client.speak(QStringLiteral("a"), QStringLiteral("voice_harbor")));
    await(client.voicePreview(QStringLiteral("voice_harbor"), QStringLiteral("b")));
    for (const auto& sent : host->requests()) {
        QCOMPARE(sent.headers.count("Accept"), size_t(1));
        QCOMPARE(sent.header("Accept"), std::string("audio/mpeg"));
        QVERIFY(sent.hasHeader("Authorization"));
    }
}

// The same dropped connection is met by an audio call and by the voice list, and only the list is
// sent again.
void TestStoryVoices::audioIsTriedOnceWhileTheVoiceListIsRetried()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);

    host->script("POST", "/v1/tts", Response::error(429, "slow_down", "Easy now."));
    Pending<QByteArray> limited(client.speak(QStringLiteral("a"), QStringLiteral("voice_harbor")));
    QVERIFY(limited.waitUntilDone());
    QCOMPARE(limited.error<StoryClientError>()->status(), 429);
    QCOMPARE(limited.error<StoryClientError>()->errorDescription(), QStringLiteral("Easy now."));

    host->script("POST", "/v1/tts", faults::dropAfterHeaders());
    Pending<QByteArray> dropped(client.speak(QStringLiteral("a"), QStringLiteral("voice_harbor")));
    QVERIFY(dropped.waitUntilDone());
    QCOMPARE(dropped.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);

    host->script("GET", "/v1/voices/:v/preview", faults::dropAfterHeaders());
    Pending<QByteArray> preview(client.voicePreview(QStringLiteral("voice_harbor"), QStringLiteral("a")));
    QVERIFY(preview.waitUntilDone());
    QCOMPARE(preview.error<StoryClientError>()->kind(), StoryClientError::Kind::unreachable);
    // Checked after all three failures, so no audio call, whether limited or dropped, has left a
    // retry waiting.
    QCOMPARE(clock.pending(), 0);
    // Two speech requests for two speak() calls: the one answered with 429 and the one cut off.
    QCOMPARE(host->count("POST", "/v1/tts"), 2);
    QCOMPARE(host->count("GET", "/v1/voices/:v/preview"), 1);

    host->script("GET", "/v1/voices", faults::dropAfterHeaders());
    Pending<HostAPI::VoicesResponse> list(client.send<HostAPI::VoicesResponse>(client.get({QStringLiteral("voices")})));
    // Wait for the retry timer before moving the clock, or the advance would be spent before the
    // timer exists.
    QTRY_COMPARE(clock.pending(), 1);
    clock.advance(600);
    QVERIFY(list.waitUntilDone());
    QCOMPARE(list.result().voices.size(), 2);
    QCOMPARE(host->count("GET", "/v1/voices"), 2);
}

// As a path segment, two dots mean the parent, so /v1/voices/../preview would resolve to
// /v1/preview. The client refuses before sending anything, and the refusal arrives through the
// future like other errors.
void TestStoryVoices::aVoiceThatIsNoIdIsRefused()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QByteArray> preview(client.voicePreview(QStringLiteral(".."), QStringLiteral("a")));
    QVERIFY(preview.waitUntilDone());
    QCOMPARE(preview.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
    QVERIFY(host->requests().empty());
}

void TestStoryVoices::theVoiceList()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const auto voices = await(client.send<HostAPI::VoicesResponse>(client.get({QStringLiteral("voices")})));
    QVERIFY(voices.enabled);
    QCOMPARE(voices.voices.first().displayName(), QStringLiteral("Harbor"));
}

void TestStoryVoices::theHostCanSpeakDecodableAudio()
{
    testsupport::RunningHost host;
    {
        auto lock = host->lock();
        // Switches the host from its readable ID3 text to MPEG frames.
        host->state().speaksAudio = true;
    }
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const QByteArray shortAudio = await(client.speak(QStringLiteral("Hi."), QStringLiteral("voice_harbor")));
    const QByteArray longAudio = await(client.speak(QString(400, u'a'), QStringLiteral("voice_harbor")));
    const QByteArray longest = await(client.speak(QString(40000, u'a'), QStringLiteral("voice_harbor")));
    const QByteArray sample = await(client.voicePreview(QStringLiteral("voice_wren"), QStringLiteral("Listen.")));
    for (const QByteArray& audio : {shortAudio, longAudio, longest, sample}) {
        // Whole 417-byte frames, each opening with the MPEG-1 Layer III header.
        QVERIFY(!audio.isEmpty());
        QCOMPARE(audio.size() % 417, 0);
        for (qsizetype at = 0; at < audio.size(); at += 417)
            QCOMPARE(audio.mid(at, 4), QByteArray("\xFF\xFB\x90\x00", 4));
    }
    QVERIFY(longAudio.size() > shortAudio.size());
    // Capped at about three seconds of 26 ms frames.
    QCOMPARE(longest.size(), 115 * 417);
    // Calls the frame builder directly: two frames of 417 bytes make 834.
    QCOMPARE(QByteArray::fromStdString(silentMpeg(2)).size(), 834);
}

void TestStoryVoices::aScriptedVoiceList()
{
    testsupport::RunningHost host;
    {
        auto lock = host->lock();
        // Replaces the host's usual list of two voices, so exactly one is expected below.
        host->state().voicesAnswer = Json{
            {"enabled", true},
            {"reason", ""},
            {"voices", Json::array({Json{{"id", "v_adam"}, {"name", "Adam \u2013 Deep"}, {"shelf", "Menace"},
                                         {"labels", Json{{"gender", "male"}, {"age", "middle_aged"}}}}})}};
    }
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const auto voices = await(client.send<HostAPI::VoicesResponse>(client.get({QStringLiteral("voices")})));
    QCOMPARE(voices.voices.size(), 1);
    // The display name is the part before the dash; the description after it is left off.
    QCOMPARE(voices.voices[0].displayName(), QStringLiteral("Adam"));
    QCOMPARE(voices.voices[0].shelf, QStringLiteral("Menace"));
    // A scripted voice can be spoken with.
    QCOMPARE(await(client.speak(QStringLiteral("Hi."), QStringLiteral("v_adam"))), QByteArray("ID3v_adam|Hi."));
    {
        auto lock = host->lock();
        // This answer has no voices key at all, and the client must read that as an empty list,
        // not as an error.
        host->state().voicesAnswer = Json{{"enabled", false}, {"reason", ""}};
    }
    const auto off = await(client.send<HostAPI::VoicesResponse>(client.get({QStringLiteral("voices")})));
    QVERIFY(!off.enabled);
    QVERIFY(off.voices.isEmpty());
}

QTEST_GUILESS_MAIN(TestStoryVoices)
#include "tst_storyvoices.moc"
