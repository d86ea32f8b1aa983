#include "accounttesting.h"
#include "laterrequest.h"
#include "faults.h"
#include "keychain.h"
#include "pendingtask.h"
#include "stories.h"

#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using accounttesting::AccountSheet;
using testsupport::Pending;
using Note = AccountBackend::BillingNote;
using AccountBilling::Return;

// QTest columns and QFETCH carry their values as meta-types, and the otherReturns table holds
// optional notes. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<AccountBackend::BillingNote>)

namespace {

// Leaves every field but these three at its default, so the rows of the needsPlan table differ in
// nothing else.
AccountBilling::Status status(QString plan, QString word, bool canWrite)
{
    AccountBilling::Status s;
    s.plan = std::move(plan);
    s.status = std::move(word);
    s.canWrite = canWrite;
    return s;
}

// The id is what matters to the tests: checkout sends it as "plan", and workingPlan reports it
// while the request runs.
AccountBilling::Plan quill()
{
    AccountBilling::Plan plan;
    plan.id = QStringLiteral("quill");
    plan.name = QStringLiteral("Quill");
    return plan;
}

// Runs a confirmation loop to its end on the virtual clock: each pause is
// passed as soon as it starts. The number of pauses passed.
int runLoop(AccountSheet& sheet, Pending<void>& loop)
{
    // The sheet has paused nowhere before; a pause may begin before the loop is handed over.
    int passed = 0;
    // The longest loop here takes 14 pauses. The cap of 30 makes a loop that never ends return a
    // wrong count, which the caller's comparison catches, instead of running on.
    while (!loop.isDone() && passed < 30) {
        // `pauses` counts those begun and `passed` those already ended by the clock, so with 2
        // passed this waits for the third to begin. Advancing earlier would move the clock with no
        // pause there to end.
        if (!QTest::qWaitFor([&] { return loop.isDone() || sheet.clock.pauses > passed; }, 10000))
            break;
        // The wait also ends when the loop finishes; without this check the end would be counted
        // as one more pause.
        if (loop.isDone())
            break;
        // The step has to cover a whole pause. A longer pause would stay open, the next wait would
        // time out, and the count would come out short.
        sheet.harness.clock().advance(2000);
        ++passed;
    }
    return passed;
}

} // namespace

