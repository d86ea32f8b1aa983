// The store's narration hooks over real HTTP against the stand-in host, with
// fake audio pieces: the read-aloud button, reading a newly settled passage,
// voice samples, the voice catalog, and a change of key ending them.

#include "fakeaudiopieces.h"
#include "laterrequest.h"
#include "media/autonarration.h"
#include "media/narration.h"
#include "media/narrator.h"
#include "storytesting.h"
#include "refusedkey.h"

#include "hoststate.h"
#include "stories.h"
#include "faults.h"
#include "voices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace storytesting;
using storyhost::Json;
using Speech = Narrator::Speech;
using Subject = Narrator::Subject;
// Three ways the key in use can end: replaced by another, refused by the host, or given up by
// signing out. The enum stands outside the unnamed namespace, next to its metatype declaration,
// which has to be at global scope.
enum class KeyChange { use, expire, signOut };
Q_DECLARE_METATYPE(KeyChange)

namespace {

const std::string ttsRoute = "/v1/tts";
// The route is named by its pattern, so a count on it takes in samples of whichever voice was
// asked for.
const std::string previewRoute = "/v1/voices/:voiceId/preview";

// "off" leaves the story without a narrator voice, "voice" gives it one, and "voiceAndAuto" also
// asks for new passages to be read unprompted.
enum class Settings { off, voice, voiceAndAuto };

// The host's story s1 with three passages, its voice settings as asked, opened by the store.
struct Hooks {
    // Declared before the harness because h is built from options(audio), and members are
    // initialised in declaration order. On the way out the harness is destroyed first, while the
    // audio pieces still exist.
    FakeAudioPieces audio;
    testsupport::StoreHarness h;

