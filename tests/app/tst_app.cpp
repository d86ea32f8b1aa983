#include "account/accountview.h"
#include "drafting/storydraft.h"
#include "root/libraryselection.h"
#include "studio/draftstudioview.h"
#include "appearance.h"
#include "emberbutton.h"
#include "common/activationwatch.h"
#include "drafting/bundledlibrary.h"
#include "glyphbutton.h"
#include "hoststate.h"
#include "imagedecode.h"
#include "stories.h"
#include "jsonsettings.h"
#include "mainwindow.h"
#include "laterrequest.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "rootview.h"
#include "settings/appearanceview.h"
#include "scrollpane.h"
#include "settingswindow.h"
#include "sheetof.h"
#include "singleinstance.h"
#include "storystore.h"
#include "testsupport.h"
#include "windowfront.h"

#include "library/librarymodel.h"
#include "library/libraryview.h"

#include <QAction>
#include <QListView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileOpenEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using testsupport::Pending;

namespace {

// The whole application on a loopback host, a virtual clock, an in-memory
// key and a recording link opener.
struct App {
    testsupport::RunningHost host;
    VirtualClock clock;
    QTemporaryDir sandbox;
    QList<QUrl> opened;
    std::unique_ptr<QuillmereApp> app;

    explicit App(bool signedIn = true, qint64 build = 1)
    {
        AppServices services;
        services.settings = std::make_unique<QSettings>(sandbox.filePath(QStringLiteral("defaults.json")),
                                                        JsonSettings::format());
        auto secrets = std::make_unique<MemorySecretStore>();
        if (signedIn)
            secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
        services.secrets = std::move(secrets);
        services.production = HostEndpoint::make(host.baseUrl());
        services.timing.clock = &clock;
        services.openUrl = immediateOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        services.runningBuild = build;
        services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
        app = std::make_unique<QuillmereApp>(std::move(services));
    }
    StoryStore& store() { return app->store(); }
    RootView* root() { return app->mainWindow()->root(); }
};

// Whether `sheet` has the keyboard: drawn inside the main window, it holds
// the focus while that window is the active one.
bool hasKeyboard(App& a, QDialog* sheet)
{
    return sheet && sheet->isVisible() && QApplication::activeWindow() == a.app->mainWindow() &&
           apptesting::sheetOf(QApplication::focusWidget()) == sheet;
}

// The account sheet a checkout link given at launch opens as the window
// first shows, once it has the keyboard; null when it never came.
QDialog* accountSheetAtLaunch(App& a)
{
    a.app->deliver({QUrl(QStringLiteral("quillmere://checkout?result=done"))});
    a.app->show();
    QDialog* sheet = nullptr;
    const auto found = [&] {
        sheet = a.root()->findChild<QDialog*>(QStringLiteral("sheet.account"));
        return hasKeyboard(a, sheet);
    };
    return QTest::qWaitFor(found, 5000) ? sheet : nullptr;
}

} // namespace

