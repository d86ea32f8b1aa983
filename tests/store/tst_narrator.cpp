// The narrator on the fake client and fake audio pieces: pieces fetched one
// ahead while the current one plays, stops at any moment, late events of a
// superseded reading, failures worded for the reader, samples and the catalog.

#include "exceptionvalue.h"
#include "fakeaudiopieces.h"
#include "fakestoryclientapi.h"
#include "media/narrator.h"
#include "pendingtask.h"

#include <QSignalSpy>
#include <QTest>

using Speech = Narrator::Speech;
using Subject = Narrator::Subject;

namespace {

// The three expected texts repeat the narrator's wording letter for letter, since the tests
// compare whole strings. A change to the wording has to be made here too.
const QString deviceText = QStringLiteral("This device wouldn't play the audio.");
const QString unreachableText = QStringLiteral("The story host isn't answering, so nothing can be read aloud.");
const QString genericText = QStringLiteral("That passage couldn't be read aloud. Try again.");

// A narrator with its fakes, recording every state `speech` takes.
struct Reading {
    // The fakes stand before the narrator because its initializer calls `audio.factory()`. Members
    // are destroyed in reverse order, so both fakes also outlive the narrator that uses them.
    FakeStoryClients fake;
    FakeAudioPieces audio;
    Narrator narrator{audio.factory()};
    QList<Speech> seen;

    Reading()
    {
        // Each emission appends the value read at that moment, so a repeated signal would show up
        // as a duplicate entry. The silence before the first reading is not recorded, as nothing
        // has been emitted yet.
        QObject::connect(&narrator, &Narrator::speechChanged, &narrator,
                         [this] { seen.append(narrator.speech()); });
    }
    Narrator::Client client(const QString& key = QStringLiteral("key-1"))
    {
        return fake.factory()(*HostEndpoint::make(QUrl(QStringLiteral("https://stories.example.test/v1"))), key);
    }
    // Ends the piece playing now and lets its end arrive.
    void endPiece()
    {
        // The next piece may need turns of the event loop before it plays, so this waits for one
        // instead of assuming it. `processEvents` then delivers whatever the end has queued.
        QTRY_VERIFY(audio.playing());
        audio.endPlaying();
        QCoreApplication::processEvents();
    }
    // The texts asked for, in the order of the calls: argument 0 of a `speak` call is the text,
    // argument 1 the voice.
    QStringList spoken() const
    {
        QStringList texts;
        for (const auto& call : fake.callsOf(QStringLiteral("speak")))
            texts.append(call.arguments.value(0));
        return texts;
    }
};

const Subject passage = Subject::passage(QStringLiteral("turn_1"));

} // namespace

class TestNarrator : public QObject {
    Q_OBJECT
private slots:
    void threePiecesAlternateFetchingAndSpeaking();
    void aFailedSecondFetchEndsTheReading();
    void aStopWhileFetchingIsSilentAtOnce();
    void anOldEpochNeverTouchesANewReading();
    void aToggleOfAnotherPassageReplacesTheReading();
    void nothingToReadStopsWithoutARequest_data();
    void nothingToReadStopsWithoutARequest();
    void playbackFailures_data();
    void playbackFailures();
    void aStopDuringTheLoadDropsThePiece();
    void wording_data();
    void wording();
    void samples();
    void previewProgress();
    void loadCatalog();
    void leavingTheSession();
    void goingAwayWhileReading();
};