    explicit Hooks(Settings settings = Settings::voice) : h(options(audio))
    {
        {
            // The lock covers the seeding alone. It is released at the end of the block, before
            // the store asks the host for the story.
            auto guard = h.host().lock();
            Json& story = storyhost::seedStory(h.host().state(), "s1", 3);
            if (settings != Settings::off)
                storyhost::giveNarratorVoice(story);
            story["settings"]["autoNarrate"] = settings == Settings::voiceAndAuto;
        }
        finish(store().open("s1"));
        // The tests dereference store().story() without checking it, so a story that failed to
        // open ends the run here.
        if (!store().story())
            qFatal("The story did not open.");
        // Opening the story sends requests of its own. Forgetting them lets the tests compare
        // exact counts from zero.
        h.host().clearRequests();
    }
    // Static because it runs in the constructor's initialiser list, before h exists.
    static testsupport::StoreHarness::Options options(FakeAudioPieces& audio)
    {
        testsupport::StoreHarness::Options o;
        o.audioPieces = audio.factory();
        return o;
    }
    StoryStore& store() { return h.store(); }
    Narrator& narrator() { return h.store().narrator(); }
    storyhost::StoryHost& host() { return h.host(); }
    int tts() { return host().count("POST", ttsRoute); }
    // The index counts from zero in the order the requests arrived. Call it once that request is
    // known to be in, as the tests do by checking the count first.
    QJsonObject ttsBody(int n)
    {
        const auto sent = host().requests("POST", ttsRoute);
        return QJsonDocument::fromJson(QByteArray::fromStdString(sent.at(size_t(n)).body)).object();
    }
    // The audio comes over HTTP, so the piece may not be playing yet and has to be waited for. If
    // the wait fails, the macro leaves just this helper and the calling test goes on.
    void endPiece()
    {
        QTRY_VERIFY(audio.playing());
        audio.endPlaying();
    }
};

// The running number makes the sentences differ, so a piece that is repeated, lost or out of order
// shows up in the request bodies.
QString sentences(const QString& word, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 %2 walks the lantern road. ").arg(word).arg(i);
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Settings)

class TestNarrationHooks : public QObject {
    Q_OBJECT
private slots:
    void theButtonReadsEachPieceInOrder();
    void theButtonDoesNothingWithVoicesOff();
    void failuresOfTheHost_data();
    void failuresOfTheHost();
    void aSettledStreamIsReadOnce();
    void newPassagesOnlyWhenAsked_data();
    void newPassagesOnlyWhenAsked();
    void samplesIgnoreTheSettings();
    void loadVoices();
    void aKeyChangeEndsReadingAndCatalog_data();
    void aKeyChangeEndsReadingAndCatalog();
};

void TestNarrationHooks::theButtonReadsEachPieceInOrder()
{
    Hooks hooks;
    // Three pieces: about 4000 bytes of each word.
    const QString text = sentences("Ash", 130) + sentences("Birch", 130) + sentences("Cedar", 130);
    // The 130 Ash sentences take 4050 bytes, the Birch and Cedar ones 4310 each, 12670 in all. The
    // loops below count on three pieces, so the number is checked before they run.
    const QStringList pieces = Narration::pieces(text, Narration::pieceByteLimit);
    QCOMPARE(pieces.size(), 3);
    // Turn and version are copies, and the long text is put into the copy alone. The store has to
    // read the version it is handed, not the one in its own story.
    Domain::Turn turn = hooks.store().story()->turns.last();
    Domain::QuillmereVariant variant = *turn.selectedVariant();
    variant.quillmere = text;

    hooks.store().toggleNarration(turn, variant);
    // Checked without waiting: the state must already be fetching when the call returns, before an
    // answer can have come in.
    QCOMPARE(hooks.narrator().speech(), Speech::fetching(Subject::passage(turn.id)));
    // Ending one piece is what lets the next one play, so silence is reached after the third end
    // and not before.
    for (int i = 0; i < 3; ++i)
        hooks.endPiece();
    QTRY_COMPARE(hooks.narrator().speech(), Speech::silent());
    QCOMPARE(hooks.tts(), 3);
    const auto sent = hooks.host().requests("POST", ttsRoute);
    for (int i = 0; i < 3; ++i) {
        // The whole body is compared, so an extra field fails as well as a wrong text or voice.
        QCOMPARE(hooks.ttsBody(i), (QJsonObject{{"text", pieces[i]}, {"voiceId", "voice_harbor"}}));
        QCOMPARE(QString::fromStdString(sent[size_t(i)].header("Accept")), QString("audio/mpeg"));
        QCOMPARE(QString::fromStdString(sent[size_t(i)].header("Authorization")),
                 QString("Bearer ") + QString::fromLatin1(storyhost::kTestAccessKey));
    }
    QCOMPARE(hooks.narrator().trouble(), std::nullopt);

    // A second press on the passage being read stops it.
    hooks.store().toggleNarration(turn, variant);
    // Busy includes the time before sound is heard. The event loop does not run between the two
    // presses, so the second one stops a reading that is still being fetched.
    QVERIFY(hooks.narrator().isBusy(Subject::passage(turn.id)));
    hooks.store().toggleNarration(turn, variant);
    QCOMPARE(hooks.narrator().speech(), Speech::silent());
}

void TestNarrationHooks::theButtonDoesNothingWithVoicesOff()
{
    Hooks hooks(Settings::off);
    // A sample is started first so that the button's effect can be seen: a press that wrongly took
    // over the narrator would end it.
    hooks.store().previewVoice("voice_harbor", "A line to hear.");
    QTRY_VERIFY(hooks.audio.playing());
    const Domain::Turn turn = hooks.store().story()->turns.last();
    hooks.store().toggleNarration(turn, *turn.selectedVariant());
    // The sample plays on; nothing is asked for.
    QCOMPARE(hooks.narrator().speech(), Speech::speaking(Subject::preview("voice_harbor")));
    // That nothing was sent cannot be waited for directly. Once a later request has been answered,
    // one sent by the button would have been counted too.
    QVERIFY(testsupport::laterRequestAnswered(hooks.store()));
    QCOMPARE(hooks.tts(), 0);
}

void TestNarrationHooks::failuresOfTheHost_data()
{
    // The number is an index into the answers array of the test, so both lists must keep the same
    // order. A host message is shown as it is, while an empty one gives way to a general text.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("trouble");
    QTest::newRow("busy, no message") << 0 << "That passage couldn't be read aloud. Try again.";
    QTest::newRow("a host message") << 1 << "The voices are asleep.";
    QTest::newRow("a dropped connection") << 2 << "The story host isn't answering, so nothing can be read aloud.";
}

void TestNarrationHooks::failuresOfTheHost()
{
    QFETCH(int, answer);
    QFETCH(QString, trouble);
    Hooks hooks;
    const storyhost::Response answers[] = {storyhost::Response::error(503, "busy", ""),
                                           storyhost::Response::error(500, "asleep", "The voices are asleep."),
                                           storyhost::faults::dropConnection()};
    hooks.host().script("POST", ttsRoute, answers[answer]);
    const Domain::Turn turn = hooks.store().story()->turns.last();
    hooks.store().toggleNarration(turn, *turn.selectedVariant());
    QTRY_COMPARE(hooks.narrator().speech(), Speech::silent());
    QCOMPARE(hooks.narrator().trouble(), trouble);
    // No audio piece is made unless there are bytes to load, so a failed request must leave this
    // at zero.
    QCOMPARE(hooks.audio.state().made, 0);
    // The store's own trouble is not touched.
    QCOMPARE(hooks.store().lastFailure(), std::nullopt);
}

void TestNarrationHooks::aSettledStreamIsReadOnce()
{
    Hooks hooks(Settings::voiceAndAuto);
    hooks.store().send(Domain::ActionMode::act, "Open the gate.");
    QTRY_VERIFY(!hooks.store().generation());
    // One request is enough because the written passage fits one piece, which the comparison with
    // its whole trimmed text below confirms.
    QTRY_COMPARE(hooks.tts(), 1);
    // A reference into the store's story, used up before endPiece() runs the event loop, where the
    // re-read can bring in a new story.
    const Domain::Turn& written = hooks.store().story()->turns.last();
    QCOMPARE(hooks.narrator().speech().subject, Subject::passage(written.id));
    QCOMPARE(hooks.ttsBody(0).value("text").toString(), written.selectedVariant()->quillmere.trimmed());
    hooks.endPiece();
    QTRY_COMPARE(hooks.narrator().speech(), Speech::silent());
    // The re-read that follows the stream reads nothing again.
    QTRY_COMPARE(hooks.host().count("GET", "/v1/stories"), 1);
    QVERIFY(testsupport::laterRequestAnswered(hooks.store()));
    QCOMPARE(hooks.tts(), 1);
}

// The first row is the one that reads. The rows after it change one condition each, so a row that
// fails names the condition that was missed.
void TestNarrationHooks::newPassagesOnlyWhenAsked_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("sameVersion");
    QTest::addColumn<bool>("emptyText");
    QTest::addColumn<bool>("noVoice");
    QTest::addColumn<int>("requests");
    QTest::newRow("asked") << Settings::voiceAndAuto << false << false << false << 1;
    QTest::newRow("the same version as before") << Settings::voiceAndAuto << true << false << false << 0;
    QTest::newRow("auto off") << Settings::voice << false << false << false << 0;
    QTest::newRow("voices off") << Settings::off << false << false << false << 0;
    QTest::newRow("empty text") << Settings::voiceAndAuto << false << true << false << 0;
    QTest::newRow("no voice to read with") << Settings::voiceAndAuto << false << false << true << 0;
}

