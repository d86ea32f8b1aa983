/*
 * Hands links and ready-made sign-in sessions to the store and checks which of them sign the
 * reader in, switch accounts or report a return from checkout. Tests built on StoreHarness run
 * against a test host that records HTTP requests: a token is planted in the host's state, the link
 * goes through receive(), and the request counts and the issued key are read back from the host.
 * Tests built on FakeStore replace the client, so that an answer can be held while the state in
 * between is examined. Each test builds its own store; the captured log is the one thing kept
 * outside them, and its test clears it first.
 */
#include "storytesting.h"
#include "laterrequest.h"

#include "hoststate.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace storytesting;
using PendingCall = testsupport::Pending<void>;
using SignInState = StoryStore::SignInState;

namespace {

// A sign-in link the host has e-mailed to `email`; its token.
QString mailLink(storyhost::StoryHost& host, const std::string& email)
{
    // Id128 gives 32 hex digits without braces or hyphens, so with the suffix the token has 37
    // characters, none of which needs escaping in a query. The fresh UUID keeps two links mailed
    // in one test apart.
    const QString token = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("-link");
    // Held until the function returns, so the host's state is not touched without its lock.
    auto guard = host.lock();
    host.state().linkTokens[token.toStdString()] = email;
    return token;
}

QUrl appLink(const QString& token)
{
    // The token is appended as it stands, without percent-encoding; a token with reserved
    // characters would change the shape of the link.
    return QUrl(QStringLiteral("quillmere://sign-in?token=") + token);
}

int redeems(storyhost::StoryHost& host)
{
    // Counts the requests that reached the host, whether or not they were granted: a spent link
    // adds one as well.
    return host.count("POST", "/v1/auth/redeem");
}

// The access key the host holds for `email`, or an empty string when it has issued none. The map
// runs from key to owner, so it is searched by value, and the first match wins.
std::string issuedKeyOf(storyhost::StoryHost& host, const std::string& email)
{
    auto guard = host.lock();
    for (const auto& [key, owner] : host.state().keyOwners) {
        if (owner == email)
            return key;
    }
    return {};
}

// A global, because qInstallMessageHandler takes a plain function pointer and a handler that
// captures a local list could not be passed.
QStringList capturedLog;
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLog.append(message);
}

} // namespace

class TestSignInLinks : public QObject {
    Q_OBJECT
private slots:
    void linkSignsInOnce_data();
    void linkSignsInOnce();
    void linkDuringSigningInIsDropped();
    void linksWithoutAWellFormedTokenDoNothing_data();
    void linksWithoutAWellFormedTokenDoNothing();
    void sessionWithoutKeyIsTheSpentLinkTrouble();
    void keyAdoptedWhileTheHostIsDownThenTryAgain();
    void linkWhileSignedInWaitsForTheReader();
    void acceptedCodeSession();
    void dismissingFeedback();
    void checkoutReturns();
    void secretsStayInTheSecretStore();
};

void TestSignInLinks::linkSignsInOnce_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("app link") << "quillmere://sign-in?token=%1";
    // Just the token is taken from the link: the redeem request still arrives at the harness's own
    // host, which the first count in the test confirms.
    QTest::newRow("web link on the production host") << "https://127.0.0.1/auth/open?token=%1";
}

void TestSignInLinks::linkSignsInOnce()
{
    QFETCH(QString, form);
    testsupport::StoreHarness harness({.savedKey = std::nullopt});
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    const QString token = mailLink(host, "ada@quillmere.test");

    finish(store.receive(QUrl(form.arg(token))));
    QCOMPARE(redeems(host), 1);
    const auto redeem = host.requests("POST", "/v1/auth/redeem").front();
    // Redeeming is how a reader without a key gets one, so the request must carry the token in its
    // body and no authorization header.
    QVERIFY(!redeem.hasHeader("Authorization"));
    QCOMPARE(QString::fromStdString(redeem.json().value("token", "")), token);

    const QString key = QString::fromStdString(issuedKeyOf(host, "ada@quillmere.test"));
    QVERIFY(!key.isEmpty());
    QCOMPARE(store.accessKey(), key);
    // The key must be in use and saved as well; the store's copy alone would not outlast a
    // restart.
    QCOMPARE(harness.secrets().string(Keychain::accessKeyAccount()), std::optional<QString>(key));
    QVERIFY(store.signInState().account());
    QCOMPARE(store.signInState().account()->email, QString("ada@quillmere.test"));
    // Drafts are filed under the account's id, not under its e-mail address or the key.
    QCOMPARE(store.draftIdentity(), store.signInState().account()->id);
    QVERIFY(store.connection().isReady());
    QVERIFY(!store.signInSwitchPending());

    // The same link again: not sent again, nothing changes.
    QSignalSpy states(&store, &StoryStore::signInStateChanged);
    finish(store.receive(QUrl(form.arg(token))));
    QCOMPARE(redeems(host), 1);
    QCOMPARE(states.count(), 0);
    QVERIFY(!store.signInSwitchPending());
}

