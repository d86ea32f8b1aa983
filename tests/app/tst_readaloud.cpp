// Reading a demo passage aloud in the whole application, on a machine with
// no audio output: the reading fails calmly with the device's wording and
// the read-aloud button is ready again; nothing crashes.

#include "apptesting.h"
#include "demo.h"
#include "mainwindow.h"
#include "media/narrator.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "reading/speakbutton.h"
#include "rootview.h"
#include "stories.h"
#include "storystore.h"
#include "testsupport.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

class TestReadAloud : public QObject
{
    Q_OBJECT

private slots:
    void aDemoPassageWithoutAnAudioOutput()
    {
        // The failure expected below needs a machine without an output, so any other machine skips
        // the test.
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("This machine has an audio output.");
        testsupport::RunningHost host;
        storyhost::seedDemo(*host);
        VirtualClock clock;
        QTemporaryDir sandbox;
        // The app is declared after the host, clock and sandbox it is given, so it is destroyed
        // before them.
        QuillmereApp app(apptesting::signedInServices(host, clock, sandbox));
        app.show();
        QTRY_VERIFY(app.store().connection().isReady());
        testsupport::Pending<void> opening(app.store().open(QStringLiteral("demo-lantern")));
        QVERIFY(opening.waitUntilDone());
        ReaderView* reader = nullptr;
        QTRY_VERIFY((reader = app.mainWindow()->findChild<ReaderView*>()) != nullptr && reader->isVisible() &&
                        reader->isFinished());
        SpeakButton* speak = nullptr;
        // value(0) yields null for an empty list, so the wait keeps trying until a first button
        // exists.
        QTRY_VERIFY((speak = app.mainWindow()->findChildren<SpeakButton*>().value(0)) != nullptr);
        const QList<SpeakButton*> buttons = app.mainWindow()->findChildren<SpeakButton*>();
        // last() needs a non-empty list, which the wait above ensures; with several buttons this
        // is the last one found, not the first.
        speak = buttons.last();
        QVERIFY(speak->isVisible());
        speak->click();
        // An empty optional never equals the expected text, so this waits until the narrator
        // reports its trouble.
        QTRY_COMPARE(
            app.store().narrator().trouble(),
            std::optional<QString>(QStringLiteral("This device wouldn't play the audio.")));
        QVERIFY(app.store().narrator().speech().isSilent());
        QCOMPARE(speak->accessibleName(), QStringLiteral("Read aloud"));
        QVERIFY(!speak->isBusy());
        // At least one speech request reached the host, so the reading did not fail before asking
        // for audio; repeats are allowed.
        QVERIFY(host->count("POST", "/v1/tts") >= 1);
    }
};

QTEST_MAIN(TestReadAloud)
#include "tst_readaloud.moc"