// QTest runs the private slots in the order they are declared; a slot with a "_data" partner runs
// once for each row of that table.
class TestAccountBackend : public QObject {
    Q_OBJECT

private slots:
    // The two answers are not opposites: an account that cannot write neither needs a plan nor
    // confirms one, so both columns are needed.
    void needsPlan_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("canWrite");
        QTest::addColumn<bool>("needsPlan");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("active paid") << "quill" << "active" << true << false << true;
        QTest::newRow("free") << "quill" << "free" << true << true << false;
        QTest::newRow("canceled") << "quill" << "canceled" << true << true << false;
        // The words are matched exactly and in lower case: "Free" is not "free", so it counts as a
        // running plan, as do "CANCELED" and the spelling "cancelled" below.
        QTest::newRow("Free in capitals") << "quill" << "Free" << true << false << true;
        QTest::newRow("CANCELED in capitals") << "quill" << "CANCELED" << true << false << true;
        QTest::newRow("cancelled, British") << "quill" << "cancelled" << true << false << true;
        // A missing plan outweighs the status: even "active" needs a plan when the plan's name is
        // empty.
        QTest::newRow("empty plan") << "" << "active" << true << true << false;
        // Without the right to write, a paid and active plan does not confirm, so a confirmation
        // loop would go on reading.
        QTest::newRow("cannot write") << "quill" << "active" << false << false << false;
        QTest::newRow("trialing") << "folio" << "trialing" << true << false << true;
    }
    void needsPlan()
    {
        QFETCH(QString, plan);
        QFETCH(QString, word);
        QFETCH(bool, canWrite);
        QFETCH(bool, needsPlan);
        QFETCH(bool, confirms);
        const auto s = status(plan, word, canWrite);
        QCOMPARE(AccountBackend::needsPlan(s), needsPlan);
        QCOMPARE(AccountBackend::confirms(s), confirms);
        // No account read yet is the same as not confirmed; this is what keeps the loop going in
        // confirmationWithoutKey.
        QVERIFY(!AccountBackend::confirms(std::nullopt));
    }

    // Signed out: no account read, plans asked without a key, the update check runs.
    void signedOutRefresh()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QCOMPARE(sheet.accountReads(), 0);
        const auto plans = sheet.host().requests("GET", "/v1/plans");
        QCOMPARE(int(plans.size()), 1);
        QVERIFY(!plans.front().hasHeader("Authorization"));
        QCOMPARE(sheet.host().count("GET", "/downloads.json"), 1);
        QCOMPARE(sheet.backend().plans().size(), 3);
        QVERIFY(!sheet.backend().account());
        QCOMPARE(sheet.backend().updateState().kind(), AppUpdate::State::Kind::current);
    }

    // The counterpart of signedOutRefresh: with a saved key the same opening reads the account
    // once and sends the key with the plans request too.
    void signedInRefresh()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        QCOMPARE(sheet.accountReads(), 1);
        QCOMPARE(sheet.host().requests("GET", "/v1/plans").front().header("Authorization"),
                 "Bearer " + std::string(storyhost::kTestAccessKey));
        QVERIFY(sheet.backend().account());
        QCOMPARE(sheet.backend().account()->planName, QStringLiteral("Quill"));
        QVERIFY(!sheet.backend().problem());
    }

    // A plan record missing one field: no plans at all, and nothing said.
    void plansMissingField()
    {
        AccountSheet sheet;
        // Scripted before the sheet opens, because opening is what asks for the plans.
        sheet.host().script("GET", "/v1/plans",
                            storyhost::faults::rawBody(200, R"({"plans":[{"id":"quill","name":"Quill","tagline":"t",)"
                                                            R"("price_cents":950,"interval":"month","turns":3,)"
                                                            R"("features":[]}]})"));
        sheet.openLoaded();
        QVERIFY(sheet.backend().plans().isEmpty());
        // A plans answer that can't be read stays silent, while a broken account answer becomes
        // the problem, as accountMissingKey shows.
        QVERIFY(!sheet.backend().problem());
        QVERIFY(sheet.backend().account());
    }

    // A broken account answer: no account, the unreadable text as the problem.
    void accountMissingKey()
    {
        AccountSheet sheet;
        sheet.account().leftOutKey = "can_write";
        sheet.openLoaded();
        QVERIFY(!sheet.backend().account());
        QCOMPARE(sheet.backend().problem(), std::optional(QStringLiteral("Quillmere sent something this version can't read.")));
        // The plans do not depend on the account read: they arrive although that one failed.
        QCOMPARE(sheet.backend().plans().size(), 3);
    }

    // A loop that is never confirmed gives up after 15 reads. The first comes at once and a pause
    // precedes each of the others, which makes 14 pauses; the note stays at confirming.
    void confirmationNeverConfirmed()
    {
        AccountSheet sheet;
        sheet.account().plan = "free";
        sheet.account().status = "free";
        sheet.openLoaded();
        // Opening has already read the account once, so the loop's own reads are counted from
        // here.
        const int before = sheet.accountReads();
        Pending<void> loop(sheet.backend().settle(Return::success));
        // Compared before the event loop turns again, so settle has to set this note during the
        // call itself and not after its first read.
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::confirming));
        QCOMPARE(runLoop(sheet, loop), 14);
        QVERIFY(loop.isDone());
        QCOMPARE(sheet.accountReads() - before, 15);
        QCOMPARE(sheet.clock.pauses, 14);
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::confirming));
    }

    // The first two reads answer "free" and each costs a pause; the third gets the host's ordinary
    // paid account and confirms. That makes 3 reads and 2 pauses.
    void confirmationOnALaterRead()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        storyhost::HostState::AccountAnswer free;
        free.plan = "free";
        free.status = "free";
        // Queued only after opening, whose own read would otherwise use up the first of the two.
        sheet.host().state().queuedAccounts = {free, free};
        const int before = sheet.accountReads();
        Pending<void> loop(sheet.backend().settle(Return::success));
        QCOMPARE(runLoop(sheet, loop), 2);
        QCOMPARE(sheet.accountReads() - before, 3);
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::subscribed));
    }

    // Reads that fail go on counting; the last failure stays as the problem.
    void confirmationThroughFailures()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        // Two failing answers, then the ordinary one: fail, pause, fail, pause, confirmed.
        sheet.host().script("GET", "/v1/account", storyhost::Response::error(500, "oops", "Broken."), 2);
        Pending<void> loop(sheet.backend().settle(Return::success));
        QCOMPARE(runLoop(sheet, loop), 2);
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::subscribed));
        // The good read at the end also clears the problem that the failures left.
        QVERIFY(!sheet.backend().problem());
    }

    // Signed out, the loop keeps its full length of 14 pauses but sends nothing to the host, and
    // the note stays at confirming.
    void confirmationWithoutKey()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        Pending<void> loop(sheet.backend().settle(Return::success));
        QCOMPARE(runLoop(sheet, loop), 14);
        QCOMPARE(sheet.clock.pauses, 14);
        QCOMPARE(sheet.accountReads(), 0);
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::confirming));
    }

    // The results other than success. In these rows a cancel replaces whatever note was there,
    // while portal and done clear only waitingForBrowser and leave a note about a subscription
    // alone.
    void otherReturns_data()
    {
        // Return is not declared as a meta-type here, so it travels as an int and is cast back
        // where settle is called.
        QTest::addColumn<int>("result");
        QTest::addColumn<std::optional<Note>>("before");
        QTest::addColumn<std::optional<Note>>("after");
        // A typed empty value: QTest compares each cell's type with its column's, and a bare
        // std::nullopt has a type of its own.
        const std::optional<Note> none;
        QTest::newRow("cancel after the browser") << int(Return::cancel) << std::optional(Note::waitingForBrowser)
                                                  << std::optional(Note::cancelled);
        QTest::newRow("cancel after subscribed") << int(Return::cancel) << std::optional(Note::subscribed)
                                                 << std::optional(Note::cancelled);
        QTest::newRow("portal after the browser") << int(Return::portal) << std::optional(Note::waitingForBrowser) << none;
        QTest::newRow("done after the browser") << int(Return::done) << std::optional(Note::waitingForBrowser) << none;
        QTest::newRow("portal keeps subscribed") << int(Return::portal) << std::optional(Note::subscribed)
                                                 << std::optional(Note::subscribed);
        QTest::newRow("done keeps confirming") << int(Return::done) << std::optional(Note::confirming)
                                               << std::optional(Note::confirming);
        QTest::newRow("done without a note") << int(Return::done) << none << none;
    }
    void otherReturns()
    {
        QFETCH(int, result);
        QFETCH(std::optional<Note>, before);
        QFETCH(std::optional<Note>, after);
        AccountSheet sheet;
        sheet.openLoaded();
        sheet.backend().setBillingNote(before);
        const int reads = sheet.accountReads();
        Pending<void> settle(sheet.backend().settle(Return(result)));
        QVERIFY(settle.waitUntilDone());
        // One read and no pause: only a success waits for the account to change.
        QCOMPARE(sheet.accountReads() - reads, 1);
        QCOMPARE(sheet.backend().billingNote(), after);
        QCOMPARE(sheet.clock.pauses, 0);
    }

    // Every new return event settles, the same result twice too; the event
    // that was there when the sheet opened does not.
    void returnEvents()
    {
        // The free plan keeps the opening read from looking like a confirmed purchase.
        AccountSheet sheet;
        sheet.account().plan = "free";
        sheet.account().status = "free";
        // Received before the sheet exists, so the store is already holding a return event when
        // the sheet opens.
        Pending<void> first(sheet.harness.store().receive(QUrl(QStringLiteral("quillmere://checkout?result=cancel"))));
        QVERIFY(first.waitUntilDone());
        QVERIFY(sheet.harness.store().billingReturn());
        sheet.openLoaded();
        QCOMPARE(sheet.backend().billingNote(), std::optional<Note>());
        // This one read belongs to the opening; settling the old event would have made a second
        // and set the cancelled note.
        QCOMPARE(sheet.accountReads(), 1);

        Pending<void> second(sheet.harness.store().receive(QUrl(QStringLiteral("quillmere://checkout?result=cancel"))));
        QTRY_COMPARE(sheet.backend().billingNote(), std::optional(Note::cancelled));
        QTRY_COMPARE(sheet.accountReads(), 2);
        // Cleared so that the next wait has something to wait for; with the old note in place it
        // would pass before the third link had any effect.
        sheet.backend().setBillingNote(std::nullopt);
        // The same link as before, so a backend that only compared results would see no change and
        // miss it.
        Pending<void> third(sheet.harness.store().receive(QUrl(QStringLiteral("quillmere://checkout?result=cancel"))));
        QTRY_COMPARE(sheet.backend().billingNote(), std::optional(Note::cancelled));
        QTRY_COMPARE(sheet.accountReads(), 3);
    }

    // Any local page can open return links by the hundred: while the account
    // is read, every later link, whatever its result, joins that one read,
    // and a success while the plan is awaited joins that wait.
    void aFloodOfReturnLinksReadsTheAccountOnceAtATime_data()
    {
        QTest::addColumn<QString>("result");
        QTest::newRow("done") << "done";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("portal") << "portal";
        QTest::newRow("success") << "success";
    }
    void aFloodOfReturnLinksReadsTheAccountOnceAtATime()
    {
        QFETCH(QString, result);
        AccountSheet sheet;
        sheet.openLoaded();
        // A starting note that each of the four results moves away from, so that the test can see
        // when the read has been followed up.
        sheet.backend().setBillingNote(Note::waitingForBrowser);
        const int before = sheet.accountReads();
        // Held only after the opening read has ended. The first link's read then stays open while
        // the other 255 arrive.
        auto held = sheet.host().hold("GET", "/v1/account");
        const QUrl link(QStringLiteral("quillmere://checkout?result=") + result);
        QList<std::shared_ptr<Pending<void>>> receiving;
        for (int i = 0; i < 256; ++i)
            receiving << std::make_shared<Pending<void>>(sheet.harness.store().receive(link));
        // Receiving a link does not wait for the account: all 256 end while the host still holds
        // its answer.
        for (const auto& each : receiving)
            QVERIFY(each->waitUntilDone());
        QTRY_COMPARE(held->arrived(), 1);
        held->release();
        // The read has ended once the note follows it (a success confirms at
        // once); every link had joined it before.
        QTRY_VERIFY(sheet.backend().billingNote() != Note::waitingForBrowser &&
                    sheet.backend().billingNote() != Note::confirming);
        // A surplus read can only be ruled out after some time has passed, so the counts are
        // compared once a later request has been answered.
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(sheet.accountReads() - before, 1);
        // Holds for success too, because the host's ordinary account is a paid one and confirms on
        // the first read.
        QCOMPARE(sheet.clock.pauses, 0);
    }

    // Coming back from the browser re-reads once, only while the note says so.
    void becomingActive()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        // Inactive and then active is one trip away and back. With no note set it must not cause a
        // read, so the count stays at the opening's 1.
        sheet.activation.observe(Qt::ApplicationInactive);
        sheet.activation.observe(Qt::ApplicationActive);
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(sheet.accountReads(), 1);

        // Now the return matters: it costs one read, from 1 to 2, and clears the note.
        sheet.backend().setBillingNote(Note::waitingForBrowser);
        sheet.activation.observe(Qt::ApplicationInactive);
        sheet.activation.observe(Qt::ApplicationActive);
        QTRY_COMPARE(sheet.backend().billingNote(), std::optional<Note>());
        QCOMPARE(sheet.accountReads(), 2);

        // A note other than waitingForBrowser causes no read and is not cleared by coming back.
        sheet.backend().setBillingNote(Note::subscribed);
        sheet.activation.observe(Qt::ApplicationInactive);
        sheet.activation.observe(Qt::ApplicationActive);
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(sheet.accountReads(), 2);
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::subscribed));
    }

    // Only a destination the client trusts is opened.
    void checkoutTrust_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("opens");
        QTest::newRow("trusted subdomain") << "https://checkout.pay.quillmere.test" << true;
        QTest::newRow("the domain itself") << "https://pay.quillmere.test" << true;
        // The host matches the first row; the scheme alone keeps it from opening.
        QTest::newRow("plain http") << "http://checkout.pay.quillmere.test" << false;
        // Ends in the same letters as pay.quillmere.test but without a dot before them, so a bare
        // comparison of endings would accept it.
        QTest::newRow("look-alike host") << "https://evilpay.quillmere.test" << false;
        // The mirror case: the name begins with the accepted domain, but its real ending is
        // example.com.
        QTest::newRow("domain as a prefix") << "https://pay.quillmere.test.example.com" << false;
        QTest::newRow("another host") << "https://example.com" << false;
    }
    void checkoutTrust()
    {
        QFETCH(QString, origin);
        QFETCH(bool, opens);
        AccountSheet sheet;
        sheet.openLoaded();
        // The host builds its checkout address from this origin, adding "/c/pay/quill" for this
        // plan.
        sheet.host().state().billingOrigin = origin.toStdString();
        Pending<void> checkout(sheet.backend().openCheckout(quill()));
        // Set during the call, before any answer, and cleared below whether or not the page opens.
        QCOMPARE(sheet.backend().workingPlan(), std::optional(QStringLiteral("quill")));
        QVERIFY(checkout.waitUntilDone());
        QCOMPARE(sheet.backend().workingPlan(), std::optional<QString>());
        const auto body = sheet.host().requests("POST", "/v1/billing/checkout").front().json();
        // Compares the whole body, so a field added to the request fails here as well.
        QCOMPARE(body.dump(), std::string(R"({"client":"app","plan":"quill"})"));
        if (opens) {
            QCOMPARE(sheet.opened, QList<QUrl>{QUrl(origin + QStringLiteral("/c/pay/quill"))});
            QCOMPARE(sheet.backend().billingNote(), std::optional(Note::waitingForBrowser));
            QVERIFY(!sheet.backend().problem());
        } else {
            QVERIFY(sheet.opened.isEmpty());
            // The waiting note belongs to a page that really opened; a refused address leaves none
            // and reads as an unreadable answer.
            QCOMPARE(sheet.backend().billingNote(), std::optional<Note>());
            QCOMPARE(sheet.backend().problem(),
                     std::optional(QStringLiteral("Quillmere sent something this version can't read.")));
        }
    }

    // A checkout the host refuses opens nothing, reports a problem and leaves the earlier note as
    // it was.
    void checkoutRefused()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        // A note is set first because, starting from none, one wrongly cleared would go unnoticed.
        sheet.backend().setBillingNote(Note::subscribed);
        sheet.host().script("POST", "/v1/billing/checkout", storyhost::Response::error(404, "plan_not_found", "No."));
        Pending<void> checkout(sheet.backend().openCheckout(quill()));
        QVERIFY(checkout.waitUntilDone());
        QVERIFY(sheet.opened.isEmpty());
        QVERIFY(sheet.backend().problem());
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::subscribed));
        QCOMPARE(sheet.backend().workingPlan(), std::optional<QString>());
    }

    void portal()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        Pending<void> portal(sheet.backend().openPortal());
        // The portal has no plan id, so the word "portal" stands in workingPlan while its request
        // runs.
        QCOMPARE(sheet.backend().workingPlan(), std::optional(QStringLiteral("portal")));
        QVERIFY(portal.waitUntilDone());
        const auto requests = sheet.host().requests("POST", "/v1/billing/portal");
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests.front().json().dump(), std::string(R"({"client":"app"})"));
        QCOMPARE(sheet.opened, QList<QUrl>{QUrl(QStringLiteral("https://checkout.pay.quillmere.test/p/session_1"))});
        QCOMPARE(sheet.backend().billingNote(), std::optional(Note::waitingForBrowser));
        QCOMPARE(sheet.backend().workingPlan(), std::optional<QString>());

        // The list keeps growing, so the page opened above would fail the emptiness check below.
        sheet.opened.clear();
        sheet.host().state().billingOrigin = "https://example.com";
        Pending<void> refused(sheet.backend().openPortal());
        QVERIFY(refused.waitUntilDone());
        QVERIFY(sheet.opened.isEmpty());
        QCOMPARE(sheet.backend().problem(), std::optional(QStringLiteral("Quillmere sent something this version can't read.")));
    }

    // A plan chosen while signed out waits for the key, then opens once.
    void pendingPlan()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        // Has to listen before choose is called, since the signal comes during that call.
        QSignalSpy asked(&sheet.backend(), &AccountBackend::signInRequested);
        Pending<void> choose(sheet.backend().choose(quill()));
        // Signed out, choose ends at once: it keeps the plan and asks for sign-in without a
        // request to the host.
        QVERIFY(choose.isDone());
        QCOMPARE(asked.count(), 1);
        QVERIFY(sheet.backend().pendingPlan());
        QCOMPARE(sheet.host().count("POST", "/v1/billing/checkout"), 0);

        // The sign-in screen closed right after its code, before the key was adopted.
        sheet.backend().signInClosed(true);
        // Closing with true means that a key is on its way, so the plan is kept;
        // pendingPlanForgotten shows the other case.
        QVERIFY(sheet.backend().pendingPlan());
        sheet.backend().adoptKey(QString::fromLatin1(storyhost::kTestAccessKey));
        QTRY_COMPARE(sheet.opened.size(), 1);
        QCOMPARE(sheet.host().count("POST", "/v1/billing/checkout"), 1);
        QCOMPARE(sheet.accountReads(), 1);
        const auto order = sheet.host().requests();
        // Finds where each request stands in the host's log. A request not found leaves -1, and
        // either missing one fails the check after the loop.
        int accountAt = -1, checkoutAt = -1;
        for (int i = 0; i < int(order.size()); ++i) {
            if (order[i].path == "/v1/account")
                accountAt = i;
            if (order[i].path == "/v1/billing/checkout")
                checkoutAt = i;
        }
        QVERIFY(accountAt >= 0 && accountAt < checkoutAt);
        QVERIFY(!sheet.backend().pendingPlan());
        // Gives a second checkout the time to show before the count is compared again.
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(sheet.host().count("POST", "/v1/billing/checkout"), 1);
    }

    // Closing the sign-in screen with false drops the chosen plan, so a key adopted later has no
    // checkout left to open.
    void pendingPlanForgotten()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        Pending<void> choose(sheet.backend().choose(quill()));
        sheet.backend().signInClosed(false);
        QVERIFY(!sheet.backend().pendingPlan());
        QCOMPARE(sheet.host().requests("POST", "/v1/billing/checkout").size(), size_t(0));
    }

    void signOut()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        QVERIFY(sheet.harness.secrets().string(Keychain::accessKeyAccount()));
        Pending<void> out(sheet.backend().signOut());
        QVERIFY(out.waitUntilDone());
        const auto signouts = sheet.host().requests("POST", "/v1/auth/signout");
        QCOMPARE(int(signouts.size()), 1);
        // The request still has to carry the key, so the key may be dropped only once the request
        // has been put together.
        QCOMPARE(signouts.front().header("Authorization"), "Bearer " + std::string(storyhost::kTestAccessKey));
        QVERIFY(!sheet.harness.secrets().string(Keychain::accessKeyAccount()));
        QVERIFY(sheet.harness.store().requiresSignIn());
        QVERIFY(!sheet.backend().account());
        QVERIFY(!sheet.backend().isSignedIn());
    }

    void recheckUpdate()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        QCOMPARE(sheet.backend().updateState().kind(), AppUpdate::State::Kind::current);
        // Scripted after opening, so the first check succeeds and only the repeated one fails.
        sheet.host().script("GET", "/downloads.json", storyhost::Response::error(500, "oops", "Broken."));
        Pending<void> check(sheet.backend().recheckUpdate());
        // A check asked for by the reader shows at once, unlike the one within a refresh in the
        // next test.
        QCOMPARE(sheet.backend().updateState().kind(), AppUpdate::State::Kind::checking);
        QVERIFY(check.waitUntilDone());
        QCOMPARE(sheet.backend().updateState().kind(), AppUpdate::State::Kind::unavailable);
    }

    // A refresh keeps the last update state until its own check ends.
    void refreshKeepsUpdateState()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        QSignalSpy changed(&sheet.backend(), &AccountBackend::changed);
        QList<AppUpdate::State::Kind> seen;
        // Notes the state at each change, because a short spell of checking would be over by the
        // time the refresh ends.
        connect(&sheet.backend(), &AccountBackend::changed, this,
                [&] { seen << sheet.backend().updateState().kind(); });
        Pending<void> refresh(sheet.backend().refresh());
        QVERIFY(refresh.waitUntilDone());
        QVERIFY(!seen.contains(AppUpdate::State::Kind::checking));
    }

    // A read asked for without a token of its own (the sheet's "Try again",
    // a new key, a return from the browser) ends when the sheet goes: it is
    // not left waiting on a host that has not answered, or on a retry's pause.
    void readsEndWithTheBackend_data()
    {
        QTest::addColumn<bool>("wholeRefresh");
        QTest::newRow("refresh") << true;
        QTest::newRow("account only") << false;
    }
    void readsEndWithTheBackend()
    {
        QFETCH(bool, wholeRefresh);
        AccountSheet sheet;
        sheet.openLoaded();
        auto held = sheet.host().hold("GET", "/v1/account");
        const int reads = sheet.accountReads();
        Pending<void> read(wholeRefresh ? sheet.backend().refresh() : sheet.backend().refreshAccount());
        // Closing must cut off a read already under way, so this waits until the request has
        // reached the host.
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(sheet.accountReads(), reads + 1);
        sheet.view.reset();
        // Ended by the cancellation alone: the host still holds its answer.
        QVERIFY(read.waitUntilDone());
        held->release();
    }

    // Sheets closed mid-way: nothing is written, the store's work still ends.
    void closedMidway_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("checkout") << "checkout";
        QTest::newRow("confirmation") << "confirmation";
        QTest::newRow("sign-out") << "signout";
        QTest::newRow("opening refresh") << "refresh";
    }
    void closedMidway()
    {
        QFETCH(QString, what);
        AccountSheet sheet;
        // Branches off before openLoaded, because here the opening itself is interrupted: its
        // account read is held first, and the sheet then closes on it.
        if (what == QLatin1String("refresh")) {
            auto held = sheet.host().hold("GET", "/v1/account");
            sheet.open();
            QTRY_COMPARE(held->arrived(), 1);
            sheet.view.reset();
            held->release();
            // The late answer arrives with no sheet left to receive it; the case passes if the
            // store still answers a request afterwards.
            QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
            return;
        }
        sheet.openLoaded();
        if (what == QLatin1String("checkout")) {
            auto held = sheet.host().hold("POST", "/v1/billing/checkout");
            sheet.backend().openCheckout(quill());
            QTRY_COMPARE(held->arrived(), 1);
            sheet.view.reset();
            held->release();
            // A checkout once begun still opens its page after the sheet has closed.
            QTRY_COMPARE(sheet.opened.size(), 1);
        } else if (what == QLatin1String("confirmation")) {
            sheet.account().plan = "free";
            sheet.account().status = "free";
            Pending<void> loop(sheet.backend().settle(Return::success));
            // Waits for the first pause, so that the sheet closes between two reads and not during
            // one.
            QTRY_COMPARE(sheet.clock.pauses, 1);
            const int reads = sheet.accountReads();
            sheet.view.reset();
            // Far beyond one pause: a loop that had outlived the sheet would wake and read again,
            // which the count below would show.
            sheet.harness.clock().advance(60'000);
            // The loop has ended: no read of it can come after this.
            QVERIFY(loop.waitUntilDone());
            QCOMPARE(sheet.accountReads(), reads);
        } else {
            auto held = sheet.host().hold("POST", "/v1/auth/signout");
            sheet.backend().signOut();
            QTRY_COMPARE(held->arrived(), 1);
            sheet.view.reset();
            held->release();
            // Sign-out belongs to the store, so it finishes without the sheet and the saved key
            // goes too.
            QTRY_VERIFY(sheet.harness.store().requiresSignIn());
            QVERIFY(!sheet.harness.secrets().string(Keychain::accessKeyAccount()));
        }
    }
};

// The moc file is included after this because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestAccountBackend)
#include "tst_accountbackend.moc"