void TestSignInLinks::linkDuringSigningInIsDropped()
{
    testsupport::StoreHarness harness({.savedKey = std::nullopt});
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    const QString first = mailLink(host, "ada@quillmere.test");
    const QString second = mailLink(host, "bo@quillmere.test");
    auto held = host.hold("POST", "/v1/auth/redeem");
    PendingCall redeeming(store.receive(appLink(first)));
    // Waits until the first redeem is at the host and held there, so the second link surely
    // arrives in the middle of a sign-in. Without this wait the order of the two would be left to
    // chance.
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(store.signInState().isSigningIn());

    finish(store.receive(appLink(second)));
    held->release();
    QVERIFY(redeeming.waitUntilDone());
    // Both tokens are good at the host, so a count of 1 after the release shows that the store
    // dropped the second link and did not queue it.
    QCOMPARE(redeems(host), 1);
    QCOMPARE(store.signInState().account()->email, QString("ada@quillmere.test"));
}

void TestSignInLinks::linksWithoutAWellFormedTokenDoNothing_data()
{
    QTest::addColumn<QString>("link");
    // Forty letters and digits, a token the store does accept: dismissingFeedback() sends the same
    // one. The rows built on it therefore fail for what surrounds or follows it, such as %21,
    // which decodes to "!".
    const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    QTest::newRow("no token") << "quillmere://sign-in";
    QTest::newRow("short token") << "quillmere://sign-in?token=abc123";
    QTest::newRow("token of other characters") << "quillmere://sign-in?token=" + token + "%21";
    QTest::newRow("two query items") << "quillmere://sign-in?token=" + token + "&next=1";
    QTest::newRow("with a path") << "quillmere://sign-in/open?token=" + token;
    QTest::newRow("with a fragment") << "quillmere://sign-in?token=" + token + "#x";
    QTest::newRow("another web host") << "https://elsewhere.test/auth/open?token=" + token;
    // Same address and path as the web link that signs in; the scheme alone differs.
    QTest::newRow("plain http") << "http://127.0.0.1/auth/open?token=" + token;
    QTest::newRow("not a link") << "hello";
}

void TestSignInLinks::linksWithoutAWellFormedTokenDoNothing()
{
    QFETCH(QString, link);
    testsupport::StoreHarness harness({.savedKey = std::nullopt});
    StoryStore& store = harness.store();
    QSignalSpy states(&store, &StoryStore::signInStateChanged);
    // receive() also takes returns from checkout, so a rejected link must not be mistaken for one
    // of those either.
    QSignalSpy returns(&store, &StoryStore::billingReturnChanged);
    finish(store.receive(QUrl(link)));
    // Once the host has answered a later health probe of the test's own,
    // that probe is all it received.
    QVERIFY(testsupport::laterHealthAnswered(harness.hostEndpoint()));
    QCOMPARE(int(harness.host().requests().size()), 1);
    QCOMPARE(harness.host().count("GET", "/v1/health"), 1);
    QCOMPARE(states.count(), 0);
    QCOMPARE(returns.count(), 0);
    QVERIFY(!store.showsAccount());
    QVERIFY(!store.signInSwitchPending());
}

void TestSignInLinks::sessionWithoutKeyIsTheSpentLinkTrouble()
{
    testsupport::StoreHarness harness({.savedKey = std::nullopt});
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    const QString token = mailLink(host, "ada@quillmere.test");
    {
        // The inner block gives the lock back before receive() makes the host work on its state.
        auto guard = host.lock();
        host.state().spentLinks.insert(token.toStdString());
    }
    finish(store.receive(appLink(token)));
    QCOMPARE(redeems(host), 1);
    QVERIFY(store.signInState().trouble());
    // Built from the same failure the store should have met, so the wording is compared whole
    // without being repeated here; the next check pins the suggestion the reader sees.
    QCOMPARE(*store.signInState().trouble(),
             StoryStore::Trouble::signIn(std::make_exception_ptr(SignIn::Failure(SignIn::Failure::Kind::linkSpent))));
    QCOMPARE(store.signInState().trouble()->suggestion, std::optional<QString>("Ask for a fresh link, then try again."));
    QVERIFY(store.accessKey().isEmpty());
    // Without a key there is nothing to connect with, so the store must stop before its health
    // probe.
    QCOMPARE(host.count("GET", "/v1/health"), 0);
}