// Runs a whole reading on the fake's default answers, whose audio is the text behind `speech:`, so
// `plays` shows which text each piece was made from.
void TestNarrator::threePiecesAlternateFetchingAndSpeaking()
{
    Reading r;
    // Expected to become 2, 3, 3: text 2 is requested before piece 1 plays and text 3 before piece
    // 2. At piece 3 nothing is left to ask for, so the count stays.
    QList<int> requestsAtPlay;
    int mostPiecesHeld = 0;
    // Set before `start`, because a fetch that is answered at once can lead to the first play
    // inside that very call.
    r.audio.state().onPlay = [&] {
        requestsAtPlay.append(r.fake.count(QStringLiteral("speak")));
        mostPiecesHeld = std::max(mostPiecesHeld, r.audio.state().alive);
    };
    r.narrator.start(passage, {"One.", "Two.", "Three."}, QStringLiteral("voice_a"), r.client());
    r.endPiece();
    r.endPiece();
    r.endPiece();
    QTRY_COMPARE(r.narrator.speech(), Speech::silent());
    // `fetching` comes back between pieces even though the next text was already requested, so
    // three pieces give 3 × 2 states and a final silence, 7 entries.
    QCOMPARE(r.seen, (QList<Speech>{Speech::fetching(passage), Speech::speaking(passage), Speech::fetching(passage),
                                    Speech::speaking(passage), Speech::fetching(passage), Speech::speaking(passage),
                                    Speech::silent()}));
    // Piece n + 1 was asked for before piece n started; never more than one ahead.
    QCOMPARE(requestsAtPlay, (QList<int>{2, 3, 3}));
    // Two may exist at once, since a finished piece is released with a delay and can still be
    // counted when its successor plays.
    QVERIFY(mostPiecesHeld <= 2);
    QCOMPARE(r.spoken(), (QStringList{"One.", "Two.", "Three."}));
    QCOMPARE(r.fake.callsOf("speak").first().arguments.value(1), QString("voice_a"));
    QCOMPARE(r.audio.state().plays, (QStringList{"speech:One.", "speech:Two.", "speech:Three."}));
    QCOMPARE(r.narrator.trouble(), std::nullopt);
    // Deferred deletions are sent by hand here, because no event loop is running that would carry
    // them out before the count is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(r.audio.state().alive, 0);
}

void TestNarrator::aFailedSecondFetchEndsTheReading()
{
    Reading r;
    // The fake hands out queued answers in order, one per call, so text 1 gets audio and text 2
    // the failure.
    r.fake.answer("speak", QByteArray("first"));
    r.fake.fail("speak", StoryClientError::unreachable("down"));
    r.narrator.start(passage, {"One.", "Two.", "Three."}, QStringLiteral("voice_a"), r.client());
    // The failure of text 2 does not cut piece 1 short. It ends the reading once piece 1 is over,
    // and "Three." is not requested at all.
    QCOMPARE(r.narrator.speech(), Speech::speaking(passage));
    r.endPiece();
    QTRY_COMPARE(r.narrator.speech(), Speech::silent());
    QCOMPARE(r.narrator.trouble(), unreachableText);
    QCOMPARE(r.audio.state().plays, QStringList{"first"});
    QCOMPARE(r.spoken(), (QStringList{"One.", "Two."}));
}

void TestNarrator::aStopWhileFetchingIsSilentAtOnce()
{
    Reading r;
    // This answer can still be delivered after the narrator has cancelled the request, so silence
    // has to come from the narrator dropping it.
    auto held = r.fake.holdPastCancel("speak", QByteArray("late"), true);
    QSignalSpy trouble(&r.narrator, &Narrator::troubleChanged);
    r.narrator.toggle(passage, QStringLiteral("One sentence."), QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::fetching(passage));
    QVERIFY(r.narrator.isBusy(passage));
    // The second toggle of the same passage stops it. Silence is checked before `held` is
    // released, so it can't depend on the request coming back.
    r.narrator.toggle(passage, QStringLiteral("One sentence."), QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::silent());
    held->release();
    QCoreApplication::processEvents();
    QCOMPARE(r.narrator.speech(), Speech::silent());
    // The late audio was not even made into a piece, and the cancelled request is not reported as
    // trouble.
    QCOMPARE(r.audio.state().made, 0);
    QCOMPARE(trouble.count(), 0);
    QCOMPARE(r.seen, (QList<Speech>{Speech::fetching(passage), Speech::silent()}));
}

void TestNarrator::anOldEpochNeverTouchesANewReading()
{
    Reading r;
    const Subject other = Subject::passage(QStringLiteral("turn_2"));
    // An old reading's failure lands after a new reading began.
    auto held = r.fake.holdPastCancel("speak", QByteArray(), true);
    r.narrator.start(passage, {"Old."}, QStringLiteral("voice_a"), r.client());
    // Starting without a stop supersedes the first reading. That one took the held answer, so this
    // one runs on the default answers.
    r.narrator.start(other, {"New.", "Newer."}, QStringLiteral("voice_a"), r.client());
    QTRY_VERIFY(r.audio.playing());
    // A `QPointer` turns null when its object is destroyed, so the check after the stop proves
    // that the old piece is still there to send its end.
    QPointer<FakeAudioPieces::Piece> newPiece = r.audio.playing();
    held->release();
    QCoreApplication::processEvents();
    QCOMPARE(r.narrator.speech(), Speech::speaking(other));
    QCOMPARE(r.narrator.trouble(), std::nullopt);

    // An old piece's end arrives after a stop and a new start.
    r.narrator.stop();
    r.narrator.start(passage, {"Third."}, QStringLiteral("voice_a"), r.client());
    QVERIFY(newPiece);  // released later, not at once
    // "Third." is a reading of one piece. Were this end counted for it, nothing would be left to
    // read and the narrator would fall silent, so `speaking(passage)` shows that the end was
    // ignored.
    newPiece->end();
    QCoreApplication::processEvents();
    QCOMPARE(r.narrator.speech(), Speech::speaking(passage));
    r.endPiece();
    QTRY_COMPARE(r.narrator.speech(), Speech::silent());
}

