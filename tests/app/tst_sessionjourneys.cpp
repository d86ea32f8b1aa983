// Who is signed in, over the whole application: saved ideas stay with their
// account, the studio's typed idea and the player memory's unsaved texts
// outlive a forced sign-out for the same reader, a key the account sheet's
// own reads find refused signs the reader out, the account sheet starts clean
// for a new identity, a signed-out
// reader cannot start a story without a key, the reader is told why they are
// signed out or how their sign-in is kept, and links the app will not open
// or checkouts that are no checkouts are said as such.

#include "account/accountview.h"
#include "account/playermemoryview.h"
#include "apptesting.h"
#include "sheetof.h"
#include "heardwords.h"
#include "drafting/draftstore.h"
#include "drafting/sparklibrary.h"
#include "emberbutton.h"
#include "demo.h"
#include "faults.h"
#include "hoststate.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "mainwindow.h"
#include "notice.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "reading/composerview.h"
#include "rootalerts.h"
#include "rootview.h"
#include "signin/signinview.h"
#include "stories.h"
#include "storycommands.h"
#include "storyhost.h"
#include "storystore.h"
#include "studio/draftstudioview.h"
#include "studio/premiseblock.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using storyhost::Response;
using testsupport::finish;

namespace {

const QString kReader = QStringLiteral("reader@quillmere.test");

QPushButton* boxButton(QMessageBox* box, const QString& text)
{
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// The application over a loopback host holding one story; started by the
// test, signed in or not, with the keyring it is given.
struct SessionApp : apptesting::RunningApp {
    QList<QUrl> opened;
    bool browserTakesLinks = true;

    SessionApp() : RunningApp(apptesting::deferred)
    {
        auto guard = host->lock();
        storyhost::seedStory(host->state(), "s1", 2, "The Lantern Road");
    }
    // The app goes before the list its opener writes to.
    ~SessionApp() { quit(); }
    QString defaultsPath() const { return sandbox.filePath(QStringLiteral("defaults.json")); }

    void start(bool signedIn = true, const std::function<void(MemorySecretStore&)>& setUpKeyring = {})
    {
        if (!signedIn)
            signOutKeyring();
        if (setUpKeyring)
            setUpKeyring(keyring);
        RunningApp::start([this](AppServices& services) {
            // The host's own build, unless a test offers a newer one: no update alert over the window.
            services.runningBuild = 1;
            services.openUrl = immediateOpener([this](const QUrl& url) {
                opened << url;
                return browserTakesLinks;
            });
        });
    }
    template <class T>
    T* find(const QString& name = {})
    {
        T* found = nullptr;
        [&] { QTRY_VERIFY((found = testsupport::control<T>(root(), name)) != nullptr); }();
        return found;
    }
    void readyAs(const QString& email)
    {
        QTRY_VERIFY(store().connection().isReady());
        QTRY_VERIFY(store().signedInAccount() && store().signedInAccount()->email == email);
    }
    // Signed in as the test reader, whose account is on the free plan.
    void startOnAFreePlan()
    {
        {
            auto guard = host->lock();
            host->state().account.plan = "free";
            host->state().account.status = "free";
        }
        start();
        readyAs(kReader);
    }
    // The account sheet, opened with the library's own boxButton and loaded.
    AccountView* openAccountSheet()
    {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("library.account")), Qt::LeftButton);
        AccountView* sheet = find<AccountView>();
        if (!sheet || !QTest::qWaitFor([&] { return !sheet->backend().isLoading(); }))
            return nullptr;
        return sheet;
    }
    // The studio, opened with the library's own boxButton.
    DraftStudioView* openStudio()
    {
        auto* begin = find<EmberButton>(QStringLiteral("library.newStoryBar"));
        [&] { QTRY_VERIFY(begin->isEnabled() && begin->isVisible()); }();
        QTest::mouseClick(begin, Qt::LeftButton);
        DraftStudioView* studio = find<DraftStudioView>();
        [&] { QTRY_VERIFY(!studio->isPreparing()); }();
        return studio;
    }
    // A sign-in link for another account, followed with "Use link".
    void switchTo(const std::string& email)
    {
        std::string link;
        {
            auto guard = host->lock();
            link = storyhost::issueSignInLink(host->state(), email);
        }
        app->deliverForwarded({QUrl(QString::fromStdString(link))});
        QMessageBox* ask = nullptr;
        [&] { QTRY_VERIFY((ask = root()->alerts().switchBox()) != nullptr); }();
        QTest::mouseClick(boxButton(ask, QStringLiteral("Use link")), Qt::LeftButton);
        [&] { QTRY_COMPARE(store().signInState().state(), Store::SignInState::State::signedIn); }();
        readyAs(QString::fromStdString(email));
        continueAfterSignIn();
    }
    // "Continue" on the "Signed in" alert.
    void continueAfterSignIn()
    {
        QMessageBox* told = nullptr;
        [&] { QTRY_VERIFY((told = root()->alerts().signInBox()) != nullptr); }();
        QTest::mouseClick(boxButton(told, QStringLiteral("Continue")), Qt::LeftButton);
        [&] { QTRY_VERIFY(!root()->alerts().signInBox()); }();
    }
    // The player-memory editor, opened from the account sheet and loaded.
    PlayerMemoryView* openPlayerMemory(AccountView* sheet)
    {
        QTest::mouseClick(find<EmberButton>(QStringLiteral("account.playerMemory")), Qt::LeftButton);
        PlayerMemoryView* editor = nullptr;
        [&] {
            QTRY_VERIFY(sheet->playerMemorySheet() &&
                        (editor = sheet->playerMemorySheet()->findChild<PlayerMemoryView*>()) != nullptr);
            QTRY_VERIFY(editor->isVisible() && editor->isLoaded() && !editor->isBusy());
        }();
        return editor;
    }
    // Signed out: the account sheet closes, and `email` signs in with an e-mailed link.
    void signInByLink(const QString& email)
    {
        store().setShowsAccount(false);
        [&] { QTRY_VERIFY(!root()->findChild<AccountView*>()); }();
        std::string link;
        {
            auto guard = host->lock();
            link = storyhost::issueSignInLink(host->state(), email.toStdString());
        }
        app->deliverForwarded({QUrl(QString::fromStdString(link))});
        [&] { QTRY_COMPARE(store().signInState().state(), Store::SignInState::State::signedIn); }();
        readyAs(email);
        continueAfterSignIn();
    }
    SignInView* signInScreen() { return find<SignInView>(); }
    Notice* sessionNotice()
    {
        return signInScreen()->findChild<Notice*>(QStringLiteral("signin.sessionNotice"));
    }
};

} // namespace