void TestSignInLinks::keyAdoptedWhileTheHostIsDownThenTryAgain()
{
    testsupport::StoreHarness harness({.savedKey = std::nullopt});
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    const QString token = mailLink(host, "ada@quillmere.test");
    // Fails the probe that follows the redeem, not the redeem itself: the key is issued, and the
    // sign-in breaks off halfway.
    host.script("GET", "/v1/health", storyhost::Response::error(503, "", "Down for a moment."));

    finish(store.receive(appLink(token)));
    const QString key = QString::fromStdString(issuedKeyOf(host, "ada@quillmere.test"));
    // The key is kept although the sign-in is reported as failed. The link has been used by now,
    // so losing the key here would leave the reader to ask for another.
    QCOMPARE(store.accessKey(), key);
    QCOMPARE(harness.secrets().string(Keychain::accessKeyAccount()), std::optional<QString>(key));
    QCOMPARE(store.connection().state(), StoryStore::Connection::State::unreachable);
    QCOMPARE(store.signInState(),
             SignInState::failed(StoryStore::Trouble{
                 "Quillmere could not load your library yet. Your stories are still here.",
                 QString("Try again in a moment."), false, false}));

    finish(store.retrySignIn());
    // Still 1: with a key in hand, trying again resumes at the connection. Compare
    // dismissingFeedback(), where no key was received and the token is sent again.
    QCOMPARE(redeems(host), 1);
    QVERIFY(store.signInState().account());
    QCOMPARE(store.signInState().account()->email, QString("ada@quillmere.test"));
    QVERIFY(store.connection().isReady());
}

void TestSignInLinks::linkWhileSignedInWaitsForTheReader()
{
    testsupport::StoreHarness harness;  // signed in with the host's test key
    storyhost::StoryHost& host = harness.host();
    StoryStore& store = harness.store();
    const QString key = store.accessKey();
    const QString token = mailLink(host, "mallory@quillmere.test");

    QSignalSpy pending(&store, &StoryStore::signInSwitchPendingChanged);
    finish(store.receive(appLink(token)));
    QVERIFY(store.signInSwitchPending());
    QCOMPARE(pending.count(), 1);
    store.declineSignInSwitch();
    QVERIFY(!store.signInSwitchPending());
    // Declining has forgotten the link, so this confirmation finds nothing to redeem. The single
    // request counted below is the test's own probe.
    finish(store.confirmSignInSwitch());
    QVERIFY(testsupport::laterHealthAnswered(harness.hostEndpoint()));
    QCOMPARE(int(host.requests().size()), 1);
    QCOMPARE(host.count("GET", "/v1/health"), 1);
    QCOMPARE(store.accessKey(), key);

    // Asked again and confirmed: redeemed once, and the store switches keys.
    finish(store.receive(appLink(token)));
    // A declined link may be offered again, unlike one that has been redeemed, which the end of
    // this test covers.
    QVERIFY(store.signInSwitchPending());
    finish(store.confirmSignInSwitch());
    QVERIFY(!store.signInSwitchPending());
    QCOMPARE(redeems(host), 1);
    QCOMPARE(store.accessKey(), QString::fromStdString(issuedKeyOf(host, "mallory@quillmere.test")));
    QCOMPARE(store.signInState().account()->email, QString("mallory@quillmere.test"));

    // That link, arriving again, is this sign-in's own: ignored, not offered.
    finish(store.receive(appLink(token)));
    QVERIFY(!store.signInSwitchPending());
    finish(store.confirmSignInSwitch());
    QCOMPARE(redeems(host), 1);
}

void TestSignInLinks::acceptedCodeSession()
{
    FakeStore f({.savedKey = std::nullopt});
    StoryStore& store = f.store();
    QSignalSpy states(&store, &StoryStore::signInStateChanged);
    // A session with an empty key is ignored outright: no state change and no call, even though an
    // account comes with it.
    finish(store.acceptSignInSession(QString(), account("acct_3")));
    QCOMPARE(states.count(), 0);
    QCOMPARE(f.fake->calls().size(), 0);

    const QString key = QStringLiteral("qm-code-key-abcdefghijklmnopqrstuvwxyz0123");
    auto health = f.fake->hold("health", FakeStoryClients::healthy());
    PendingCall accepting(store.acceptSignInSession(key, account("acct_3")));
    QVERIFY(store.signInState().isSigningIn());
    // Drafts belong to the new account as soon as the session is accepted, before the host has
    // answered the probe.
    QCOMPARE(store.draftIdentity(), QString("acct_3"));
    health->release();
    QVERIFY(accepting.waitUntilDone());
    QCOMPARE(store.signInState(), SignInState::signedIn(account("acct_3")));
    QCOMPARE(store.accessKey(), key);
    QCOMPARE(store.draftIdentity(), QString("acct_3"));
    // The session brings its key along, so there is no link to redeem.
    QCOMPARE(f.fake->count("redeemSignInLink"), 0);
}