void TestNarrator::aToggleOfAnotherPassageReplacesTheReading()
{
    Reading r;
    const Subject other = Subject::passage(QStringLiteral("turn_2"));
    r.narrator.toggle(passage, QStringLiteral("First."), QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::speaking(passage));
    // Queued after the first toggle, so it applies to the second text alone and keeps the narrator
    // in `fetching(other)` while the test looks.
    r.fake.hold("speak", QByteArray("second"));
    r.narrator.toggle(other, QStringLiteral("Second."), QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::fetching(other));
    QVERIFY(!r.narrator.isBusy(passage));
    QCOMPARE(r.audio.state().stops, 1);
}

void TestNarrator::nothingToReadStopsWithoutARequest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("voice");
    // This text has characters but no words, so a check for an empty string alone would let it
    // through to a request.
    QTest::newRow("whitespace") << " \n\t " << "voice_a";
    QTest::newRow("no voice") << "Words." << "";
}

void TestNarrator::nothingToReadStopsWithoutARequest()
{
    QFETCH(QString, text);
    QFETCH(QString, voice);
    Reading r;
    // Two steps build the state before the toggle: a failed sample leaves its message as trouble,
    // then a reading that starts clears it and keeps playing.
    r.fake.fail("voicePreview", StoryClientError::host(500, "x", "Old trouble."));
    r.narrator.preview(QStringLiteral("voice_b"), QStringLiteral("Hi"), r.client());
    QTRY_COMPARE(r.narrator.trouble(), QString("Old trouble."));
    r.narrator.start(Subject::preview(QStringLiteral("voice_c")), {"Sample."}, QStringLiteral("voice_c"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::speaking(Subject::preview(QStringLiteral("voice_c"))));
    // The reading above has sent `speak` itself. With the calls cleared, a count of 0 speaks for
    // the toggle alone.
    r.fake.clearCalls();

    // The passage is not the subject being read, so this is no ordinary toggle-off: the playing
    // sample is stopped although nothing can take its place.
    r.narrator.toggle(passage, text, voice, r.client());
    QCOMPARE(r.narrator.speech(), Speech::silent());
    QCOMPARE(r.fake.count("speak"), 0);
    // Trouble is cleared only when something starts.
    QCOMPARE(r.narrator.trouble(), std::nullopt);
}

void TestNarrator::playbackFailures_data()
{
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("trouble");
    QTest::newRow("the device will not start") << true << false << deviceText;
    QTest::newRow("undecodable audio") << false << true << genericText;
}

void TestNarrator::playbackFailures()
{
    QFETCH(bool, decodes);
    QFETCH(bool, starts);
    QFETCH(QString, trouble);
    Reading r;
    r.audio.state().decodes = decodes;
    r.audio.state().starts = starts;
    r.fake.answer("speak", QByteArray("one"));
    // Text 2 is held so that it is still under way when piece 1 fails, which gives the narrator a
    // request to cancel.
    auto ahead = r.fake.hold("speak", QByteArray("two"));
    r.narrator.start(passage, {"One.", "Two.", "Three."}, QStringLiteral("voice_a"), r.client());
    QTRY_COMPARE(r.narrator.speech(), Speech::silent());
    QCOMPARE(r.narrator.trouble(), trouble);
    // The piece fetched ahead was cancelled; the third never asked for.
    QVERIFY(ahead->wasCancelled());
    // The count is 2 in both rows, so the request ahead goes out even when the audio of piece 1
    // turns out to be undecodable.
    QCOMPARE(r.fake.count("speak"), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(r.audio.state().alive, 0);
}

void TestNarrator::aStopDuringTheLoadDropsThePiece()
{
    Reading r;
    // With loads held, a piece is made but can't play yet, and the stop falls into that gap.
    r.audio.state().holdLoads = true;
    r.narrator.start(passage, {"One."}, QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.audio.state().made, 1);
    r.narrator.stop();
    // The load now finishes for a reading that is over. The piece must not play, but it must still
    // be released, or `alive` would stay at 1.
    r.audio.releaseLoad();
    QCoreApplication::processEvents();
    QCOMPARE(r.audio.state().plays, QStringList());
    QCOMPARE(r.narrator.speech(), Speech::silent());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(r.audio.state().alive, 0);
}

void TestNarrator::wording_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");
    // `make_exception_ptr` copies by static type, so the generic parameter keeps the concrete
    // class. A parameter of a base type would slice the exception, and `wording` could no longer
    // tell the kinds apart.
    const auto error = [](const auto& e) { return std::make_exception_ptr(e); };
    QTest::newRow("silent device") << error(NarrationTrouble::silentDevice()) << deviceText;
    QTest::newRow("unreachable") << error(StoryClientError::unreachable("refused")) << unreachableText;
    // The host's own message reaches the reader unchanged, without the status or the code.
    QTest::newRow("host message") << error(StoryClientError::host(503, "busy", "Voices are busy.")) << "Voices are busy.";
    QTest::newRow("host, no message") << error(StoryClientError::host(503, "busy", "")) << genericText;
    QTest::newRow("unreadable") << error(StoryClientError::unreadable("x")) << genericText;
    QTest::newRow("interrupted") << error(StoryClientError::interrupted()) << genericText;
    QTest::newRow("anything else") << error(std::runtime_error("odd")) << genericText;
}

void TestNarrator::wording()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    QCOMPARE(Narrator::wording(failure), text);
}

