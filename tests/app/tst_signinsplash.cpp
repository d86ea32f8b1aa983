/*
 * Drives the sign-in screen inside a real root view, over a store that starts with no saved key
 * and talks to the harness's story host. Each test builds its own fixture, so nothing carries over
 * from one to the next. Input goes through child widgets found by object name, and the one-time
 * code is read back from the host's log. Answers arrive through the event loop, so the tests wait
 * on a visible result before taking the step that depends on it.
 */
#include "appearance.h"
#include "appscreens.h"
#include "emberbutton.h"
#include "hoststate.h"
#include "inkfield.h"
#include "jsonsettings.h"
#include "library/librarymodel.h"
#include "library/libraryview.h"
#include "pendingtask.h"
#include "rootview.h"
#include "signin/signinview.h"
#include "signinsplash.h"
#include "storeharness.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <regex>

using testsupport::Pending;
using testsupport::StoreHarness;

namespace {

// Searches the log from its newest line back, so a later code wins over an earlier one. A line
// holding "code 482913" gives "482913"; with no such line the result is an empty string, which the
// caller catches by checking for six characters.
QString mailedCode(storyhost::StoryHost& host)
{
    const auto lines = host.logLines();
    static const std::regex pattern("code ([0-9]{6})");
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::smatch match;
        if (std::regex_search(*it, match, pattern))
            return QString::fromStdString(match[1].str());
    }
    return {};
}

// The field must already exist under the root, since the lookup result is used directly.
void type(QWidget* root, const char* field, const QString& text)
{
    auto* entry = root->findChild<QLineEdit*>(field);
    entry->setFocus();
    QTest::keyClicks(entry, text);
}

// The application's own screens in a root over a signed-out store.
struct SplashApp {
    SplashApp() : h({.savedKey = std::nullopt}), settings(dir.filePath("s.json"), JsonSettings::format()), appearance(settings)
    {
        {
            // The story is seeded before the root is built, and the lock is held only for this
            // block.
            auto guard = h.host().lock();
            storyhost::seedStory(h.host().state(), "s1", 2, "The Lantern Road");
        }
        root = std::make_unique<RootView>(h.store(), RootView::Args{.screens = appScreens(appearance)});
        root->resize(1200, 900);
        root->show();
    }
    // Members are built in this order and destroyed in reverse: the settings file needs the
    // directory's path, the appearance needs the settings, and the root must go before the store
    // and appearance it uses.
    StoreHarness h;
    QTemporaryDir dir;
    QSettings settings;
    Appearance appearance;
    std::unique_ptr<RootView> root;
};

} // namespace

class TestSignInSplash : public QObject {
    Q_OBJECT

private slots:
    void splashHoldsTheScreenCentred()
    {
        SplashApp app;
        QVERIFY(app.h.store().requiresSignIn());
        auto* splash = qobject_cast<SignInSplash*>(app.root->content());
        QVERIFY(splash);
        QCOMPARE(splash->objectName(), QString("signin.splash"));
        QVERIFY(!app.root->findChild<QWidget*>("signin.cancel"));
        QVERIFY(!app.root->findChild<LibraryView*>());
        QTRY_COMPARE(splash->screen()->size(), QSize(520, 620));
        // Both centres are in the splash's coordinates. In a splash 1200 wide, a screen 520 wide
        // spans 340 to 859, and both centres come to 599.
        QCOMPARE(splash->screen()->geometry().center(), splash->rect().center());
    }