// The application as a whole: start-up, links before and after the window,
// activation, the settings window, quitting, the update offered at launch and
// the desktop entry.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void startUpReadsTheVoicesBeforeAnyRequestThenProbes()
    {
        App a;
        std::optional<size_t> requestsWhenLoaded;
        connect(&a.app->content(), &BundledLibrary::archetypesChanged, this,
                [&] { requestsWhenLoaded = a.host->requests().size(); });
        QVERIFY(a.app->content().archetypes().isEmpty());
        QVERIFY(!a.store().watchesLink());
        a.app->show();
        QVERIFY(!a.app->content().archetypes().isEmpty());
        QCOMPARE(requestsWhenLoaded, std::optional<size_t>(0));
        QVERIFY(a.store().watchesLink());
        // Announced: the connection shows as probing at once.
        QCOMPARE(a.store().connection().state(), Store::Connection::State::probing);
        QTRY_VERIFY(a.store().connection().isReady());
        QCOMPARE(a.host->count("GET", "/v1/health"), 1);
        // With catch-up: the library is read.
        QTRY_VERIFY(a.host->count("GET", "/v1/stories") >= 1);
        QCOMPARE(a.app->mainWindow()->windowTitle(), QStringLiteral("Quillmere"));
        QCOMPARE(a.root()->minimumSize(), QSize(940, 620));
        QCOMPARE(a.app->mainWindow()->size(), QSize(1200, 820));
    }

    // On a laptop's screen at 1.25 times the window opens as large as the
    // screen's free area allows, not past its edges, and no smaller than its
    // least size; on a larger screen it opens at its own size.
    void theFirstWindowFitsItsScreen()
    {
        QScreen* laptop = nullptr;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().width() < MainWindow::openingSize.width())
                laptop = screen;
        QVERIFY2(laptop, "the tests' screens include one narrower than the window");
        App a;
        MainWindow* window = a.app->mainWindow();
        window->setScreen(laptop);
        window->move(laptop->availableGeometry().topLeft());
        a.app->show();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->screen(), laptop);
        const QSize room = laptop->availableGeometry().size();
        QVERIFY2(window->frameGeometry().width() <= room.width() && window->frameGeometry().height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height()).arg(room.width()).arg(room.height())));
        // It takes the room there is, down to the least size.
        QVERIFY(window->frameGeometry().width() > room.width() - 20);
        QVERIFY(window->width() >= a.root()->minimumWidth());
        QVERIFY(a.root()->height() >= a.root()->minimumHeight());
        QCOMPARE(a.root()->minimumSize(), QSize(940, 620));
    }

    // The image reader's allocation limit is the whole process's: set once,
    // as the program starts, before any picture is read on any thread.
    void startUpLimitsWhatReadingAPictureMayAllocate()
    {
        QImageReader::setAllocationLimit(0);
        App a;
        QCOMPARE(QImageReader::allocationLimit(), ImageDecode::allocationLimitMB);
    }

    void aCheckoutReturnGivenAtLaunchOpensTheAccount()
    {
        App a;
        a.app->deliver({QUrl(QStringLiteral("quillmere://checkout?result=done"))});
        // Held until the window is up, however late the link would be handled.
        QVERIFY(testsupport::laterRequestAnswered(a.store()));
        QVERIFY(!a.store().showsAccount());
        QVERIFY(!a.root()->findChild<QDialog*>(QStringLiteral("sheet.account")));
        a.app->show();
        QTRY_VERIFY(a.store().showsAccount());
        QVERIFY(a.store().billingReturn());
        QVERIFY(a.root()->findChild<QDialog*>(QStringLiteral("sheet.account")));
    }

    // The library's account sheet on the production host: a plan's checkout
    // goes to the browser, and a return link forwarded later confirms it.
    void theAccountSheetBuysAPlanAndConfirmsItOnReturn()
    {
        App a;
        {
            auto guard = a.host->lock();
            a.host->state().account.plan = "free";
            a.host->state().account.status = "free";
        }
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        a.store().setShowsAccount(true);
        QTRY_VERIFY(a.root()->findChild<AccountView*>());
        AccountView* sheet = a.root()->findChild<AccountView*>();
        QTRY_VERIFY(!sheet->backend().isLoading());
        QVERIFY(sheet->backend().account());
        auto* quill = sheet->findChild<EmberButton*>(QStringLiteral("account.plan.quill"));
        QVERIFY(quill);
        // Clicked once the sheet has laid it out.
        QTRY_VERIFY(quill->height() > 0);
        QTest::mouseClick(quill, Qt::LeftButton);
        QTRY_COMPARE(a.opened.size(), 1);
        QCOMPARE(a.opened.front().host(), QStringLiteral("checkout.pay.quillmere.test"));
        QTRY_COMPARE(sheet->backend().billingNote(), std::optional(AccountBackend::BillingNote::waitingForBrowser));

        {
            auto guard = a.host->lock();
            a.host->state().account.plan = "quill";
            a.host->state().account.status = "active";
        }
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://checkout?result=success"))});
        QTRY_COMPARE(sheet->backend().billingNote(), std::optional(AccountBackend::BillingNote::subscribed));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("account.managePlan")));
    }

    // "New story" opens the studio; a cancelled draft comes back; Begin makes
    // the story, selects it and its opening passage streams in.
    void aNewStoryBeginsFromTheStudio()
    {
        App a;
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        a.store().setCreatingStory(true);
        QTRY_VERIFY(a.root()->findChild<DraftStudioView*>());
        DraftStudioView* studio = a.root()->findChild<DraftStudioView*>();
        QTRY_VERIFY(!studio->isPreparing());
        studio->draft()->setPremise(QStringLiteral("A ferry that never docks."));
        studio->findChild<QAbstractButton*>(QStringLiteral("create.pronouns.she/her"))->click();
        studio->findChild<QAbstractButton*>(QStringLiteral("create.perspective.first"))->click();
        studio->findChild<QAbstractButton*>(QStringLiteral("create.cancel"))->click();
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());

        a.store().setCreatingStory(true);
        QTRY_VERIFY(a.root()->findChild<DraftStudioView*>());
        studio = a.root()->findChild<DraftStudioView*>();
        QTRY_VERIFY(!studio->isPreparing());
        QCOMPARE(studio->draft()->premise(), QStringLiteral("A ferry that never docks."));
        // Closing its sheet dismisses it as well, writing nothing.
        apptesting::sheetOf(studio)->close();
        QVERIFY(!a.store().isCreatingStory());
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());
        a.store().setCreatingStory(true);
        QTRY_VERIFY(a.root()->findChild<DraftStudioView*>());
        studio = a.root()->findChild<DraftStudioView*>();
        QTRY_VERIFY(!studio->isPreparing());
        QCOMPARE(studio->draft()->protagonist()->pronouns(), QStringLiteral("she/her"));
        auto* begin = studio->findChild<QAbstractButton*>(QStringLiteral("create.begin"));
        QVERIFY(begin->isEnabled());
        begin->click();
        QTRY_VERIFY(!a.store().isCreatingStory());
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());
        QCOMPARE(a.root()->selection().id(), std::optional<QString>(QStringLiteral("story_new_1")));
        QTRY_VERIFY(a.store().story() && !a.store().story()->turns.isEmpty());
        QCOMPARE(a.store().story()->id, QStringLiteral("story_new_1"));
    }

    // A return link while the sheet is closed opens it, without a note.
    void aReturnLinkOpensTheAccountWithoutANote()
    {
        App a;
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://checkout?result=success"))});
        QTRY_VERIFY(a.root()->findChild<AccountView*>());
        AccountView* sheet = a.root()->findChild<AccountView*>();
        QTRY_VERIFY(!sheet->backend().isLoading());
        QCOMPARE(sheet->backend().billingNote(), std::optional<AccountBackend::BillingNote>());
        QCOMPARE(a.host->count("GET", "/v1/account"), 1);
    }

    void linksAfterTheWindowGoStraightToTheStore()
    {
        App a(false);
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        std::string token = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
        {
            auto guard = a.host->lock();
            a.host->state().linkTokens[token] = "reader@quillmere.test";
        }
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token))});
        QVERIFY(a.app->inbox().pending().isEmpty());
        QTRY_COMPARE(a.host->count("POST", "/v1/auth/redeem"), 1);
        QTRY_VERIFY(!a.store().requiresSignIn());

        // The platform's file-open event is one more way in.
        QFileOpenEvent open(QUrl(QStringLiteral("quillmere://checkout?result=done")));
        QCoreApplication::sendEvent(qApp, &open);
        QTRY_VERIFY(a.store().showsAccount());
    }

    // Sign-out forced by the host (its account read refuses the key): the
    // splash and then the welcome carry the app's title, not the old story's,
    // and the row that was open opens again when clicked.
    void aRefusedKeyEndsTheSessionAndTheOldRowOpensAgain()
    {
        App a;
        {
            auto guard = a.host->lock();
            storyhost::seedStory(a.host->state(), "s1", 2, "The Lantern Road");
            storyhost::seedStory(a.host->state(), "s2", 1, "Harbour Lights");
        }
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        QTRY_COMPARE(a.store().library().size(), 2);
        const auto clickRow = [&a](const QString& id) {
            auto* sidebar = a.root()->findChild<LibraryView*>();
            QVERIFY(sidebar);
            QListView* list = sidebar->list();
            const int row = sidebar->model()->rowOf(id);
            QVERIFY(row >= 0);
            QTRY_VERIFY(list->visualRect(sidebar->model()->index(row)).height() > 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(sidebar->model()->index(row)).center());
        };
        clickRow(QStringLiteral("s1"));
        QTRY_VERIFY(a.store().story() && a.store().story()->id == QStringLiteral("s1"));
        QTRY_COMPARE(a.app->mainWindow()->windowTitle(), QStringLiteral("The Lantern Road"));

        // The host forgets the key: its account read answers 401 at the next probe.
        a.host->script("GET", "/v1/auth/me", storyhost::Response::error(401, "unauthorized", "Sign in again."));
        a.app->activation().observe(Qt::ApplicationInactive);
        a.app->activation().observe(Qt::ApplicationActive);
        QTRY_VERIFY(a.store().requiresSignIn());
        QCOMPARE(a.root()->content()->objectName(), QStringLiteral("signin.splash"));
        QCOMPARE(a.app->mainWindow()->windowTitle(), QStringLiteral("Quillmere"));
        QVERIFY(!a.store().story());

        // Signed in again: the welcome, under the app's title.
        Pending<void> use(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QVERIFY(use.waitUntilDone());
        QTRY_COMPARE(a.store().library().size(), 2);
        QCOMPARE(a.root()->detailKind(), std::optional(RootView::Detail::welcome));
        QCOMPARE(a.app->mainWindow()->windowTitle(), QStringLiteral("Quillmere"));
        // The row that was open before opens with one click.
        clickRow(QStringLiteral("s1"));
        QTRY_VERIFY(a.store().story() && a.store().story()->id == QStringLiteral("s1"));
        QTRY_COMPARE(a.app->mainWindow()->windowTitle(), QStringLiteral("The Lantern Road"));
        // Chosen again while open, it is not read again.
        const int reads = a.host->count("GET", "/v1/stories/:id/turns");
        clickRow(QStringLiteral("s1"));
        QVERIFY(testsupport::laterRequestAnswered(a.store()));
        QCOMPARE(a.host->count("GET", "/v1/stories/:id/turns"), reads);
    }

    // A link from another launch while the account sheet is open: the shell
    // raises the window and then the sheet, and the keyboard goes to the
    // sheet; a question the link itself asks ends up on top of both.
    void aForwardedLinkFacesTheTopmostSheetOrQuestion()
    {
        App a;
        a.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.app->mainWindow()));
        QTRY_VERIFY(a.store().connection().isReady());
        a.store().setShowsAccount(true);
        QTRY_VERIFY(a.root()->findChild<QDialog*>(QStringLiteral("sheet.account")));
        QDialog* sheet = a.root()->findChild<QDialog*>(QStringLiteral("sheet.account"));
        QTRY_VERIFY(sheet->isVisible());
        a.app->mainWindow()->activateWindow();

        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://checkout?result=cancel"))});
        // The sheet is part of its window, raised with it.
        QCOMPARE(a.app->front().stack(a.app->mainWindow()), (QList<QWidget*>{a.app->mainWindow()}));
        QTRY_VERIFY(hasKeyboard(a, sheet));

        // A sign-in link while signed in asks first; the question is the top.
        const std::string token = "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG";
        {
            auto guard = a.host->lock();
            a.host->state().linkTokens[token] = "other@quillmere.test";
        }
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token))});
        QTRY_VERIFY(a.root()->alerts().switchBox());
        QMessageBox* question = a.root()->alerts().switchBox();
        QTRY_VERIFY(question->isVisible());
        a.app->deliverForwarded({});
        QCOMPARE(a.app->front().stack(a.app->mainWindow()),
                 (QList<QWidget*>{a.app->mainWindow(), question}));
        QVERIFY(sheet->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(question));
    }

    // A link given at launch opens the account sheet as the window first
    // shows; the sheet ends up above the window and has the keyboard.
    void aSheetOpenedAtLaunchEndsAboveTheWindow()
    {
        App a;
        QDialog* sheet = accountSheetAtLaunch(a);
        QVERIFY(sheet);
        // Inside the window, over its page, with the keyboard.
        QCOMPARE(sheet->window(), static_cast<QWidget*>(a.app->mainWindow()));
        QCOMPARE(a.app->front().stack(a.app->mainWindow()).last(), static_cast<QWidget*>(a.app->mainWindow()));
        QVERIFY(hasKeyboard(a, sheet));
    }

    // The window manager gives the keyboard to the main window while a sheet
    // blocks it (its fall-back once an alert over both goes): the keyboard
    // goes on to the sheet, where keys reach it, and stays there.
    void aBlockedWindowGivenTheKeyboardPassesItToItsSheet()
    {
        App a;
        QDialog* sheet = accountSheetAtLaunch(a);
        QVERIFY(sheet);

        a.app->mainWindow()->activateWindow();
        QTRY_VERIFY(hasKeyboard(a, sheet));
        QVERIFY(testsupport::laterRequestAnswered(a.store()));
        QVERIFY(hasKeyboard(a, sheet));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(!a.store().showsAccount());
    }

    void becomingActiveAgainReconnects()
    {
        App a;
        a.app->show();
        QTRY_VERIFY(a.store().connection().isReady());
        QTRY_VERIFY(a.host->count("GET", "/v1/stories") >= 1);
        const int before = a.host->count("GET", "/v1/health");
        a.app->activation().observe(Qt::ApplicationInactive);
        a.app->activation().observe(Qt::ApplicationActive);
        QTRY_COMPARE(a.host->count("GET", "/v1/health"), before + 1);
        a.app->activation().observe(Qt::ApplicationActive);
        QVERIFY(testsupport::laterRequestAnswered(a.store()));
        QCOMPARE(a.host->count("GET", "/v1/health"), before + 1);
    }

    void settingsAndQuit()
    {
        App a;
        a.app->show();
        QSignalSpy quit(a.app.get(), &QuillmereApp::quitRequested);
        a.app->mainWindow()->settingsAction()->trigger();
        SettingsWindow* settings = a.app->settingsWindow();
        QVERIFY(settings);
        QVERIFY(settings->isVisible());
        QVERIFY(settings->view());
        QCOMPARE(settings->minimumSize(), QSize(460, 380));
        QCOMPARE(settings->width(), 540);
        // It opens centred on the window it came from, inside the screen.
        const QRect window = a.app->mainWindow()->frameGeometry();
        QVERIFY2(qAbs(settings->frameGeometry().center().x() - window.center().x()) <= 1,
                 qPrintable(QStringLiteral("%1 over %2").arg(settings->frameGeometry().center().x()).arg(window.center().x())));
        QVERIFY(settings->screen()->availableGeometry().contains(settings->frameGeometry()));
        // Closing the main window ends the application, settings window or not.
        a.app->mainWindow()->close();
        QCOMPARE(quit.count(), 1);
        QVERIFY(!settings->isVisible());
    }

    // Quitting stops taking launches as the window closes: the process may
    // still be finishing (a keyring write on its way), and a launch from then
    // on opens a window of its own rather than handing its links to none.
    void aLaunchAfterQuitOpensItsOwnWindow()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        App a;
        SingleInstance instance(a.clock);
        QCOMPARE(instance.claim(path, {}), SingleInstance::Claim::listening);
        a.app->takeLaunchesFrom(instance);
        QSignalSpy received(&instance, &SingleInstance::received);
        a.app->show();
        // While the window is up, a second launch hands over and ends.
        SingleInstance second(a.clock);
        QCOMPARE(second.claim(path, {}), SingleInstance::Claim::forwarded);
        QTRY_COMPARE(received.count(), 1);
        // The reader quits: the window closes, and the socket with it.
        QSignalSpy quit(a.app.get(), &QuillmereApp::quitRequested);
        a.app->mainWindow()->quitAction()->trigger();
        QCOMPARE(quit.count(), 1);
        QVERIFY(!a.app->mainWindow()->isVisible());
        QVERIFY(instance.serverPath().isEmpty());
        QVERIFY(!QFile::exists(path));
        // The next launch, its link with it, starts on its own.
        const QList<QUrl> link{QUrl(QStringLiteral("quillmere://checkout?result=done"))};
        SingleInstance third(a.clock);
        QCOMPARE(third.claim(path, link), SingleInstance::Claim::listening);
        QCoreApplication::processEvents();
        QCOMPARE(received.count(), 1);
    }

    // The settings window opens tall enough to show all of its settings, with
    // nothing to scroll, and closes from the keyboard as small windows do.
    void theSettingsWindowShowsItAllAndClosesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void theSettingsWindowShowsItAllAndClosesFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        App a;
        a.app->show();
        a.app->mainWindow()->settingsAction()->trigger();
        SettingsWindow* settings = a.app->settingsWindow();
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QScrollArea* pane = settings->view()->pane();
        QTRY_VERIFY(pane->widget()->height() > 0);
        QCOMPARE(pane->verticalScrollBar()->maximum(), 0);
        auto* picker = settings->findChild<QWidget*>(QStringLiteral("appearance.picker"));
        QVERIFY(picker);
        QVERIFY(pane->viewport()->rect().contains(
            QRect(picker->mapTo(pane->viewport(), QPoint(0, 0)), picker->size())));
        // Where the reader's key goes: the control in focus, else the window.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused->window() != settings)
            focused = settings;
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!settings->isVisible());
        QVERIFY(a.app->mainWindow()->isVisible());
    }

    void aNewerBuildIsOfferedAtLaunch()
    {
        App a(false, 60);
        {
            auto guard = a.host->lock();
            a.host->state().downloads["macos"]["build"] = 61;
            a.host->state().downloads["macos"]["version"] = "2.4";
            a.host->state().downloads["macos"]["url"] = "https://downloads.quillmere.test/q-2.4.tar.gz";
        }
        a.app->show();
        QTRY_VERIFY(a.root()->alerts().updateBox());
        QCOMPARE(a.root()->alerts().updateBox()->informativeText(), QStringLiteral("Quillmere 2.4, build 61, is available."));
        const auto manifestReads = a.host->requests("GET", "/downloads.json");
        QCOMPARE(manifestReads.size(), size_t(1));
        QVERIFY(!manifestReads.front().hasHeader("Authorization"));
        for (QAbstractButton* b : a.root()->alerts().updateBox()->buttons())
            if (b->text() == QStringLiteral("Download update"))
                QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(a.opened, QList<QUrl>{QUrl(QStringLiteral("https://downloads.quillmere.test/q-2.4.tar.gz"))});
        // Shown again, the window checks no more.
        a.app->mainWindow()->hide();
        a.app->show();
        QVERIFY(testsupport::laterRequestAnswered(a.store()));
        QCOMPARE(a.host->count("GET", "/downloads.json"), 1);
    }

    // At the window's least size the reading screen still fits: every toolbar
    // item at its full width and wholly shown, "Transfer" among them, and the
    // composer's field and send button, with the memory pane open or closed.
    void theReadingScreenFitsTheLeastWindow()
    {
        App a;
        {
            auto guard = a.host->lock();
            storyhost::Json& story = storyhost::seedStory(a.host->state(), "s1", 3);
            story["settings"]["visualsEnabled"] = true;
        }
        a.app->show();
        QMainWindow* window = a.app->mainWindow();
        window->resize(0, 0);
        QTRY_COMPARE(a.root()->size(), QSize(940, 620));
        QTRY_VERIFY(a.store().connection().isReady());
        testsupport::Pending<void> opening(a.store().open(QStringLiteral("s1")));
        QVERIFY(opening.waitUntilDone());
        ReaderView* reader = nullptr;
        QTRY_VERIFY((reader = window->findChild<ReaderView*>()) != nullptr && reader->isVisible() &&
                        reader->isFinished());
        // What a part shows is its own region and its children's: an entry
        // whose opaque viewport covers it shows nothing of its own.
        const auto shownRegion = [](QWidget* w) {
            QRegion shown = w->visibleRegion();
            for (QWidget* child : w->findChildren<QWidget*>())
                if (child->isVisible())
                    shown += child->visibleRegion().translated(child->mapTo(w, QPoint(0, 0)));
            return shown;
        };
        const auto wholeInWindow = [&](QWidget* w) {
            return w && w->isVisible() && shownRegion(w).boundingRect() == w->rect()
                   && window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
        };
        for (bool memoryOpen : {false, true}) {
            if (memoryOpen)
                reader->toolbarButton(QStringLiteral("reader.inspector"))->click();
            testsupport::settle(20);
            QVERIFY(reader->toolbarIdentifiers().contains(QStringLiteral("reader.transfer")));
            for (const QString& id : reader->toolbarIdentifiers()) {
                GlyphButton* button = reader->toolbarButton(id);
                QVERIFY2(wholeInWindow(button), qPrintable(id));
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(id));
            }
            for (const char* name : {"composer.field", "composer.commit"}) {
                QWidget* part = nullptr;
                QTRY_VERIFY((part = reader->findChild<QWidget*>(QString::fromLatin1(name))) && part->isVisible());
                QVERIFY2(wholeInWindow(part), name);
            }
        }
    }

    void theDesktopEntryIsValid()
    {
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {QStringLiteral(QUILLMERE_DESKTOP_FILE)});
        QVERIFY(validate.waitForFinished(30'000));
        QCOMPARE(validate.exitCode(), 0);
        QCOMPARE(validate.readAll(), QByteArray());
        QFile entry(QStringLiteral(QUILLMERE_DESKTOP_FILE));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/quillmere;\n"));
        // Unquoted, as xdg-open's generic fallback needs (tst_desktopentry).
        QVERIFY(text.contains("/bin/quillmere %u\n"));
        QVERIFY(!text.contains("Exec=\""));
        QVERIFY(text.contains("\nIcon=quillmere\n"));
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
