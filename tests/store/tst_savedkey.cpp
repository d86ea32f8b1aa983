// The saved access key as the keyring answers for it, late as the desktop's
// does: until it has, the store holds no key and says nothing about one, a
// probe asked for shows and waits, and an incoming sign-in link waits too (it
// must not swap the account the keyring is about to name).

#include "storytesting.h"

#include "drafting/draftstore.h"
#include "heldsecrets.h"
#include "hoststate.h"
#include "stories.h"

#include <QSignalSpy>
#include <QTest>

using namespace storytesting;
using State = StoryStore::Connection::State;

namespace {

const QString testKey = QString::fromLatin1(storyhost::kTestAccessKey);

// A store on the harness's host, settings and drafts, with `keyring` for its key.
std::unique_ptr<StoryStore> storeWith(testsupport::StoreHarness& harness, SecretStore& keyring)
{
    const StoryStore::Environment base = harness.environment();
    return std::make_unique<StoryStore>(StoryStore::Environment{.defaults = base.defaults,
                                                                .secrets = keyring,
                                                                .draftFolder = base.draftFolder,
                                                                .production = base.production,
                                                                .endpoint = base.endpoint,
                                                                .timing = base.timing});
}

} // namespace

class TestSavedKey : public QObject {
    Q_OBJECT
private slots:
    void aLateKeyHoldsTheProbeAndTheLinks();
    void theKeyOpensItsAccountHoweverLateItCame_data();
    void theKeyOpensItsAccountHoweverLateItCame();
    void aKeyringAnsweringAtOnceKeepsTheStoreAsBefore();
    void whatIsDecidedFirstOutlivesTheLateAnswer();
};

void TestSavedKey::aLateKeyHoldsTheProbeAndTheLinks()
{
    testsupport::StoreHarness harness;
    testsupport::HeldSecretStore keyring;
    keyring.items().set(testKey, Keychain::accessKeyAccount());
    const QString identity = DraftStore(harness.settings(), harness.draftFolder()).identity(testKey);
    std::string token;
    {
        auto guard = harness.host().lock();
        storyhost::seedStory(harness.host().state(), "s1", 2);
        token = "LATEKEYLATEKEYLATEKEYLATEKEYLATEKEYLATEKEY";
        harness.host().state().linkTokens[token] = "other@quillmere.test";
    }
    auto store = storeWith(harness, keyring);
    QCOMPARE(keyring.heldReads(), 1);
    QVERIFY(!store->accessKeyKnown());
    QVERIFY(store->accessKey().isEmpty());
    QVERIFY(store->draftIdentity().isEmpty());
    QVERIFY(!store->sessionNotice());

    // Asked for meanwhile: the probe shows at once; it and the link wait.
    testsupport::Pending<bool> probing(store->probe({.announced = true, .patiently = true, .catchUp = true}));
    QCOMPARE(store->connection().state(), State::probing);
    testsupport::Pending<void> receiving(
        store->receive(QUrl(QStringLiteral("quillmere://sign-in?token=") + QString::fromStdString(token))));
    QVERIFY(!probing.isDone() && !receiving.isDone());

    QSignalSpy known(store.get(), &StoryStore::accessKeyKnownChanged);
    QSignalSpy keys(store.get(), &StoryStore::accessKeyChanged);
    keyring.answer();
    QCOMPARE(known.count(), 1);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(store->accessKey(), testKey);
    QVERIFY(!store->requiresSignIn());
    QCOMPARE(store->draftIdentity(), identity);
    QVERIFY(probing.waitUntilDone());
    QVERIFY(probing.result());
    QVERIFY(receiving.waitUntilDone());

    // A key is held now: the link asks first and redeems nothing.
    QVERIFY(store->signInSwitchPending());
    QCOMPARE(harness.host().count("POST", "/v1/auth/redeem"), 0);
    // One probe, with the saved key: its library read carried it.
    QCOMPARE(harness.host().count("GET", "/v1/health"), 1);
    const auto reads = harness.host().requests("GET", "/v1/stories");
    QCOMPARE(reads.size(), size_t(1));
    QCOMPARE(reads.front().header("Authorization"), "Bearer " + testKey.toStdString());
    QCOMPARE(store->library().size(), 1);
}

