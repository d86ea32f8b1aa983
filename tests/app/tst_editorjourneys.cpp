// Editors and sheets over the reading screen in the whole application: a
// saved item left unsaved when the session ends, and the Images sheet whose
// requests get answers this version cannot read.

#include "apptesting.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "faults.h"
#include "glyphbutton.h"
#include "hoststate.h"
#include "inkfield.h"
#include "inklabel.h"
#include "mainwindow.h"
#include "demo.h"
#include "media/imagestudioview.h"
#include "media/narrator.h"
#include "pendingtask.h"
#include "powers/keepsakeeditor.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "reading/speakbutton.h"
#include "root/readerpowersholder.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"
#include "tint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

using storyhost::Response;
using testsupport::finish;

namespace {

struct App : apptesting::RunningApp {
    App()
        : RunningApp([](storyhost::Json& story, storyhost::HostState& state) {
              story["settings"]["visualsEnabled"] = true;
              state.comfyReady = true;
          })
    {
    }
    static QDialog* shownSheet(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (sheet && sheet->isVisible() && sheet->objectName() == name)
                return sheet;
        }
        return nullptr;
    }
    // The saved-item editor of a new item, from the reader-power sheet.
    NativeKeepsakeEditor* newSavedItem()
    {
        root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
        QDialog* powers = nullptr;
        [&] { QTRY_VERIFY((powers = shownSheet(QStringLiteral("sheet.powers"))) != nullptr); }();
        if (!powers)
            return nullptr;
        auto* newItem = powers->findChild<QAbstractButton*>(QStringLiteral("keepsakes.new"));
        if (!newItem)
            return nullptr;
        QTest::mouseClick(newItem, Qt::LeftButton);
        NativeKeepsakeEditor* editor = nullptr;
        [&] {
            QTRY_VERIFY((editor = powers->findChild<NativeKeepsakeEditor*>()) != nullptr && editor->isVisible());
        }();
        return editor;
    }
    ImageStudioView* openImages(ReaderView* reader)
    {
        const QString raw = ReaderView::rawValue(ReaderSurface::images);
        for (const QString& id : reader->toolbarIdentifiers())
            if (id.endsWith(raw))
                QTest::mouseClick(reader->toolbarButton(id), Qt::LeftButton);
        QDialog* sheet = nullptr;
        [&] { QTRY_VERIFY((sheet = shownSheet(QStringLiteral("sheet.images"))) != nullptr); }();
        return sheet ? sheet->findChild<ImageStudioView*>() : nullptr;
    }
};

// A job the host describes without the time it was made: unreadable.
const std::string kUnreadableJob = R"({"id":"job_1","storyId":"s1","turnId":"t1","status":"queued","attempt":1})";

} // namespace

class TestEditorJourneys : public QObject
{
    Q_OBJECT

private slots:
    // The host refuses the key while a new saved item is half written: the
    // sheets close, and signed in again the same reader finds it unsaved.
    void anEndedSessionKeepsTheOpenSavedItemForTheSameReader()
    {
        App a;
        a.openStory();
        NativeKeepsakeEditor* editor = a.newSavedItem();
        QVERIFY(editor);
        QTest::keyClicks(editor->titleField()->entry(), QStringLiteral("A brass key"));
        QVERIFY(editor->isChanged());

        a.host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."));
        finish(a.store().refreshLibrary());
        QVERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!App::shownSheet(QStringLiteral("sheet.powers")));

        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(a.store().connection().isReady());
        a.openStory();
        editor = a.newSavedItem();
        QVERIFY(editor);
        QVERIFY(editor->wasRecovered());
        QCOMPARE(editor->draft().title, QStringLiteral("A brass key"));
        QCOMPARE(editor->titleField()->text(), QStringLiteral("A brass key"));
        QVERIFY(editor->findChild<QWidget*>(QStringLiteral("keepsake.recovered"))->isVisible());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 0);
    }

    // The queue's and the director's unreadable answers are told inside the
    // Images sheet in the reader's words, the detail folded under it; the
    // reader behind it shows no trouble, and a new request clears the stale
    // "Queued" line.
    void theImagesSheetTellsOfUnreadableAnswersItself()
    {
        App a;
        ReaderView* reader = a.openStory();
        a.host->script("GET", "/v1/stories/:id/image-jobs",
                       storyhost::faults::rawBody(200, R"({"jobs":[)" + kUnreadableJob + "]}"));
        ImageStudioView* images = a.openImages(reader);
        QVERIFY(images);
        QTRY_VERIFY(images->problem()->isVisible());
        QCOMPARE(images->problemLine()->text(), QStringLiteral("Quillmere sent something this version can't read."));
        QVERIFY(images->problemDetail()->text().contains(QStringLiteral("jobs[0]")));
        QCOMPARE(images->problemLine()->color(), Tint::danger);
        QVERIFY(!images->problemDetail()->isVisible()); // folded away
        QVERIFY(!a.store().lastFailure());

        // A director's answer that can be read: "Queued 1 shot."
        QTest::mouseClick(images->directButton(), Qt::LeftButton);
        QTRY_VERIFY(images->resultLine()->isVisible());
        QCOMPARE(images->resultLine()->text(), QStringLiteral("Queued 1 shot."));
        QVERIFY(!images->problem()->isVisible());
        // One that cannot: the old line goes, the problem shows here.
        a.host->script("POST", "/v1/stories/:id/visual-director",
                       storyhost::faults::rawBody(200, R"({"shots":[],"jobs":[)" + kUnreadableJob + "]}"));
        QTest::mouseClick(images->directButton(), Qt::LeftButton);
        QTRY_VERIFY(images->problem()->isVisible());
        QVERIFY(!images->resultLine()->isVisible());
        QVERIFY(!a.store().lastFailure());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/visual-director"), 2);
    }

    // "Read aloud" on a machine with no audio output: the button pressed says
    // why nothing is heard, and only that button.
    void readingAloudWithoutAnAudioDeviceSaysSoAtTheButton()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("This machine has an audio output.");
        testsupport::RunningHost host;
        storyhost::seedDemo(*host);
        VirtualClock clock;
        QTemporaryDir sandbox;
        QuillmereApp app(apptesting::signedInServices(host, clock, sandbox));
        app.show();
        QTRY_VERIFY(app.store().connection().isReady());
        finish(app.store().open(QStringLiteral("demo-lantern")));
        QList<SpeakButton*> buttons;
        QTRY_VERIFY(!(buttons = app.mainWindow()->findChildren<SpeakButton*>()).isEmpty());
        SpeakButton* speak = buttons.last();
        QTRY_VERIFY(speak->isVisible());
        QTest::mouseClick(speak, Qt::LeftButton);
        const QString told = QStringLiteral("This device wouldn't play the audio.");
        QTRY_COMPARE(speak->told(), std::optional<QString>(told));
        QCOMPARE(speak->toolTip(), told);
        QCOMPARE(speak->accessibleDescription(), told);
        QCOMPARE(speak->accessibleName(), QStringLiteral("Read aloud"));
        for (SpeakButton* other : app.mainWindow()->findChildren<SpeakButton*>())
            if (other != speak)
                QVERIFY(!other->told());
        // Pressed again, it starts afresh.
        QTest::mouseClick(speak, Qt::LeftButton);
        QVERIFY(!speak->told() || app.store().narrator().trouble());
        QTRY_COMPARE(speak->told(), std::optional<QString>(told));
    }
};

QTEST_MAIN(TestEditorJourneys)
#include "tst_editorjourneys.moc"
