// A launch, over the whole application: the window goes up before the
// keyring has answered for the saved key and shows neither the sign-in screen
// nor the library until it has; the host is probed and the library read once,
// with that key; a first sign-in is announced as its library is shown, not
// after the reads only later screens need.

#include "apptesting.h"
#include "demo.h"
#include "durations.h"
#include "drafting/bundledlibrary.h"
#include "heldsecrets.h"
#include "hoststate.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "mainwindow.h"
#include "notice.h"
#include "quillmereapp.h"
#include "rootalerts.h"
#include "rootview.h"
#include "signin/signinview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QPaintEvent>

#include <functional>

namespace {

using State = Store::Connection::State;

// The application over a loopback host holding story "s1", made but not yet
// shown, its keyring holding the host's test key when signed in and
// answering only when the test says so.
struct Launch {
    testsupport::RunningHost host;
    VirtualClock clock;
    QTemporaryDir sandbox;
    testsupport::HeldSecretStore* keyring = nullptr;
    std::unique_ptr<QuillmereApp> app;

    explicit Launch(bool signedIn, bool locked = false)
    {
        {
            auto guard = host->lock();
            storyhost::seedStory(host->state(), "s1", 2, "The Lantern Road");
        }
        AppServices services = apptesting::signedInServices(host, clock, sandbox);
        // The host's own build: no update alert over the window.
        services.runningBuild = 1;
        auto held = std::make_unique<testsupport::HeldSecretStore>();
        if (signedIn)
            held->items().set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
        held->items().setLocked(locked);
        keyring = held.get();
        services.secrets = std::move(held);
        app = std::make_unique<QuillmereApp>(std::move(services));
    }
    ~Launch() { app.reset(); }

    StoryStore& store() { return app->store(); }
    RootView* root() { return app->mainWindow()->root(); }
    // The root's own pages: its splash, its split view of library and detail, or its start-up page.
    QStackedWidget* pages() { return root()->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly); }
};

// Calls `painted` with each widget `target` sees painted and the region painted.
class PaintWatch final : public QObject {
public:
    PaintWatch(QObject* target, std::function<void(QObject*, const QRegion&)> painted)
        : m_painted(std::move(painted))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted(watched, static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    std::function<void(QObject*, const QRegion&)> m_painted;
};

QString pageName(QWidget* page)
{
    if (!page)
        return QStringLiteral("none");
    return qobject_cast<QSplitter*>(page) ? QStringLiteral("library") : page->objectName();
}

} // namespace

