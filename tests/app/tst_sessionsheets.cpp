// An ended session over the whole application: every sheet that sends with
// the reader's key closes at once (the studio, story settings, the helper,
// the reader-power sheet with the saved-item editor over it), while the
// account sheet, which has a signed-out form, stays; the studio's recovery
// copy stays saved for the reader's next sign-in. While the keyring takes
// its time to answer the removal of the key (or the saving of a new one), the
// window goes on taking the reader's keys, and the keyring ends with what the
// reader did last.

#include "account/accountview.h"
#include "apptesting.h"
#include "common/keylesssheet.h"
#include "demo.h"
#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "hoststate.h"
#include "inkfield.h"
#include "keychain.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "powers/keepsakeeditor.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "rootalerts.h"
#include "rootview.h"
#include "signin/signinview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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
        for (QWidget* top : QApplication::allWidgets()) {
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

const QString heldWriteReader = QStringLiteral("reader@quillmere.test");

// The sign-in screen, shown, with the keyboard in its e-mail field.
QLineEdit* signInEmailFocused(apptesting::RunningApp& a)
{
    SignInView* screen = nullptr;
    [&] { QTRY_VERIFY((screen = a.root()->findChild<SignInView*>()) && screen->isVisible()); }();
    if (!screen)
        return nullptr;
    auto* email = screen->findChild<QLineEdit*>(QStringLiteral("signin.email"));
    if (!email) {
        // The field's own line edit, when the name is on its frame.
        if (auto* frame = screen->findChild<QWidget*>(QStringLiteral("signin.email")))
            email = frame->findChild<QLineEdit*>();
    }
    if (!email)
        return nullptr;
    QWidget* window = a.app->mainWindow();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    email->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([email] { return QApplication::focusWidget() == email; }))
        return nullptr;
    return email;
}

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
        QTRY_VERIFY((editor = powers->window()->findChild<NativeKeepsakeEditor*>()) != nullptr &&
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

    // "Sign out" while the keyring takes its time to remove the key: the
    // sign-in screen follows at once and takes what the reader types; when
    // the keyring answers, no key is kept.
    void theWindowTypesWhileTheKeyringRemovesTheKey()
    {
        apptesting::RunningApp a({}, [](AppServices& services) { services.runningBuild = 1'000'000; });
        const QString account = Keychain::accessKeyAccount();
        QTest::mouseClick(testsupport::control<QPushButton>(a.root(), QStringLiteral("library.account")),
                          Qt::LeftButton);
        AccountView* sheet = nullptr;
        QTRY_VERIFY((sheet = testsupport::control<AccountView>(a.root(), QString())) != nullptr);
        QTRY_VERIFY(!sheet->backend().isLoading());
        auto* signOut = testsupport::control<EmberButton>(a.root(), QStringLiteral("account.signOut"));
        QVERIFY(signOut);
        QTRY_VERIFY(signOut->isVisible() && signOut->height() > 0);

        a.keyring.holdAnswers(true);
        QTest::mouseClick(signOut, Qt::LeftButton);
        QTRY_VERIFY(a.store().requiresSignIn());
        // The account sheet stays up, signed out, over the window: the reader
        // puts it away with Escape to sign in on the window beneath.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!SheetsApp::shownSheet(QStringLiteral("sheet.account")));
        QLineEdit* email = signInEmailFocused(a);
        QVERIFY(email);
        QCOMPARE(a.keyring.heldAnswers(), 1);
        QTest::keyClicks(email, heldWriteReader);
        QCOMPARE(email->text(), heldWriteReader);
        // All of it while the keyring had still not answered.
        QCOMPARE(a.keyring.heldAnswers(), 1);
        QCOMPARE(a.keyring.string(account), std::optional<QString>(QString::fromLatin1(storyhost::kTestAccessKey)));

        a.keyring.answerAll();
        QCOMPARE(a.keyring.heldAnswers(), 0);
        QVERIFY(!a.keyring.string(account));
        QVERIFY(!a.store().sessionNotice());
    }

    // A sign-in link followed while the keyring takes its time to save the
    // key: the "Signed in" alert answers the reader's Return at once; when
    // the keyring answers, it holds the new key.
    void theWindowTakesKeysWhileTheKeyringSavesTheKey()
    {
        apptesting::RunningApp a(apptesting::deferred);
        a.signOutKeyring();
        a.start([](AppServices& services) { services.runningBuild = 1'000'000; });
        QTRY_VERIFY(a.store().connection().isReady());
        QVERIFY(signInEmailFocused(a));
        const QString account = Keychain::accessKeyAccount();

        std::string link;
        {
            auto guard = a.host->lock();
            link = storyhost::issueSignInLink(a.host->state(), heldWriteReader.toStdString());
        }
        a.keyring.holdAnswers(true);
        a.app->deliverForwarded({QUrl(QString::fromStdString(link))});
        QMessageBox* told = nullptr;
        QTRY_VERIFY((told = a.root()->alerts().signInBox()) != nullptr && told->isVisible());
        QTRY_VERIFY(a.store().signedInAccount());
        QCOMPARE(a.keyring.heldAnswers(), 1);
        QVERIFY(!a.keyring.string(account));

        QWidget* top = told->window();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        QTest::keyClick(told, Qt::Key_Return);
        QTRY_VERIFY(!a.root()->alerts().signInBox());
        QCOMPARE(a.keyring.heldAnswers(), 1);

        a.keyring.answerAll();
        QCOMPARE(a.keyring.heldAnswers(), 0);
        QCOMPARE(a.keyring.string(account), std::optional<QString>(a.store().accessKey()));
        QVERIFY(!a.store().accessKey().isEmpty());
        QVERIFY(!a.store().sessionNotice());
    }
};

QTEST_MAIN(TestSessionSheets)
#include "tst_sessionsheets.moc"