void TestNarrationHooks::newPassagesOnlyWhenAsked()
{
    QFETCH(Settings, settings);
    QFETCH(bool, sameVersion);
    QFETCH(bool, emptyText);
    QFETCH(bool, noVoice);
    QFETCH(int, requests);
    Hooks hooks(settings);
    // Whatever the narrator was reading: a sample here.
    hooks.store().previewVoice("voice_wren", "A sample.");
    QTRY_VERIFY(hooks.audio.playing());

    // A copy, so clearing the text or the voice below leaves the store's own story alone. The
    // newest turn is a reference into this copy.
    Domain::Story story = *hooks.store().story();
    Domain::Turn& newest = story.turns.last();
    // The previous version's id decides whether the passage is new. "an older version" matches no
    // id in the story, so the passage counts as new.
    const QString previous = sameVersion ? newest.selectedVariant()->id : QStringLiteral("an older version");
    if (emptyText)
        newest.variants.last().quillmere.clear();
    if (noVoice)
        story.settings.narratorVoiceID.clear();
    // The step the store takes once a passage settles, with the store's narrator and a client of its host.
    const auto client =
        hooks.store().clientFor(hooks.h.hostEndpoint(), QString::fromLatin1(storyhost::kTestAccessKey));
    AutoNarration::narrateIfAsked(hooks.narrator(), story, previous, client);

    const bool reads = requests > 0;
    // A story that asks stops the sample, even when it finds nothing to read.
    const bool stops = settings == Settings::voiceAndAuto && !sameVersion && !emptyText;
    // Both states are checked right after the call, so stopping the sample and starting the
    // passage must happen at once. With no voice to read with, neither is busy.
    QCOMPARE(hooks.narrator().isBusy(Subject::preview("voice_wren")), !stops);
    QCOMPARE(hooks.narrator().isBusy(Subject::passage(newest.id)), reads);
    // With zero expected this passes on the first look, so it proves nothing for those rows. The
    // second comparison, after a later request was answered, is the one that does.
    QTRY_COMPARE(hooks.tts(), requests);
    QVERIFY(testsupport::laterRequestAnswered(hooks.store()));
    QCOMPARE(hooks.tts(), requests);
}

