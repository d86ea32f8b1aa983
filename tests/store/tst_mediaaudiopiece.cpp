// The Qt Multimedia audio piece as it runs here (no audio output on CI):
// silent MPEG frames load with a length, undecodable bytes fail the load,
// starting without a device answers false instead of crashing, and a
// reading through it ends silent with the device text.

#include "fakestoryclientapi.h"
#include "media/mediaaudiopiece.h"
#include "media/mediabackend.h"
#include "media/narrator.h"
#include "pendingtask.h"
#include "voices.h"

#include <QMediaDevices>
#include <QAudioDevice>
#include <QTest>

namespace {

QByteArray silence(int frames)
{
    return QByteArray::fromStdString(storyhost::silentMpeg(frames));
}

} // namespace

class TestMediaAudioPiece : public QObject {
    Q_OBJECT
private slots:
    // First: the backend is fixed at the first use of Qt Multimedia.
    void theBackendIsChosenUnlessNamed();
    void silentFramesLoad();
    void undecodableBytesFailTheLoad();
    void playingWithoutADeviceAnswersFalse();
    void aReadingWithoutADeviceEndsSilent();
};

void TestMediaAudioPiece::theBackendIsChosenUnlessNamed()
{
    const QByteArray before = qgetenv("QT_MEDIA_BACKEND");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QCOMPARE(Store::chooseMediaBackend(), QByteArray("gstreamer"));
    qunsetenv("QT_MEDIA_BACKEND");
    QCOMPARE(Store::chooseMediaBackend(), QByteArray("ffmpeg"));
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
    if (!before.isEmpty())
        qputenv("QT_MEDIA_BACKEND", before);
}

void TestMediaAudioPiece::silentFramesLoad()
{
    VirtualClock clock;
    MediaAudioPiece piece(clock);
    QVERIFY(testsupport::await(piece.load(silence(40))));
    QVERIFY(piece.duration() > 0);
    QCOMPARE(piece.currentTime(), 0.0);
}

void TestMediaAudioPiece::undecodableBytesFailTheLoad()
{
    VirtualClock clock;
    MediaAudioPiece piece(clock);
    QVERIFY(!testsupport::await(piece.load(QByteArray("ID3 this is not audio at all"))));
    MediaAudioPiece empty(clock);
    QVERIFY(!testsupport::await(empty.load(QByteArray())));
}

void TestMediaAudioPiece::playingWithoutADeviceAnswersFalse()
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("this machine has an audio output");
    VirtualClock clock;
    MediaAudioPiece piece(clock);
    QVERIFY(testsupport::await(piece.load(silence(10))));
    QVERIFY(!piece.play());
    piece.stop();
}

void TestMediaAudioPiece::aReadingWithoutADeviceEndsSilent()
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("this machine has an audio output");
    VirtualClock clock;
    FakeStoryClients fake;
    fake.setDefault("speak", silence(20));
    Narrator narrator(MediaAudioPiece::factory(clock));
    const auto client = fake.factory()(*HostEndpoint::make(QUrl(QStringLiteral("https://h.test/v1"))), "k");
    narrator.start(Narrator::Subject::passage(QStringLiteral("turn_1")), {"One.", "Two."}, QStringLiteral("voice_a"),
                   client);
    QTRY_COMPARE(narrator.speech(), Narrator::Speech::silent());
    QCOMPARE(narrator.trouble(), QString("This device wouldn't play the audio."));
    QCOMPARE(fake.count("speak"), 2);
}

QTEST_MAIN(TestMediaAudioPiece)
#include "tst_mediaaudiopiece.moc"
