// An ended session over the whole application: every sheet that sends with
// the reader's key closes at once (the studio, story settings, the helper,
// the reader-power sheet with the saved-item editor over it), while the
// account sheet, which has a signed-out form, stays; the studio's recovery
// copy stays saved for the reader's next sign-in.

#include "apptesting.h"
#include "common/keylesssheet.h"
#include "drafting/draftstore.h"
#include "glyphbutton.h"
#include "hoststate.h"
#include "inkfield.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "powers/keepsakeeditor.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

using storyhost::Response;
using testsupport::finish;

namespace {

struct SheetsApp : apptesting::RunningApp {
    SheetsApp() : RunningApp([](storyhost::Json& story, storyhost::HostState&) { story["settings"]["visualsEnabled"] = true; }) {}
    // The sheets shown over the window now; with `keyless` false, only
    // those that need a key (the update notice of the stand-in host's newer
    // build needs none and stays).
    static QList<QDialog*> shownSheets(bool keyless = false)
    {
        QList<QDialog*> sheets;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (sheet && sheet->isVisible() && (keyless || !isKeyless(sheet)))
                sheets.append(sheet);
        }
        return sheets;
    }
    static QDialog* shownSheet(const QString& name)
    {
        for (QDialog* sheet : shownSheets(true))
            if (sheet->objectName() == name)
                return sheet;
        return nullptr;
    }
    // The host refuses the key on the next reads: the session ends, whichever
    // read of the library (this one or one the app made itself) is refused.
    void refuseTheKey()
    {
        host->script("GET", "/v1/stories", Response::error(401, "unauthorized", "Sign in again."), 10);
        finish(store().refreshLibrary());
        QTRY_VERIFY(store().requiresSignIn());
    }
};

} // namespace

class TestSessionSheets : public QObject
{
    Q_OBJECT

private slots:
    void theStudioClosesAndItsDraftStays()
    {
        SheetsApp a;
        a.store().setCreatingStory(true);
        QPointer<DraftStudioView> studio;
        QTRY_VERIFY((studio = a.app->mainWindow()->findChild<DraftStudioView*>()) != nullptr);
        QTRY_VERIFY(!studio->isPreparing());
        QVERIFY(SheetsApp::shownSheet(QStringLiteral("sheet.studio")));
        QTest::keyClicks(studio->premiseBlock()->focusTarget(),
                         QStringLiteral("A lighthouse keeps a secret."));
        studio->findChild<QAbstractButton*>(QStringLiteral("create.pronouns.she/her"))->click();
        const QString identity = a.store().draftIdentity();
        // A sheet over the studio goes with it.
        studio->pickVoice(studio->draft()->protagonist());
        QTRY_VERIFY(studio->voiceSheet() && studio->voiceSheet()->isVisible());

        a.refuseTheKey();
        QVERIFY(SheetsApp::shownSheets().isEmpty());
        QVERIFY(!studio || !studio->voiceSheet() || !studio->voiceSheet()->isVisible());
        QVERIFY(!a.store().isCreatingStory());
        // Nothing of the studio can send any more; the draft waits for the same reader.
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories"), 0);
        const auto copy = a.store().draftStore().read<StoryDraftRecovery>(identity, QString(),
                                                                          DraftEditor::creation);
        QVERIFY(copy);
        QCOMPARE(copy->premise, QStringLiteral("A lighthouse keeps a secret."));
        QCOMPARE(copy->protagonistPronouns, QStringLiteral("she/her"));
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(a.store().creationRecovery());
        QCOMPARE(a.store().creationRecovery()->premise,
                 QStringLiteral("A lighthouse keeps a secret."));
    }

    void readingSheetsClose_data()
    {
        QTest::addColumn<int>("surface");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("story settings") << int(ReaderSurface::settings) << "sheet.settings";
        QTest::newRow("helper") << int(ReaderSurface::helper) << "sheet.helper";
        QTest::newRow("images") << int(ReaderSurface::images) << "sheet.images";
    }

    void readingSheetsClose()
    {
        QFETCH(int, surface);
        QFETCH(QString, sheet);
        SheetsApp a;
        ReaderView* reader = a.openStory();
        const QString raw = ReaderView::rawValue(ReaderSurface(surface));
        QString button;
        for (const QString& id : reader->toolbarIdentifiers())
            if (id.endsWith(raw))
                button = id;
        QVERIFY2(!button.isEmpty(), qPrintable(raw));
        reader->toolbarButton(button)->click();
        QTRY_VERIFY(SheetsApp::shownSheet(sheet));
        a.refuseTheKey();
        QVERIFY(SheetsApp::shownSheets().isEmpty());
    }

    void thePowerSheetAndTheSavedItemEditorOverItClose()
    {
        SheetsApp a;
        a.openStory();
        a.root()->powers().setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::keepsakes});
        QDialog* powers = nullptr;
        QTRY_VERIFY((powers = SheetsApp::shownSheet(QStringLiteral("sheet.powers"))) != nullptr);
        auto* newItem = powers->findChild<QAbstractButton*>(QStringLiteral("keepsakes.new"));
        QVERIFY(newItem);
        newItem->click();
        NativeKeepsakeEditor* editor = nullptr;
        QTRY_VERIFY((editor = powers->findChild<NativeKeepsakeEditor*>()) != nullptr &&
                    editor->isVisible());
        // Unsaved changes hold the editor against Escape; an ended session closes it all the same.
        QTest::keyClicks(editor->titleField()->entry(), QStringLiteral("A brass key"));
        QVERIFY(editor->isChanged());

        a.refuseTheKey();
        QVERIFY(SheetsApp::shownSheets().isEmpty());
        QVERIFY(!a.root()->powers().target());
        QCoreApplication::processEvents();
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/keepsakes"), 0);
    }

    void thePathsSheetCloses()
    {
        SheetsApp a;
        a.store().setShowsPaths(true);
        QTRY_VERIFY(SheetsApp::shownSheet(QStringLiteral("sheet.paths")));
        a.refuseTheKey();
        QVERIFY(SheetsApp::shownSheets().isEmpty());
        QVERIFY(!a.store().showsPaths());
    }

    void sheetsThatNeedNoKeyStay()
    {
        SheetsApp a;
        a.store().setShowsAccount(true);
        QDialog* account = nullptr;
        QTRY_VERIFY((account = SheetsApp::shownSheet(QStringLiteral("sheet.account"))) != nullptr);
        QTRY_VERIFY(SheetsApp::shownSheets(true).size() == 2); // and the update notice
        const QList<QDialog*> before = SheetsApp::shownSheets(true);
        a.refuseTheKey();
        const QList<QDialog*> after = SheetsApp::shownSheets(true);
        QCOMPARE(QSet<QDialog*>(after.begin(), after.end()),
                 QSet<QDialog*>(before.begin(), before.end()));
        QCOMPARE(SheetsApp::shownSheet(QStringLiteral("sheet.account")), account);
        QVERIFY(a.store().showsAccount());
    }

    void aSignOutClosesTheStudioToo()
    {
        SheetsApp a;
        a.store().setCreatingStory(true);
        QTRY_VERIFY(SheetsApp::shownSheet(QStringLiteral("sheet.studio")));
        finish(a.store().signOut());
        QVERIFY(SheetsApp::shownSheets().isEmpty());
        QVERIFY(!a.store().isCreatingStory());
    }
};

QTEST_MAIN(TestSessionSheets)
#include "tst_sessionsheets.moc"