class TestSessionJourneys : public QObject {
    Q_OBJECT

private slots:
    // Ideas saved before ideas were kept per account go to the first reader
    // who signs in; what each account saves stays its own.
    void savedIdeasStayWithTheirAccount()
    {
        SessionApp a;
        const QString earlier = QStringLiteral("A moth that carries letters between two towers.");
        {
            QSettings defaults(a.defaultsPath(), JsonSettings::format());
            SparkLibrary before(defaults);
            QVERIFY(before.save(earlier));
        }
        a.start();
        a.readyAs(kReader);
        SparkLibrary& sparks = a.app->sparks();
        QTRY_VERIFY(sparks.contains(earlier));

        // The reader saves another idea in the studio, with the boxButton.
        DraftStudioView* studio = a.openStudio();
        const QString mine = QStringLiteral("A ferry pilot who keeps two logbooks.");
        QTest::keyClicks(studio->premiseBlock()->focusTarget(), mine);
        QAbstractButton* save = nullptr;
        for (auto* b : studio->premiseBlock()->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Save this idea"))
                save = b;
        QVERIFY(save);
        QTRY_VERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(sparks.contains(mine));
        a.store().setCreatingStory(false);
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());

        // Another account: neither idea is there, in the library or the studio.
        a.switchTo("second@quillmere.test");
        QVERIFY(!sparks.contains(earlier));
        QVERIFY(!sparks.contains(mine));
        QVERIFY(sparks.personal().isEmpty());
        studio = a.openStudio();
        for (const Spark& shown : sparks.visible())
            QVERIFY(!shown.isPersonal);
        a.store().setCreatingStory(false);
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());

        // The device-wide list is gone: no later reader inherits it.
        {
            QSettings defaults(a.defaultsPath(), JsonSettings::format());
            QVERIFY(!defaults.contains(QStringLiteral("sparks.personal")));
        }