class TestLaunchJourneys : public QObject {
    Q_OBJECT

private slots:
    void theWindowGoesUpBeforeTheKeyringAnswers_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("answersBeforeShown");
        QTest::newRow("signed in, answering late") << true << false;
        QTest::newRow("signed out, answering late") << false << false;
        QTest::newRow("signed in, answering at once") << true << true;
        QTest::newRow("signed out, answering at once") << false << true;
    }

    // Whenever the keyring answers, the window shows the page colour until it
    // has, then the library or the sign-in screen, and never the other one;
    // the host is probed once, with the saved key, and the library read once.
    void theWindowGoesUpBeforeTheKeyringAnswers()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, answersBeforeShown);
        Launch l(signedIn);
        QCOMPARE(l.keyring->heldReads(), 1);
        QVERIFY(!l.store().accessKeyKnown());
        QStringList shown{pageName(l.pages()->currentWidget())};
        connect(l.pages(), &QStackedWidget::currentChanged, this,
                [&] { shown << pageName(l.pages()->currentWidget()); });
        if (answersBeforeShown)
            l.keyring->answer();

        l.app->show();
        QVERIFY(l.app->mainWindow()->isVisible());
        // The start-up probe shows as probing, whether or not it still waits for the key.
        QCOMPARE(l.store().connection().state(), State::probing);
        if (!answersBeforeShown) {
            QVERIFY(QTest::qWaitForWindowExposed(l.app->mainWindow()));
            // Painted, with the voices the studio offers read after it, and
            // still without the key: neither screen, and nothing asked of the
            // host but its health (which presents no key).
            QTRY_VERIFY(!l.app->content().archetypes().isEmpty());
            QCOMPARE(pageName(l.root()->content()), QStringLiteral("root.startingUp"));
            QVERIFY(!l.root()->findChild<LibraryView*>());
            QVERIFY(!l.root()->findChild<SignInView*>());
            QTRY_COMPARE(l.host->count("GET", "/v1/health"), 1);
            QCOMPARE(l.host->count("GET", "/v1/stories"), 0);
            QCOMPARE(l.store().connection().state(), State::probing);
            l.keyring->answer();
        }
        QVERIFY(l.store().accessKeyKnown());
        const QString screen = signedIn ? QStringLiteral("library") : QStringLiteral("signin.splash");
        QTRY_VERIFY(l.store().connection().isReady());
        QCOMPARE(pageName(l.root()->content()), screen);
        QCOMPARE(shown, QStringList({QStringLiteral("root.startingUp"), screen}));

        // The image capabilities are the probe's last read: by then any other
        // read of the library would have come.
        QTRY_COMPARE(l.host->count("GET", "/v1/image-capabilities"), 1);
        QCOMPARE(l.host->count("GET", "/v1/health"), 1);
        const auto reads = l.host->requests("GET", "/v1/stories");
        QCOMPARE(reads.size(), size_t(1));
        QCOMPARE(reads.front().hasHeader("Authorization"), signedIn);
        QCOMPARE(l.store().library().size(), signedIn ? 1 : 0);
        // The account the saved key opens is asked for once, with that key,
        // however late the keyring answered.
        const auto asked = l.host->requests("GET", "/v1/auth/me");
        QCOMPARE(asked.size(), size_t(signedIn ? 1 : 0));
        if (signedIn) {
            QCOMPARE(asked.front().header("Authorization"), "Bearer " + std::string(storyhost::kTestAccessKey));
            QVERIFY(l.store().signedInAccount());
            auto* sidebar = l.root()->findChild<LibraryView*>();
            QVERIFY(sidebar);
            QTRY_COMPARE(sidebar->model()->rowCount(), 1);
        }
    }

    // The app started by a sign-in link, signed out: the link is redeemed
    // as the window comes up, whether the keyring answers at once or not at
    // all (the start-up stops waiting for it after a short while).
    void aSignInLinkAtLaunchSignsInAtOnce_data()
    {
        QTest::addColumn<bool>("keyringAnswers");
        QTest::newRow("keyring answering") << true;
        QTest::newRow("keyring silent") << false;
    }
    void aSignInLinkAtLaunchSignsInAtOnce()
    {
        QFETCH(bool, keyringAnswers);
        Launch l(false);
        std::string link;
        {
            auto guard = l.host->lock();
            link = storyhost::issueSignInLink(l.host->state(), "reader@quillmere.test");
        }
        l.app->deliver({QUrl(QString::fromStdString(link))});
        if (keyringAnswers)
            l.keyring->answer();
        l.app->show();
        if (!keyringAnswers) {
            QVERIFY(QTest::qWaitForWindowExposed(l.app->mainWindow()));
            QTRY_COMPARE(l.host->count("GET", "/v1/health"), 1);
            l.clock.advance(StoreTimes::ms(StoreTimes::keyringPatience));
        }
        QTRY_COMPARE(l.host->count("POST", "/v1/auth/redeem"), 1);
        QTRY_VERIFY(!l.store().requiresSignIn());
        QTRY_VERIFY(l.store().signedInAccount());
        QCOMPARE(l.store().signedInAccount()->email, QStringLiteral("reader@quillmere.test"));
    }

    // A keyring that never answers: after a short wait the sign-in screen
    // says the sign-in will not be kept; the key, arriving later, opens the library.
    void aSilentKeyringLeadsToTheSignInScreen()
    {
        Launch l(true);
        l.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(l.app->mainWindow()));
        QTRY_COMPARE(l.host->count("GET", "/v1/health"), 1);
        QCOMPARE(pageName(l.root()->content()), QStringLiteral("root.startingUp"));
        l.clock.advance(StoreTimes::ms(StoreTimes::keyringPatience));
        QTRY_VERIFY(l.root()->findChild<SignInView*>());
        Notice* notice = nullptr;
        QTRY_VERIFY((notice = l.root()->findChild<Notice*>(QStringLiteral("signin.sessionNotice"))) &&
                    notice->isVisible());
        QCOMPARE(notice->messageLabel()->text(), QStringLiteral("Your sign-in will not be kept after you quit."));

        l.keyring->answer();
        QTRY_VERIFY(!l.store().requiresSignIn());
        QTRY_COMPARE(pageName(l.root()->content()), QStringLiteral("library"));
        QTRY_COMPARE(l.store().library().size(), 1);
    }

    // A locked keyring is no missing one. While its unlock prompt is up (its
    // read unanswered) the window waits, past the wait for a silent keyring,
    // and says nothing of "no keyring"; once the reader cancels the prompt,
    // the sign-in screen says the keyring is locked. A keyring that says it
    // is locked only after that wait has its false notice replaced.
    void aLockedKeyringIsToldAsLocked_data()
    {
        QTest::addColumn<bool>("saysLockedAtOnce");
        QTest::newRow("locked, its prompt up") << true;
        QTest::newRow("locked, said after the wait") << false;
    }
    void aLockedKeyringIsToldAsLocked()
    {
        QFETCH(bool, saysLockedAtOnce);
        Launch l(true, saysLockedAtOnce);
        l.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(l.app->mainWindow()));
        QTRY_COMPARE(l.host->count("GET", "/v1/health"), 1);
        l.clock.advance(StoreTimes::ms(StoreTimes::keyringPatience) * 4);
        QVERIFY(testsupport::laterHealthAnswered(*HostEndpoint::make(l.host.baseUrl())));
        QCoreApplication::processEvents();
        Notice* notice = nullptr;
        const auto shownNotice = [&] {
            notice = l.root()->findChild<Notice*>(QStringLiteral("signin.sessionNotice"));
            return notice && notice->isVisible() ? notice->messageLabel()->text() : QString();
        };
        if (saysLockedAtOnce) {
            QVERIFY(!l.store().accessKeyKnown());
            QCOMPARE(pageName(l.root()->content()), QStringLiteral("root.startingUp"));
            QVERIFY(!l.root()->findChild<SignInView*>());
        } else {
            QTRY_COMPARE(shownNotice(), QStringLiteral("Your sign-in will not be kept after you quit."));
            l.keyring->items().setLocked(true);
        }
        // The reader cancels the unlock prompt: the read finds nothing, locked.
        l.keyring->answer();
        QTRY_VERIFY(l.root()->findChild<SignInView*>());
        QTRY_COMPARE(shownNotice(), QStringLiteral("Your keyring is locked, so you are signed out."));
        QVERIFY(l.store().requiresSignIn());
        QCOMPARE(l.host->count("GET", "/v1/auth/me"), 0);
    }

    // The window has the keyboard before the keyring answers; the sign-in
    // screen that follows takes what the reader types in its e-mail field.
    void theSignInScreenTakesTheKeyboard()
    {
        Launch l(false);
        l.app->show();
        l.app->mainWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(l.app->mainWindow()));
        l.keyring->answer();
        SignInView* screen = nullptr;
        QTRY_VERIFY((screen = l.root()->findChild<SignInView*>()) && screen->isVisible());
        auto* email = screen->findChild<QWidget*>(QStringLiteral("signin.email"));
        QVERIFY(email);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == email || email->isAncestorOf(QApplication::focusWidget())));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("reader@quillmere.test"));
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("reader@quillmere.test"));
    }

    // Every pixel of a frame of the library is painted once: neither the
    // window's own background nor the root's colour is drawn under the
    // columns and pages that cover them.
    void aFrameOfTheLibraryPaintsEachPixelOnce()
    {
        Launch l(true);
        l.keyring->answer();
        l.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(l.app->mainWindow()));
        QTRY_VERIFY(l.store().libraryLoaded());
        auto* sidebar = l.root()->findChild<LibraryView*>();
        QVERIFY(sidebar);
        QTRY_COMPARE(sidebar->model()->rowCount(), 1);

        QRegion windowPainted, rootPainted;
        PaintWatch watch(qApp, [&](QObject* watched, const QRegion& region) {
            if (watched == l.app->mainWindow())
                windowPainted += region;
            else if (watched == l.root())
                rootPainted += region;
        });
        l.app->mainWindow()->repaint();
        const QRect root(l.root()->mapTo(l.app->mainWindow(), QPoint()), l.root()->size());
        QVERIFY(!windowPainted.intersects(root));
        QVERIFY2(rootPainted.isEmpty(), "the root's colour lies under its pages");
    }
};

QTEST_MAIN(TestLaunchJourneys)
#include "tst_launchjourneys.moc"