void TestNarrationHooks::samplesIgnoreTheSettings()
{
    Hooks hooks(Settings::off);
    hooks.store().previewVoice("voice_wren", "Listen to me now.");
    QTRY_COMPARE(hooks.host().count("GET", previewRoute), 1);
    const auto sent = hooks.host().requests("GET", previewRoute);
    QCOMPARE(sent[0].queryValue("text").value_or(""), std::string("Listen to me now."));
    QCOMPARE(sent[0].header("Accept"), std::string("audio/mpeg"));
    QTRY_COMPARE(hooks.narrator().speech(), Speech::speaking(Subject::preview("voice_wren")));
    // The played bytes name the voice and the text, which shows that the audio fetched for this
    // very sample reached the audio piece.
    QCOMPARE(hooks.audio.state().plays.first(), QString("ID3voice_wren|Listen to me now."));
}

void TestNarrationHooks::loadVoices()
{
    Hooks hooks;
    finish(hooks.store().loadVoices());
    QVERIFY(hooks.narrator().catalog().isLoaded);
    QVERIFY(hooks.narrator().catalog().isEnabled);
    QCOMPARE(hooks.narrator().catalog().voices.size(), 2);
    QCOMPARE(hooks.narrator().catalog().voices[0].displayName(), QString("Harbor"));
    // A catalog that loaded with voices enabled is kept, so the second call sends nothing and the
    // count stays at one.
    finish(hooks.store().loadVoices());
    QCOMPARE(hooks.host().count("GET", "/v1/voices"), 1);

    // Switched off on the host, with its reason: asked again next time.
    Hooks off;
    {
        auto guard = off.host().lock();
        off.host().state().voicesAnswer = Json{{"enabled", false}, {"reason", "Voices are resting."}, {"voices", Json::array()}};
    }
    finish(off.store().loadVoices());
    // The switched-off answer still counts as loaded and carries the host's reason. Being loaded
    // is therefore not enough to skip the next request; the voices must be enabled too.
    QCOMPARE(off.narrator().catalog(), (VoiceCatalog{false, "Voices are resting.", {}, true}));
    finish(off.store().loadVoices());
    QCOMPARE(off.host().count("GET", "/v1/voices"), 2);

    // A host that cannot be reached.
    Hooks down;
    down.host().script("GET", "/v1/voices", storyhost::faults::dropConnection(), 2);
    finish(down.store().loadVoices());
    // A failed load leaves the catalog as it was at the start, and the reason goes to the
    // narrator's trouble.
    QCOMPARE(down.narrator().catalog(), VoiceCatalog::empty());
    QCOMPARE(down.narrator().trouble(), QString("The story host isn't answering, so nothing can be read aloud."));
}



void TestNarrationHooks::aKeyChangeEndsReadingAndCatalog_data()
{
    QTest::addColumn<KeyChange>("change");
    QTest::newRow("another key") << KeyChange::use;
    QTest::newRow("the session expires") << KeyChange::expire;
    QTest::newRow("signing out") << KeyChange::signOut;
}

void TestNarrationHooks::aKeyChangeEndsReadingAndCatalog()
{
    QFETCH(KeyChange, change);
    Hooks hooks;
    finish(hooks.store().loadVoices());
    QVERIFY(hooks.narrator().catalog().isLoaded);
    // Holding the answer keeps the reading in its fetching state, so the key is sure to change
    // while a request made with the old key is still open.
    auto held = hooks.host().hold("POST", ttsRoute);
    const Domain::Turn turn = hooks.store().story()->turns.last();
    hooks.store().toggleNarration(turn, *turn.selectedVariant());
    QTRY_COMPARE(held->arrived(), 1);

    switch (change) {
    case KeyChange::use:
        hooks.store().use("qm-other-key");
        break;
    case KeyChange::expire:
        testsupport::refuseTheKey(hooks.store());
        break;
    case KeyChange::signOut:
        hooks.store().signOut();
        break;
    }
    // Waited for, because a refused key is learned from an answer of the host. The catalog must be
    // gone by the time the reading is silent.
    QTRY_COMPARE(hooks.narrator().speech(), Speech::silent());
    QCOMPARE(hooks.narrator().catalog(), VoiceCatalog::empty());
    held->release();
    // The released answer is in once a later request is answered (the
    // host's health: after a sign-out a library read would be refused).
    QVERIFY(testsupport::laterHealthAnswered(hooks.h.hostEndpoint()));
    QCOMPARE(hooks.narrator().speech(), Speech::silent());
    // The late answer must not make an audio piece, and the ended reading must not be reported as
    // trouble either.
    QCOMPARE(hooks.audio.state().made, 0);
    QCOMPARE(hooks.narrator().trouble(), std::nullopt);
}

// The fake audio pieces need no GUI, so a core application with its event loop is enough for the
// HTTP traffic.
QTEST_GUILESS_MAIN(TestNarrationHooks)
#include "tst_narrationhooks.moc"