    // In the smallest window, a refused code brings a problem line under the
    // notice: the screen grows to what its rows need and stays centred.
    void aRefusedCodeInTheSmallestWindowClipsNothing()
    {
        SplashApp app;
        app.root->resize(940, 620);
        auto* splash = qobject_cast<SignInSplash*>(app.root->content());
        type(app.root.get(), "signin.email", "reader.with.a.rather.long.address@quillmere.test");
        QTest::keyClick(app.root->findChild<QLineEdit*>("signin.email"), Qt::Key_Return);
        QTRY_VERIFY(app.root->findChild<QLineEdit*>("signin.code")->isVisible());
        QTRY_VERIFY(!splash->screen()->isWorking());
        // No key or button follows the digits: a complete code is expected to submit itself.
        QTest::keyClicks(app.root->findChild<QLineEdit*>("signin.code"), "000000");
        QTRY_VERIFY(splash->screen()->problem().has_value());
        QTRY_VERIFY(!splash->screen()->isWorking());
        // Delivers pending layout requests now, so the heights below are measured with the problem
        // line in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        SignInView* screen = splash->screen();
        QTRY_VERIFY(screen->height() >= screen->heightForWidth(screen->width()));
        auto* problem = screen->findChild<QLabel*>("signin.problem");
        QVERIFY(problem->height() >= problem->heightForWidth(problem->width()));
        const int footerTop = screen->findChild<QWidget*>("signin.again")->mapTo(screen, QPoint(0, 0)).y();
        // Both edges are mapped into the screen's coordinates; the label's bottom may touch the
        // footer's top but not pass it.
        QVERIFY(problem->mapTo(screen, QPoint(0, problem->height())).y() <= footerTop);
        QCOMPARE(screen->geometry().center().x(), splash->rect().center().x());
    }

    void signingInFromTheSplash()
    {
        SplashApp app;
        StoryStore& store = app.h.store();
        // Created before any input, so that the count at the end covers every change.
        QSignalSpy states(&store, &StoryStore::signInStateChanged);
        type(app.root.get(), "signin.email", "reader@quillmere.test");
        QTest::mouseClick(app.root->findChild<EmberButton*>("signin.send"), Qt::LeftButton);
        QTRY_VERIFY(app.root->findChild<QLineEdit*>("signin.code")->isVisible());
        const QString code = mailedCode(app.h.host());
        QCOMPARE(code.size(), 6);

        // Must be in place before the code is typed: the held answer keeps the store signing in
        // while the card is examined.
        auto health = app.h.host().hold("GET", "/v1/health");
        type(app.root.get(), "signin.code", code);
        QTRY_VERIFY(store.signInState().isSigningIn());
        // The card shows over whatever the root shows; the split view replaces the splash meanwhile.
        QWidget* card = app.root->findChild<QWidget*>("signin.rootProgress");
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->accessibleName(), QString("Signing in. Loading your library."));
        // QRect's bottom is the last row inside it, hence the extra 1: in a root 900 high it is
        // 875, leaving 24 rows below.
        QCOMPARE(card->geometry().bottom(), app.root->height() - 24 - 1);
        QCOMPARE(card->x(), 24);
        QTRY_VERIFY(app.root->splitView() && app.root->content() == app.root->splitView());
        QVERIFY(qobject_cast<LibraryView*>(app.root->sidebar()));
        health->release();
        QTRY_VERIFY(store.signInState().account());
        QTRY_VERIFY(!app.root->findChild<QWidget*>("signin.rootProgress"));
        QCOMPARE(store.signInState().account()->email, QString("reader@quillmere.test"));
        // One hand-over: signing in, then signed in.
        QCOMPARE(states.count(), 2);
        QCOMPARE(app.h.host().count("POST", "/v1/auth/code"), 1);
        // The next library read carries the new key.
        Pending<void> refreshing(store.refreshLibrary());
        QVERIFY(refreshing.waitUntilDone());
        const auto reads = app.h.host().requests("GET", "/v1/stories");
        QVERIFY(!reads.empty());
        QCOMPARE(QString::fromStdString(reads.back().header("Authorization")), "Bearer " + store.accessKey());
        // Without this, an empty key would let the header comparison above pass on a bare "Bearer
        // ".
        QVERIFY(!store.accessKey().isEmpty());
        QTRY_COMPARE(qobject_cast<LibraryView*>(app.root->sidebar())->model()->rowCount(), 1);
    }
};

QTEST_MAIN(TestSignInSplash)
#include "tst_signinsplash.moc"