void TestNarrator::samples()
{
    Reading r;
    const Subject sampleA = Subject::preview(QStringLiteral("voice_a"));
    const Subject sampleB = Subject::preview(QStringLiteral("voice_b"));
    r.narrator.start(passage, {"One."}, QStringLiteral("voice_a"), r.client());
    // The voice is the one reading the passage, but the subject differs, so the sample replaces
    // the reading instead of stopping it.
    r.narrator.preview(QStringLiteral("voice_a"), QStringLiteral("A line."), r.client());
    QCOMPARE(r.narrator.speech(), Speech::speaking(sampleA));
    QCOMPARE(r.fake.callsOf("voicePreview").last().arguments, (QStringList{"voice_a", "A line."}));
    r.narrator.preview(QStringLiteral("voice_b"), QString(), r.client());
    QCOMPARE(r.narrator.speech(), Speech::speaking(sampleB));
    QCOMPARE(r.fake.callsOf("voicePreview").last().arguments, (QStringList{"voice_b", ""}));
    // A second sample of the same voice stops it.
    r.narrator.preview(QStringLiteral("voice_b"), QString(), r.client());
    QCOMPARE(r.narrator.speech(), Speech::silent());
    // Three calls but two requests: the one that stopped the sample sent nothing.
    QCOMPARE(r.fake.count("voicePreview"), 2);
    // A sample that plays to its end settles.
    r.narrator.preview(QStringLiteral("voice_a"), QStringLiteral("A line."), r.client());
    r.endPiece();
    QTRY_COMPARE(r.narrator.speech(), Speech::silent());
}

void TestNarrator::previewProgress()
{
    Reading r;
    auto held = r.fake.hold("voicePreview", QByteArray("sample"));
    r.narrator.preview(QStringLiteral("voice_a"), QStringLiteral("Hi"), r.client());
    // While the sample is still being fetched there is no piece to measure, so the progress is 0.
    QCOMPARE(r.narrator.previewProgress(QStringLiteral("voice_a")), 0.0);
    held->release();
    QTRY_COMPARE(r.narrator.speech(), Speech::speaking(Subject::preview(QStringLiteral("voice_a"))));
    QCOMPARE(r.narrator.previewProgress(QStringLiteral("voice_a")), 0.25);
    // Progress belongs to the voice whose sample is playing; another voice gets 0 even now.
    QCOMPARE(r.narrator.previewProgress(QStringLiteral("voice_b")), 0.0);
    // A time of 9 lies past the end of the fake's piece, so the progress is capped at 1.
    r.audio.state().currentTime = 9;
    QCOMPARE(r.narrator.previewProgress(QStringLiteral("voice_a")), 1.0);
    // A zero duration has to give 0, not the result of a division by zero.
    r.audio.state().duration = 0;
    QCOMPARE(r.narrator.previewProgress(QStringLiteral("voice_a")), 0.0);
}