        // The first account again: both ideas are back.
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        a.readyAs(kReader);
        QTRY_VERIFY(sparks.contains(earlier));
        QVERIFY(sparks.contains(mine));
    }

    // The host refuses the key while the studio is open with a typed idea:
    // the idea is saved before the studio closes and waits for the same reader.
    void aTypedIdeaOutlivesAForcedSignOut()
    {
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        DraftStudioView* studio = a.openStudio();
        const QString idea = QStringLiteral("A cartographer maps a town that moves at night.");
        QTest::keyClicks(studio->premiseBlock()->focusTarget(), idea);
        const QString identity = a.store().draftIdentity();

        a.host->script("GET", "/v1/auth/me", Response::error(401, "unauthorized", "Sign in again."), 5);
        // The connection watch's next beat asks who the key belongs to,
        // however late its wait began.
        QTRY_VERIFY((a.clock.advance(1'000), a.store().requiresSignIn()));
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());
        const auto copy =
            a.store().draftStore().read<StoryDraftRecovery>(identity, QString(), DraftEditor::creation);
        QVERIFY(copy);
        QCOMPARE(copy->premise, idea);
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories"), 0);

        // The same reader signs in again and finds the idea in the studio.
        a.host->clearScripts();
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        a.readyAs(kReader);
        QCOMPARE(a.store().draftIdentity(), identity);
        studio = a.openStudio();
        QCOMPARE(studio->draft()->premise(), idea);
    }

    void aMoveAndAnIdeaWaitForTheSameReaderAcrossASignIn_data()
    {
        QTest::addColumn<bool>("byLink");
        QTest::addColumn<QString>("email");
        QTest::newRow("the same reader, by link") << true << kReader;
        QTest::newRow("the same reader, by code") << false << kReader;
        QTest::newRow("another account, by link") << true << QStringLiteral("second@quillmere.test");
        QTest::newRow("another account, by code") << false << QStringLiteral("second@quillmere.test");
    }
    // The host refuses the key while a move is typed in a story and an idea
    // in the studio. Signed in again, with the new key an e-mailed link or
    // code brings: the same reader finds both where they were typed; another
    // account finds neither. Nothing was sent meanwhile.
    void aMoveAndAnIdeaWaitForTheSameReaderAcrossASignIn()
    {
        QFETCH(bool, byLink);
        QFETCH(QString, email);
        const bool sameReader = email == kReader;
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        const QString move = QStringLiteral("Climb to the lamp room");
        QTextEdit* field = a.openStory()->composer()->field();
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, move);
        const QString idea = QStringLiteral("A cartographer maps a town that moves at night.");
        QTest::keyClicks(a.openStudio()->premiseBlock()->focusTarget(), idea);

        a.host->script("GET", "/v1/auth/me", Response::error(401, "unauthorized", "Sign in again."), 5);
        QTRY_VERIFY((a.clock.advance(1'000), a.store().requiresSignIn()));
        QTRY_VERIFY(!a.root()->findChild<DraftStudioView*>());
        a.host->clearScripts();

        if (byLink) {
            std::string link;
            {
                auto guard = a.host->lock();
                link = storyhost::issueSignInLink(a.host->state(), email.toStdString());
            }
            a.app->deliverForwarded({QUrl(QString::fromStdString(link))});
        } else {
            auto* address = a.find<QLineEdit>(QStringLiteral("signin.email"));
            address->setFocus();
            QTest::keyClicks(address, email);
            QTest::mouseClick(a.find<EmberButton>(QStringLiteral("signin.send")), Qt::LeftButton);
            auto* code = a.find<QLineEdit>(QStringLiteral("signin.code"));
            QTRY_VERIFY(code->isVisible());
            std::string mailed;
            {
                auto guard = a.host->lock();
                mailed = a.host->state().pendingCodes.at(email.toStdString()).code;
            }
            code->setFocus();
            QTest::keyClicks(code, QString::fromStdString(mailed));
        }
        QTRY_COMPARE(a.store().signInState().state(), Store::SignInState::State::signedIn);
        a.readyAs(email);
        a.continueAfterSignIn();

        QTextEdit* again = a.openStory()->composer()->field();
        QTRY_COMPARE(again->toPlainText(), sameReader ? move : QString());
        QCOMPARE(a.openStudio()->draft()->premise(), sameReader ? idea : QString());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/stories/:id/turns"), 0);
        QCOMPARE(a.host->count("POST", "/v1/stories"), 0);
    }

    void aPlayerMemorySaveMetByARefusedKeyWaitsForTheSameReader_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("the same reader") << kReader;
        QTest::newRow("another account") << QStringLiteral("second@quillmere.test");
    }
    // The host refuses the key as the player memory is saved: the reader is
    // signed out as any refused key signs them out, and the unsaved texts
    // wait for the same reader, who finds them in the editor after signing
    // in again; another account finds its own memory. Nothing was sent again.
    void aPlayerMemorySaveMetByARefusedKeyWaitsForTheSameReader()
    {
        QFETCH(QString, email);
        const bool sameReader = email == kReader;
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        PlayerMemoryView* editor = a.openPlayerMemory(sheet);
        QVERIFY(editor);
        auto* field = editor->findChild<QPlainTextEdit*>(QStringLiteral("playerMemory.preferences"));
        QVERIFY(field);
        const QString typed = QStringLiteral("Slow letters, lamplight, no cliffhangers.");
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        QTest::keyClicks(field, typed);
        QVERIFY(editor->isDirty());

        a.host->script("PUT", "/v1/player-memory", Response::error(401, "unauthorized", "Sign in again."), 3);
        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("playerMemory.save")), Qt::LeftButton);
        QTRY_VERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(!sheet->playerMemorySheet() || !sheet->playerMemorySheet()->isVisible());
        a.host->clearScripts();

        a.signInByLink(email);
        sheet = a.openAccountSheet();
        QVERIFY(sheet);
        editor = a.openPlayerMemory(sheet);
        QVERIFY(editor);
        field = editor->findChild<QPlainTextEdit*>(QStringLiteral("playerMemory.preferences"));
        QCOMPARE(field->toPlainText(), sameReader ? typed : QString());
        QCOMPARE(editor->isDirty(), sameReader);
        QVERIFY(a.laterRequestAnswered());
        // The refused save only.
        QCOMPARE(a.host->count("PUT", "/v1/player-memory"), 1);
    }

    void aRefusedKeyOnTheAccountSheetSignsOut_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("route");
        QTest::newRow("account read") << QStringLiteral("GET") << QStringLiteral("/v1/account");
        QTest::newRow("checkout") << QStringLiteral("POST") << QStringLiteral("/v1/billing/checkout");
    }
    // The host refuses the key as the account sheet reads the account or
    // asks for a checkout: the reader is signed out, as by any refused key,
    // and no browser page opens.
    void aRefusedKeyOnTheAccountSheetSignsOut()
    {
        QFETCH(QString, method);
        QFETCH(QString, route);
        SessionApp a;
        a.startOnAFreePlan();
        const bool read = method == QStringLiteral("GET");
        if (read)
            a.host->script(method.toStdString(), route.toStdString(),
                           Response::error(401, "unauthorized", "Sign in again."), 5);
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        if (!read) {
            QVERIFY(!a.store().requiresSignIn());
            a.host->script(method.toStdString(), route.toStdString(),
                           Response::error(401, "unauthorized", "Sign in again."), 5);
            auto* plan = a.find<EmberButton>(QStringLiteral("account.plan.quill"));
            QTRY_VERIFY(plan->isVisible() && plan->height() > 0);
            sheet->findChild<QScrollArea*>()->ensureWidgetVisible(plan);
            QTest::mouseClick(plan, Qt::LeftButton);
        }
        QTRY_VERIFY2(a.store().requiresSignIn(),
                     qPrintable(QString::number(a.host->count(method.toStdString(), route.toStdString()))));
        QTRY_COMPARE(a.host->count(method.toStdString(), route.toStdString()), 1);
        QVERIFY(a.store().sessionNotice());
        QVERIFY(a.opened.isEmpty());
    }

    // Notes and links of one account are not shown to the next.
    void theAccountSheetStartsCleanForANewIdentity()
    {
        SessionApp a;
        a.startOnAFreePlan();
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        // A checkout the browser does not take, then a cancelled return.
        a.browserTakesLinks = false;
        auto* plan = a.find<EmberButton>(QStringLiteral("account.plan.quill"));
        QTRY_VERIFY(plan->isVisible() && plan->height() > 0);
        QTest::mouseClick(plan, Qt::LeftButton);
        QTRY_VERIFY(sheet->backend().unopenedLink());
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://checkout?result=cancel"))});
        QTRY_COMPARE(sheet->backend().billingNote(), std::optional(AccountBackend::BillingNote::cancelled));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("account.linkNotOpened")));

        // The switch question names who is signed in now.
        std::string link;
        {
            auto guard = a.host->lock();
            link = storyhost::issueSignInLink(a.host->state(), "second@quillmere.test");
        }
        a.app->deliverForwarded({QUrl(QString::fromStdString(link))});
        QMessageBox* ask = nullptr;
        QTRY_VERIFY((ask = a.root()->alerts().switchBox()) != nullptr);
        QVERIFY(ask->informativeText().contains(kReader));
        QTest::mouseClick(boxButton(ask, QStringLiteral("Use link")), Qt::LeftButton);
        a.readyAs(QStringLiteral("second@quillmere.test"));
        // "Signed in" names the account now in use.
        QTRY_VERIFY(a.root()->alerts().signInBox());
        QVERIFY(a.root()->alerts().signInBox()->informativeText().contains(QStringLiteral("second@quillmere.test")));
        a.continueAfterSignIn();

        QTRY_VERIFY(!sheet->backend().isLoading());
        QVERIFY(!sheet->backend().billingNote());
        QVERIFY(!sheet->backend().unopenedLink());
        QTRY_VERIFY(!sheet->findChild<QWidget*>(QStringLiteral("account.linkNotOpened")));
        for (QLabel* label : sheet->findChildren<QLabel*>())
            QVERIFY2(label->text() != QStringLiteral("No payment was taken.") || !label->isVisible(),
                     "the previous account's note is still shown");
    }

    // "Sign out" on a slow host: busy at once, one request for three
    // presses, and when the host answers the reader is signed out, not told
    // that their sign-in ended (the host letting the key go first, and a read
    // refused meanwhile, end nothing on their own).
    void signingOutOnASlowHostSendsOnceAndSaysNothingOfAnEnding_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("cut off") << false;
    }
    void signingOutOnASlowHostSendsOnceAndSaysNothingOfAnEnding()
    {
        QFETCH(bool, answered);
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        auto* signOut = a.find<EmberButton>(QStringLiteral("account.signOut"));
        QTRY_VERIFY(signOut->isVisible() && signOut->height() > 0);
        auto held = a.host->hold("POST", "/v1/auth/signout");
        QTest::mouseClick(signOut, Qt::LeftButton);
        QTRY_COMPARE(held->arrived(), 1);
        signOut = a.find<EmberButton>(QStringLiteral("account.signOut"));
        QVERIFY(signOut->isBusy());
        QCOMPARE(signOut->text(), QStringLiteral("Signing out…"));
        QTest::mouseClick(signOut, Qt::LeftButton);
        QTest::mouseClick(a.find<EmberButton>(QStringLiteral("account.signOut")), Qt::LeftButton);
        // The host has already let the key go: the connection watch's read is refused.
        a.host->script("GET", "/v1/auth/me", Response::error(401, "unauthorized", "Sign in again."), 5);
        QTRY_VERIFY((a.clock.advance(1'000), a.host->count("GET", "/v1/auth/me") >= 2));
        QVERIFY(!a.store().requiresSignIn());
        if (!answered)
            a.host->script("POST", "/v1/auth/signout", storyhost::faults::dropConnection());
        held->release();
        QTRY_VERIFY(a.store().requiresSignIn());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/auth/signout"), 1);
        QVERIFY(!a.store().sessionNotice());
        QVERIFY(!a.sessionNotice() || !a.sessionNotice()->isVisible());
    }

    // A checkout waits for the host's confirmation with the account sheet
    // open when another account's link is followed: the repeated reads end
    // with the first account's session, and the new account's sheet says
    // nothing of the first one's payment.
    void aCheckoutConfirmationEndsWithItsAccount()
    {
        SessionApp a;
        a.startOnAFreePlan();
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        const int before = a.host->count("GET", "/v1/account");
        a.app->deliverForwarded({QUrl(QStringLiteral("quillmere://checkout?result=success"))});
        QTRY_COMPARE(sheet->backend().billingNote(), std::optional(AccountBackend::BillingNote::confirming));
        QTRY_VERIFY(a.host->count("GET", "/v1/account") > before);

        a.switchTo("second@quillmere.test");
        QTRY_VERIFY(!sheet->backend().isLoading());
        // The second account's plan is active: a read of the first's loop would call it a confirmed payment.
        {
            auto guard = a.host->lock();
            a.host->state().account.plan = "quill";
            a.host->state().account.status = "active";
        }
        QVERIFY(a.laterRequestAnswered());
        const int settled = a.host->count("GET", "/v1/account");
        for (int beat = 0; beat < 8; ++beat) {
            a.clock.advance(2'000);
            QVERIFY(a.laterRequestAnswered());
        }
        QCOMPARE(a.host->count("GET", "/v1/account"), settled);
        QVERIFY(!sheet->backend().billingNote());
        QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("account.subscribed")));
    }

    // A spent sign-in link: the alert offers no retry of the dead link and
    // says once to ask for a fresh one; the host is asked once.
    void aSpentLinkOffersNoRetryOfItself()
    {
        SessionApp a;
        std::string link;
        {
            auto guard = a.host->lock();
            link = storyhost::issueSignInLink(a.host->state(), "reader@quillmere.test");
            a.host->state().spentLinks.insert(link.substr(link.find('=') + 1));
        }
        a.start(false);
        QTRY_VERIFY(a.store().connection().isReady());
        a.app->deliverForwarded({QUrl(QString::fromStdString(link))});
        QMessageBox* told = nullptr;
        QTRY_VERIFY((told = a.root()->alerts().signInBox()) != nullptr);
        QVERIFY(!boxButton(told, QStringLiteral("Try again")));
        QCOMPARE(told->text().count(QStringLiteral("ask for a fresh link"), Qt::CaseInsensitive) +
                     told->informativeText().count(QStringLiteral("ask for a fresh link"), Qt::CaseInsensitive),
                 1);
        QVERIFY(told->defaultButton());
        QTest::mouseClick(told->defaultButton(), Qt::LeftButton);
        QTRY_VERIFY(!a.root()->alerts().signInBox());
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(a.host->count("POST", "/v1/auth/redeem"), 1);
        QVERIFY(a.store().requiresSignIn());
    }

    // Signed in by an e-mailed code typed from the keyboard: the library that
    // takes the sign-in screen's place has the keyboard, on its first control,
    // and what is typed next lands there, not on the bare window.
    void signingInByCodeLeavesTheKeyboardInTheLibrary()
    {
        SessionApp a;
        a.start(false);
        QTRY_VERIFY(a.store().connection().isReady());
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* address = a.find<QLineEdit>(QStringLiteral("signin.email"));
        address->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(address, kReader);
        QTest::mouseClick(a.find<EmberButton>(QStringLiteral("signin.send")), Qt::LeftButton);
        auto* code = a.find<QLineEdit>(QStringLiteral("signin.code"));
        QTRY_VERIFY(code->isVisible());
        std::string mailed;
        {
            auto guard = a.host->lock();
            mailed = a.host->state().pendingCodes.at(kReader.toStdString()).code;
        }
        code->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(code, QString::fromStdString(mailed));
        QTRY_COMPARE(a.store().signInState().state(), Store::SignInState::State::signedIn);
        a.readyAs(kReader);
        if (QMessageBox* told = a.root()->alerts().signInBox()) {
            QTest::keyClick(told, Qt::Key_Return);
            QTRY_VERIFY(!a.root()->alerts().signInBox());
        }
        QWidget* first = a.find<QWidget>(QStringLiteral("library.newStory"));
        QTRY_COMPARE(window->focusWidget(), first);
        QTRY_COMPARE(QApplication::focusWidget(), first);
    }

    // Ctrl+Q with the account sheet in front quits: the sheet closes, then the window.
    void quitWorksWithASheetInFront()
    {
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        QTest::mouseClick(a.find<QPushButton>(QStringLiteral("library.account")), Qt::LeftButton);
        AccountView* sheet = a.find<AccountView>();
        QWidget* sheetWindow = apptesting::sheetOf(sheet);
        QVERIFY(sheetWindow && sheetWindow->isVisible());
        a.app->mainWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.app->mainWindow()));
        QSignalSpy quitting(a.app.get(), &QuillmereApp::quitRequested);
        // The key goes where the window system sends it: the sheet's focus, or the sheet.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && apptesting::sheetOf(focused) == sheetWindow ? focused : sheetWindow, Qt::Key_Q,
                        Qt::ControlModifier);
        QTRY_COMPARE(quitting.count(), 1);
        QVERIFY(!a.app->mainWindow()->isVisible());
    }

    // Signed out, "New Story" is not offered and says why; nothing is sent.
    void signedOutNewStoryLeadsNowhereWithoutAKey()
    {
        SessionApp a;
        a.start(false);
        QTRY_VERIFY(a.store().connection().isReady());
        QVERIFY(a.store().requiresSignIn());
        QAction* newStory = a.app->commands().newStory();
        QVERIFY(!newStory->isEnabled());
        QCOMPARE(newStory->toolTip(), QStringLiteral("Sign in to start a new story."));
        // The shortcut, pressed on the window, opens nothing.
        QWidget* window = a.app->mainWindow();
        window->activateWindow();
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        newStory->trigger();
        QVERIFY(a.laterRequestAnswered());
        QVERIFY(!a.store().isCreatingStory());
        QVERIFY(!a.root()->findChild<DraftStudioView*>());
        QCOMPARE(a.host->count("POST", "/v1/stories"), 0);

        // Signed in, it is offered again.
        finish(a.store().use(QString::fromLatin1(storyhost::kTestAccessKey)));
        QTRY_VERIFY(newStory->isEnabled());
        QCOMPARE(newStory->toolTip(), newStory->text());
    }

    // Signed out because the host refused the key: a screen reader hears
    // the sign-in screen's notice of it, in the words it shows, once.
    void aSignOutAfterARefusedKeyIsHeardOnTheSignInScreen()
    {
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        testsupport::HeardWords heard;
        a.host->script("GET", "/v1/auth/me", Response::error(401, "unauthorized", "Sign in again."), 5);
        QTRY_VERIFY((a.clock.advance(1'000), a.store().requiresSignIn()));
        QTRY_VERIFY(a.sessionNotice() && a.sessionNotice()->isVisible());
        Notice* notice = a.sessionNotice();
        QVERIFY(notice->detailLabel());
        const QString shown = notice->messageLabel()->text() + QLatin1Char(' ') + notice->detailLabel()->text();
        QVERIFY(shown.startsWith(QStringLiteral("Your sign-in has ended.")));
        QTRY_COMPARE(heard.texts, QStringList{shown});
        // A repaint and a later answer tell it no more.
        a.signInScreen()->window()->repaint();
        QVERIFY(a.laterRequestAnswered());
        QCOMPARE(heard.texts, QStringList{shown});
    }

    // The sign-in screen says why the reader is there.
    void theReaderIsToldWhySignInIsBack_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused key") << "refused" << "Your sign-in has ended.";
        QTest::newRow("no keyring") << "unavailable" << "Your sign-in will not be kept after you quit.";
        QTest::newRow("locked keyring") << "locked" << "Your keyring is locked, so you are signed out.";
    }
    void theReaderIsToldWhySignInIsBack()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        SessionApp a;
        if (cause == QLatin1String("refused")) {
            a.start();
            a.readyAs(kReader);
            a.host->script("GET", "/v1/auth/me", Response::error(401, "unauthorized", "Sign in again."), 5);
            // The connection watch's next beat asks who the key belongs to,
            // however late its wait began.
            QTRY_VERIFY((a.clock.advance(1'000), a.store().requiresSignIn()));
        } else {
            a.start(true, [&](MemorySecretStore& keyring) {
                if (cause == QLatin1String("locked"))
                    keyring.setLocked(true);
                else
                    keyring.setAvailable(false);
            });
        }
        QTRY_VERIFY(a.store().requiresSignIn());
        QTRY_VERIFY(a.sessionNotice());
        QTRY_VERIFY(a.sessionNotice()->isVisible());
        QCOMPARE(a.sessionNotice()->messageLabel()->text(), message);
        QVERIFY(a.sessionNotice()->detailLabel());
    }

    // A download link that is not secure is refused with the reason and can
    // be copied, whole, in the launch alert and on the account sheet: a link
    // relative to the product site (served over plain http here) is copied
    // with the site's address, not as a bare path.
    void aRefusedDownloadLinkSaysWhy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("whole");
        QTest::newRow("plain http elsewhere") << "http://elsewhere.test/quillmere.tar.gz"
                                              << "http://elsewhere.test/quillmere.tar.gz";
        QTest::newRow("a path on the site") << "/downloads/quillmere-0.1.0.tar.gz"
                                            << "<site>/downloads/quillmere-0.1.0.tar.gz";
    }
    void aRefusedDownloadLinkSaysWhy()
    {
        QFETCH(QString, url);
        QFETCH(QString, whole);
        SessionApp a;
        {
            auto guard = a.host->lock();
            a.host->state().downloads["macos"]["build"] = 900000;
            a.host->state().downloads["macos"]["version"] = "9.0";
            a.host->state().downloads["macos"]["state"] = "ready";
            a.host->state().downloads["macos"]["url"] = url.toStdString();
        }
        QUrl site = a.host.baseUrl();
        site.setPath(QString());
        whole.replace(QStringLiteral("<site>"), site.toString());
        a.start();
        a.readyAs(kReader);
        QMessageBox* offer = nullptr;
        QTRY_VERIFY((offer = a.root()->alerts().updateBox()) != nullptr);
        QTest::mouseClick(boxButton(offer, QStringLiteral("Download update")), Qt::LeftButton);
        QMessageBox* refused = nullptr;
        QTRY_VERIFY((refused = a.root()->alerts().linkRefusedBox()) != nullptr);
        QCOMPARE(refused->text(), QStringLiteral("Quillmere won’t open this download link."));
        QVERIFY2(refused->informativeText().endsWith(whole), qPrintable(refused->informativeText()));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(boxButton(refused, QStringLiteral("Copy link")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
        QVERIFY(a.opened.isEmpty());

        // The account sheet says the same.
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        auto* download = a.find<EmberButton>(QStringLiteral("account.installUpdate"));
        QTRY_VERIFY(download->isVisible() && download->height() > 0);
        QTest::mouseClick(download, Qt::LeftButton);
        Notice* said = nullptr;
        QTRY_VERIFY((said = sheet->findChild<Notice*>(QStringLiteral("account.linkRefused"))) != nullptr);
        QCOMPARE(said->messageLabel()->text(), QStringLiteral("Quillmere won’t open this download link."));
        QVERIFY(said->actionButton());
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(said->actionButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
        QVERIFY(a.opened.isEmpty());
    }

    // The reader chooses a plan far down the sheet: once the browser has the
    // checkout, "Finish in your browser." is brought into view.
    void theBrowserNoteIsBroughtIntoView()
    {
        SessionApp a;
        a.startOnAFreePlan();
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        // A short sheet, scrolled to its foot.
        sheet->window()->resize(620, 340);
        auto* pane = sheet->findChild<QScrollArea*>();
        QVERIFY(pane);
        QTRY_VERIFY(pane->verticalScrollBar()->maximum() > 0);
        auto* plan = a.find<EmberButton>(QStringLiteral("account.plan.quill"));
        pane->ensureWidgetVisible(plan);
        QTRY_VERIFY(pane->verticalScrollBar()->value() > 0);
        QTest::mouseClick(plan, Qt::LeftButton);
        QWidget* note = nullptr;
        QTRY_VERIFY((note = sheet->findChild<QWidget*>(QStringLiteral("account.waitingForBrowser"))) != nullptr);
        const auto inView = [&] {
            const QRect shown(note->mapTo(pane->viewport(), QPoint(0, 0)), note->size());
            return pane->viewport()->rect().contains(shown.topLeft()) && note->isVisible();
        };
        QTRY_VERIFY(inView());
        QCOMPARE(a.opened.size(), 1);
    }

    // A return link that names no known result opens nothing; a free plan
    // renews nothing.
    void aCheckoutLinkWithoutAResultOpensNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("no result") << "quillmere://checkout";
        QTest::newRow("unknown result") << "quillmere://checkout?result=refund";
    }
    void aCheckoutLinkWithoutAResultOpensNothing()
    {
        QFETCH(QString, link);
        SessionApp a;
        a.start();
        a.readyAs(kReader);
        a.app->deliverForwarded({QUrl(link)});
        // A later link has been handled: the one before it opened nothing.
        finish(a.store().receive(QUrl(QStringLiteral("quillmere://nothing"))));
        QVERIFY(!a.store().showsAccount());
        QVERIFY(!a.store().billingReturn());
        QVERIFY(!a.root()->findChild<AccountView*>());
    }

    // The account sheet scrolls only what does not fit: at its opening size
    // its scroll reaches exactly the lower margin below its last row, and
    // made tall enough for every row, it has nothing to scroll.
    void theAccountSheetScrollsOnlyWhatDoesNotFit()
    {
        SessionApp a;
        a.startOnAFreePlan();
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        QWidget* dialog = apptesting::sheetOf(sheet);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The sheet's rows scroll in the account screen's own scroll.
        auto* area = sheet->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(area && area->widget());
        QWidget* content = area->widget();
        // Where the rows end, and the margin below them.
        const auto rowsEnd = [content] {
            int lowest = 0;
            for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    lowest = qMax(lowest, child->geometry().bottom() + 1);
            return lowest + content->layout()->contentsMargins().bottom();
        };
        const auto settled = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
        settled();
        QVERIFY(rowsEnd() > area->viewport()->height());
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), rowsEnd() - area->viewport()->height());

        // Taller by what the rows need, and no more.
        dialog->resize(dialog->width(), dialog->height() + rowsEnd() - area->viewport()->height());
        settled();
        QTRY_COMPARE(area->viewport()->height(), rowsEnd());
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    }

    void aFreePlanRenewsNothing()
    {
        SessionApp a;
        a.startOnAFreePlan();
        AccountView* sheet = a.openAccountSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->backend().account());
        QVERIFY(sheet->backend().account()->renewalText());  // the host sends a date all the same
        for (QLabel* label : sheet->findChildren<QLabel*>())
            QVERIFY2(!label->text().startsWith(QStringLiteral("Renews ")), qPrintable(label->text()));
    }
};

QTEST_MAIN(TestSessionJourneys)
#include "tst_sessionjourneys.moc"
