/*
 * Tests the billing side of the client: opening the checkout and portal pages, reading the account
 * and the plans, and recognising the links that lead back into the app. The request tests each
 * start a host and a client, wait for the call, then look at its result or error and often at what
 * the host received. Page addresses come from the host and are vetted by the client before they
 * are returned. The return-link test needs no host, as it only parses addresses.
 */
#include "accountbilling.h"
#include "buildsettings.h"
#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"

#include <QTest>

using namespace storyhost;
using testsupport::Pending;

class TestBillingRequests : public QObject {
    Q_OBJECT
private slots:
    void checkoutOpensOnlyTrustedPages();
    void thePortalToo();
    void anUnsafeDestinationIsRefused_data();
    void anUnsafeDestinationIsRefused();
    void accountAndPlansReads();
    void returnLinksOnThisBuildsHosts();
};

// The host's default page address passes the client's vetting and comes back unchanged. A plan the
// host doesn't know, "gold", fails with its 404.
void TestBillingRequests::checkoutOpensOnlyTrustedPages()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QUrl> checkout(client.checkout(QStringLiteral("quill")));
    QVERIFY(checkout.waitUntilDone());
    QCOMPARE(checkout.result(), QUrl(QStringLiteral("https://checkout.pay.quillmere.test/c/pay/quill")));
    const auto sent = host->requests().front();
    QCOMPARE(sent.path, std::string("/v1/billing/checkout"));
    // Compares the exact bytes, so the order of the keys is fixed too.
    QCOMPARE(sent.body, std::string(R"({"plan":"quill","client":"app"})"));
    QCOMPARE(sent.header("Content-Type"), std::string("application/json"));

    Pending<QUrl> unknown(client.checkout(QStringLiteral("gold")));
    QVERIFY(unknown.waitUntilDone());
    QCOMPARE(unknown.error<StoryClientError>()->status(), 404);
}

void TestBillingRequests::thePortalToo()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<QUrl> portal(client.billingPortal());
    QVERIFY(portal.waitUntilDone());
    QCOMPARE(portal.result().host(), QStringLiteral("checkout.pay.quillmere.test"));
    QCOMPARE(host->requests().front().body, std::string(R"({"client":"app"})"));
}

// Each origin breaks a different part of the rule, so a looser check would let at least one of
// them through.
void TestBillingRequests::anUnsafeDestinationIsRefused_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("other domain") << "https://evil.test";
    // The host is the accepted one; only the scheme is wrong.
    QTest::newRow("plain http") << "http://checkout.pay.quillmere.test";
    // Everything before the @ is user information, so the host here is evil.test, although the
    // text starts with the right domain.
    QTest::newRow("domain as user") << "https://pay.quillmere.test@evil.test";
    // The name ends in the letters of the right domain but has no period before them, so a plain
    // "ends with" test would accept it.
    QTest::newRow("letters without period") << "https://evilpay.quillmere.test";
}

void TestBillingRequests::anUnsafeDestinationIsRefused()
{
    QFETCH(QString, origin);
    testsupport::RunningHost host;
    VirtualClock clock;
    {
        // The guard is released at the closing brace, before either request needs the host to
        // answer.
        auto guard = host->lock();
        host->state().billingOrigin = origin.toStdString();
    }
    const auto client = clienttesting::clientFor(host, clock);
    // Both calls get their address from the same origin setting, so the vetting has to hold for
    // both.
    for (bool portal : {false, true}) {
        Pending<QUrl> link(portal ? client.billingPortal() : client.checkout(QStringLiteral("quill")));
        QVERIFY(link.waitUntilDone());
        const auto error = link.error<StoryClientError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), StoryClientError::Kind::unreadable);
        // The detail names the cause, while the description below is the general sentence used for
        // answers that can't be read.
        QCOMPARE(error->detail(), QStringLiteral("The billing host returned an unsafe destination."));
        QCOMPARE(error->errorDescription(), QStringLiteral("Quillmere sent something this version can't read."));
    }
}

void TestBillingRequests::accountAndPlansReads()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<AccountBilling::Status> account(client.account());
    QVERIFY(account.waitUntilDone());
    QCOMPARE(account.result().planName, QStringLiteral("Quill"));
    QCOMPARE(account.result().turnsIncluded, 2000);

    Pending<AccountBilling::Plans> plans(client.plans());
    QVERIFY(plans.waitUntilDone());
    // Stops the test before at(1) if the list is shorter than expected.
    QCOMPARE(plans.result().plans.size(), 3);
    QVERIFY(plans.result().plans.at(1).highlight);
    QCOMPARE(host->count("GET", "/v1/account"), 1);
    QCOMPARE(host->count("GET", "/v1/plans"), 1);

    // The plan has an id and nothing else, and this one incomplete entry makes the whole answer
    // unreadable. It comes after the counts above, because it adds another GET of the plans.
    host->script("GET", "/v1/plans", Response::json(200, Json{{"plans", Json::array({Json{{"id", "x"}}})}}));
    Pending<AccountBilling::Plans> broken(client.plans());
    QVERIFY(broken.waitUntilDone());
    QCOMPARE(broken.error<StoryClientError>()->kind(), StoryClientError::Kind::unreadable);
}

void TestBillingRequests::returnLinksOnThisBuildsHosts()
{
    // The hosts are taken from the build, so the test holds whichever addresses it was configured
    // with.
    const QString production = HostEndpoint::production().baseURL().host();
    const QString account = BuildSettings::accountHost();
    QCOMPARE(AccountBilling::checkoutReturn(QUrl(QStringLiteral("quillmere://checkout?result=portal"))),
             std::optional(AccountBilling::Return::portal));
    QCOMPARE(AccountBilling::checkoutReturn(QUrl("https://" + account + "/checkout/done?result=cancel")),
             std::optional(AccountBilling::Return::cancel));
    // A link to the done page without a result counts as done; the same path on an unknown host,
    // below, gives no value at all.
    QCOMPARE(AccountBilling::checkoutReturn(QUrl("https://" + production + "/checkout/done")),
             std::optional(AccountBilling::Return::done));
    QCOMPARE(AccountBilling::checkoutReturn(QUrl(QStringLiteral("https://elsewhere.test/checkout/done"))),
             std::optional<AccountBilling::Return>());
}

QTEST_GUILESS_MAIN(TestBillingRequests)
#include "tst_billingrequests.moc"