void TestSavedKey::theKeyOpensItsAccountHoweverLateItCame_data()
{
    QTest::addColumn<bool>("answerFirst");
    QTest::newRow("the keyring answers before the probe") << true;
    QTest::newRow("the keyring answers while the health probe is on its way") << false;
}

void TestSavedKey::theKeyOpensItsAccountHoweverLateItCame()
{
    QFETCH(bool, answerFirst);
    testsupport::StoreHarness harness;
    testsupport::HeldSecretStore keyring;
    keyring.items().set(testKey, Keychain::accessKeyAccount());
    auto store = storeWith(harness, keyring);
    if (answerFirst)
        keyring.answer();
    testsupport::Pending<bool> probing(store->probe({.announced = true, .patiently = true, .catchUp = true}));
    // Nothing has run the event loop yet: the health probe has not been answered.
    if (!answerFirst)
        keyring.answer();
    QCOMPARE(store->accessKey(), testKey);
    QVERIFY(probing.waitUntilDone());
    QVERIFY(probing.result());
    QCOMPARE(store->connection().state(), State::ready);

    // The account is asked for once, with the saved key, and named.
    QCOMPARE(harness.host().count("GET", "/v1/health"), 1);
    const auto asked = harness.host().requests("GET", "/v1/auth/me");
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked.front().header("Authorization"), "Bearer " + testKey.toStdString());
    QVERIFY(store->signedInAccount());
}

void TestSavedKey::aKeyringAnsweringAtOnceKeepsTheStoreAsBefore()
{
    // The in-memory keyring answers inside the store's making.
    testsupport::StoreHarness harness;
    QVERIFY(harness.store().accessKeyKnown());
    QCOMPARE(harness.store().accessKey(), testKey);
    QVERIFY(!harness.store().draftIdentity().isEmpty());

    // A locked keyring, answering late: signed out, and told why, once it has answered.
    testsupport::HeldSecretStore keyring;
    keyring.items().set(testKey, Keychain::accessKeyAccount());
    keyring.items().setLocked(true);
    auto store = storeWith(harness, keyring);
    QVERIFY(!store->sessionNotice());
    keyring.answer();
    QVERIFY(store->accessKeyKnown());
    QVERIFY(store->accessKey().isEmpty());
    QVERIFY(store->requiresSignIn());
    QVERIFY(store->sessionNotice());
    QCOMPARE(*store->sessionNotice(), *StoryStore::Trouble::ofKeyring(SecretStore::Reach::locked));
}

void TestSavedKey::whatIsDecidedFirstOutlivesTheLateAnswer()
{
    testsupport::StoreHarness harness;
    testsupport::HeldSecretStore keyring;
    keyring.items().set(QStringLiteral("qm-saved-key-abcdefghijklmnopqrstuvwxyz0123"), Keychain::accessKeyAccount());
    auto store = storeWith(harness, keyring);
    // A code redeemed on the sign-in screen before the keyring answered.
    testsupport::Pending<void> using_(store->use(testKey));
    QVERIFY(using_.waitUntilDone());
    QVERIFY(store->accessKeyKnown());
    QSignalSpy keys(store.get(), &StoryStore::accessKeyChanged);
    keyring.answer();
    QCOMPARE(store->accessKey(), testKey);
    QCOMPARE(keys.count(), 0);
    QCOMPARE(keyring.items().string(Keychain::accessKeyAccount()), std::optional<QString>(testKey));
}

QTEST_GUILESS_MAIN(TestSavedKey)
#include "tst_savedkey.moc"