void TestSignInLinks::dismissingFeedback()
{
    FakeStore f({.savedKey = std::nullopt});
    StoryStore& store = f.store();
    const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    auto redeem = f.fake->holdFailure("redeemSignInLink", SignIn::Failure(SignIn::Failure::Kind::noToken));
    PendingCall receiving(store.receive(appLink(token)));
    // Dismissing applies to a finished attempt; while the redeem is held it must leave the running
    // sign-in as it is.
    store.dismissSignInFeedback();
    QVERIFY(store.signInState().isSigningIn());
    redeem->release();
    QVERIFY(receiving.waitUntilDone());
    QVERIFY(store.signInState().trouble());

    // Try again redeems the same token, with all the guards.
    f.fake->fail("redeemSignInLink", SignIn::Failure(SignIn::Failure::Kind::noToken));
    finish(store.retrySignIn());
    QCOMPARE(f.fake->count("redeemSignInLink"), 2);
    QCOMPARE(f.fake->callsOf("redeemSignInLink").back().arguments, QStringList({token}));
    QVERIFY(f.fake->callsOf("redeemSignInLink").back().accessKey.isEmpty());

    store.dismissSignInFeedback();
    QCOMPARE(store.signInState(), SignInState::idle());
    // Dismissing the trouble also forgets the token, so trying again sends nothing and the count
    // stays at 2.
    finish(store.retrySignIn());
    QCOMPARE(f.fake->count("redeemSignInLink"), 2);
}

void TestSignInLinks::checkoutReturns()
{
    FakeStore f;
    StoryStore& store = f.store();
    QSignalSpy returns(&store, &StoryStore::billingReturnChanged);
    finish(store.receive(QUrl(QStringLiteral("quillmere://checkout?result=success"))));
    QCOMPARE(store.billingReturn()->result, AccountBilling::Return::success);
    QVERIFY(store.showsAccount());
    // The id tells two returns with the same result apart; comparing results alone would hide the
    // second from whoever watches for it.
    const QUuid first = store.billingReturn()->id;

    // The same return again is a second event.
    store.setShowsAccount(false);
    finish(store.receive(QUrl(QStringLiteral("quillmere://checkout?result=success"))));
    QCOMPARE(returns.count(), 2);
    QVERIFY(store.billingReturn()->id != first);

    // While the studio is shown the event is kept, and no sheet covers it.
    store.setShowsAccount(false);
    store.setCreatingStory(true);
    finish(store.receive(QUrl(QStringLiteral("https://127.0.0.1/checkout/done?result=cancel"))));
    QCOMPARE(store.billingReturn()->result, AccountBilling::Return::cancel);
    QVERIFY(!store.showsAccount());
    // Covers all three returns: receiving one records it without asking the host anything.
    QCOMPARE(f.fake->calls().size(), 0);
}

void TestSignInLinks::secretsStayInTheSecretStore()
{
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    QStringList secrets;
    QByteArray settingsBytes;
    QStringList files;
    {
        // The harness lives in a block of its own, so what it logs while being torn down is
        // captured too; the results are copied to variables outside the block to outlast it.
        testsupport::StoreHarness harness({.savedKey = std::nullopt});
        storyhost::StoryHost& host = harness.host();
        StoryStore& store = harness.store();
        const QString first = mailLink(host, "ada@quillmere.test");
        const QString second = mailLink(host, "bo@quillmere.test");
        finish(store.receive(appLink(first)));
        finish(store.receive(appLink(second)));
        finish(store.confirmSignInSwitch());
        QCOMPARE(store.signInState().account()->email, QString("bo@quillmere.test"));
        // Puts an error through the store while the log is captured, since reporting failures is
        // another way for text to reach it.
        store.report(std::make_exception_ptr(StoryClientError::host(500, QString(), QString())));
        finish(store.signOut());

        secrets = {first, second, QString::fromStdString(issuedKeyOf(host, "ada@quillmere.test")),
                   QString::fromStdString(storyhost::kTestAccessKey)};
        settingsBytes = harness.settingsFileBytes();
        // Collects the full paths of files and folders at every depth. Names are checked here, not
        // contents.
        QDirIterator it(harness.draftFolder(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    qInstallMessageHandler(previous);
    // An empty settings file would let the search below pass without having looked at anything.
    QVERIFY(!settingsBytes.isEmpty());
    const QString log = capturedLog.join(QLatin1Char('\n'));
    for (const QString& secret : secrets) {
        // Every string contains the empty string, so a key that was never issued would otherwise
        // show up as a leak.
        QVERIFY(!secret.isEmpty());
        QVERIFY2(!settingsBytes.contains(secret.toUtf8()), "a secret reached the settings file");
        QVERIFY2(!log.contains(secret), "a secret reached the log");
        QVERIFY2(!files.join(QLatin1Char('\n')).contains(secret), "a secret named a recovery folder");
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSignInLinks)
#include "tst_signinlinks.moc"