void TestNarrator::loadCatalog()
{
    Reading r;
    QSignalSpy changed(&r.narrator, &Narrator::catalogChanged);
    Domain::SpokenVoice v;
    v.id = QStringLiteral("voice_a");
    r.fake.answer("voices", HostAPI::VoicesResponse{false, QStringLiteral("Voices are resting."), {}});
    r.fake.answer("voices", HostAPI::VoicesResponse{true, QString(), {v}});
    // A trap for the third load: if it sent a request, it would take this failure and lose the
    // catalog.
    r.fake.fail("voices", StoryClientError::unreachable("down"));

    // Loaded but switched off: asked again next time.
    testsupport::await(r.narrator.loadCatalog(r.client()));
    // The response has no counterpart to the last field. The narrator sets it for a switched-off
    // answer too, so being loaded is not enough to skip the next request.
    QCOMPARE(r.narrator.catalog(), (VoiceCatalog{false, QStringLiteral("Voices are resting."), {}, true}));
    testsupport::await(r.narrator.loadCatalog(r.client()));
    QCOMPARE(r.narrator.catalog(), (VoiceCatalog{true, QString(), {v}, true}));
    QCOMPARE(r.fake.count("voices"), 2);
    // Loaded and enabled: no request.
    testsupport::await(r.narrator.loadCatalog(r.client()));
    QCOMPARE(r.fake.count("voices"), 2);
    // One signal for each of the two answers; the load that sent no request emits none.
    QCOMPARE(changed.count(), 2);

    // A failure empties the catalog and says so.
    Reading failing;
    failing.fake.fail("voices", StoryClientError::host(500, "", ""));
    testsupport::await(failing.narrator.loadCatalog(failing.client()));
    QCOMPARE(failing.narrator.catalog(), VoiceCatalog::empty());
    QCOMPARE(failing.narrator.trouble(), genericText);
}

void TestNarrator::leavingTheSession()
{
    Reading r;
    Domain::SpokenVoice v;
    v.id = QStringLiteral("voice_a");
    r.fake.answer("voices", HostAPI::VoicesResponse{true, QString(), {v}});
    testsupport::await(r.narrator.loadCatalog(r.client()));
    r.narrator.start(passage, {"One."}, QStringLiteral("voice_a"), r.client());
    QCOMPARE(r.narrator.speech(), Speech::speaking(passage));

    r.narrator.leaveSession();
    QCOMPARE(r.narrator.speech(), Speech::silent());
    QCOMPARE(r.narrator.catalog(), VoiceCatalog::empty());

    // A catalog asked for before the session changed lands nowhere.
    auto held = r.fake.holdPastCancel("voices", HostAPI::VoicesResponse{true, QString(), {v}}, true);
    // The first `leaveSession` emptied the catalog, which is why this load sends a request. With
    // an enabled catalog still held it would return without asking, and there would be no late
    // answer to drop.
    testsupport::Pending<void> loading(r.narrator.loadCatalog(r.client("key-old")));
    r.narrator.leaveSession();
    held->release();
    // The task has to finish even though its answer is dropped, or whoever awaits it would hang.
    QVERIFY(loading.waitUntilDone());
    QCOMPARE(r.narrator.catalog(), VoiceCatalog::empty());
}

void TestNarrator::goingAwayWhileReading()
{
    // Not a `Reading`, because here the narrator has to die inside the test while the fakes live
    // on to deliver what is late.
    FakeStoryClients fake;
    FakeAudioPieces audio;
    auto held = fake.holdPastCancel("speak", QByteArray("late"), true);
    {
        Narrator narrator(audio.factory());
        auto client = fake.factory()(*HostEndpoint::make(QUrl(QStringLiteral("https://h.test/v1"))), "k");
        // The first request is still held when the block ends, so its answer is released to a
        // narrator that no longer exists.
        narrator.start(passage, {"One.", "Two."}, QStringLiteral("voice_a"), client);
    }
    held->release();
    QCoreApplication::processEvents();
    {
        // Gone while a piece plays.
        Narrator narrator(audio.factory());
        auto client = fake.factory()(*HostEndpoint::make(QUrl(QStringLiteral("https://h.test/v1"))), "k");
        narrator.start(passage, {"One.", "Two."}, QStringLiteral("voice_a"), client);
        QVERIFY(audio.playing());
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Covers both blocks: the late audio left no piece behind, and the piece that was playing was
    // released along with its narrator.
    QCOMPARE(audio.state().alive, 0);
}

QTEST_GUILESS_MAIN(TestNarrator)
#include "tst_narrator.moc"
