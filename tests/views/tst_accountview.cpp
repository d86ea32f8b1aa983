/*
 * Exercises the account sheet through Qt Test: some tests build one card from plain values and
 * inspect its labels and buttons, while most open a whole AccountSheet against a test host, click
 * as a reader would, and compare what is shown with the requests the host counted. Host state,
 * scripted answers and the running build number are set before the load or click that will use
 * them. A plain check straight after a click covers what changes at once; the QTRY checks run the
 * event loop until a reply has been handled. The sheet rebuilds its rows as its state changes, so
 * controls are looked up again after a wait.
 */
#include "account/accountsummary.h"
#include "laterrequest.h"
#include "account/plancard.h"
#include "heardwords.h"
#include "account/playermemoryview.h"
#include "accounttesting.h"
#include "inkfield.h"
#include "notice.h"
#include "problemvoice.h"
#include "pendingtask.h"
#include "signin/signinview.h"
#include "smallcontrols.h"
#include "stories.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <regex>

using accounttesting::AccountSheet;
using testsupport::Pending;
using Note = AccountBackend::BillingNote;

namespace {

// Makes a plan whose name is its id in capitals, so "quill" shows as "QUILL" and the two can't be
// mistaken for each other in a check. The tagline carries markup, which lets planCard() see
// whether it is shown literally. The price is the same for all plans made here.
AccountBilling::Plan plan(QString id, QString interval, QStringList features = {}, bool highlight = false)
{
    AccountBilling::Plan p;
    p.id = id;
    p.name = id.toUpper();
    p.tagline = QStringLiteral("For <b>every</b> reader.");
    p.priceCents = 950;
    p.interval = std::move(interval);
    p.features = std::move(features);
    p.highlight = highlight;
    return p;
}

// The code the stand-in host last "e-mailed", read from its log.
QString mailedCode(storyhost::StoryHost& host)
{
    // The lines are kept in a local because the match found below points into the string it
    // searched; that string has to outlive the match.
    const auto lines = host.logLines();
    // Six digits after "code " are captured on their own, so a line holding "code 123456" yields
    // "123456". Being static, the pattern is compiled once although the caller polls this
    // function.
    static const std::regex pattern("code ([0-9]{6})");
    // Walks from the newest line back, so a second code sent in the same test wins over the first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::smatch match;
        if (std::regex_search(*it, match, pattern))
            return QString::fromStdString(match[1].str());
    }
    // An empty result means no code has been logged yet, which lets planThroughSignIn() poll until
    // one arrives.
    return {};
}

// Collects text from labels at any depth, whether or not they are visible, in the order
// findChildren() meets them. Labels without text are skipped, so a position in the list counts
// filled labels; summary() relies on this when it reads entries 0 and 1.
QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestAccountView : public QObject {
    Q_OBJECT

private slots:
    // The match on the interval is exact: lower-case "month" becomes " a month", while other words
    // follow a space just as they came. "Month" therefore gives " Month", and an empty interval
    // leaves the bare space.
    void priceLine_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("month") << "month" << " a month";
        QTest::newRow("Month in capitals") << "Month" << " Month";
        QTest::newRow("year") << "year" << " year";
        QTest::newRow("empty") << "" << " ";
    }
    void priceLine()
    {
        QFETCH(QString, interval);
        QFETCH(QString, suffix);
        const auto p = plan(QStringLiteral("quill"), interval);
        // The amount comes from priceText() on both sides, so this test fixes the suffix and
        // leaves the formatting of the money alone.
        QCOMPARE(PlanCard::priceLine(p), p.priceText() + suffix);
    }

    void planCard()
    {
        // One feature holds markup and the plan is highlighted, so this card covers literal text
        // and the filled button together.
        const auto p = plan(QStringLiteral("quill"), QStringLiteral("month"),
                            {QStringLiteral("300 passages"), QStringLiteral("<i>Scene</i> images")}, true);
        PlanCard card(p, {});
        const QStringList texts = labelTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("QUILL")));
        QVERIFY(texts.contains(QStringLiteral("<i>Scene</i> images")));
        QVERIFY(texts.contains(QStringLiteral("For <b>every</b> reader.")));
        // QLabel::text() returns the string that was set even when the label renders it as rich
        // text, so the checks above can't tell the two apart. The format must be PlainText, since
        // QLabel's default would guess and could treat "<b>every</b>" as bold.
        for (QLabel* label : card.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(card.findChildren<FeatureRow*>().size(), 2);
        QCOMPARE(card.button()->objectName(), QStringLiteral("account.plan.quill"));
        QCOMPARE(card.button()->text(), QStringLiteral("Choose QUILL"));
        QVERIFY(card.button()->buttonStyle().filled);
        QVERIFY(card.button()->isEnabled());

        // The opposite case: no features, no highlight, and a checkout under way. "Opening…" then
        // replaces "Choose FOLIO", and the button is neither filled nor enabled.
        PlanCard bare(plan(QStringLiteral("folio"), QStringLiteral("year")), {.opening = true, .disabled = true});
        QCOMPARE(bare.findChildren<FeatureRow*>().size(), 0);
        QCOMPARE(bare.button()->text(), QStringLiteral("Opening…"));
        QVERIFY(!bare.button()->isEnabled());
        QVERIFY(!bare.button()->buttonStyle().filled);
    }

    void summary_data()
    {
        // The first four columns go into the billing status; "name" is the heading expected from
        // it, and "usage" and "renewal" say whether those optional lines should exist.
        QTest::addColumn<QString>("planName");
        QTest::addColumn<qint64>("included");
        QTest::addColumn<QString>("renewsAt");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usage");
        QTest::addColumn<bool>("renewal");
        QTest::newRow("paid") << "Quill" << qint64(2000) << "2026-12-12T10:00:00Z" << false << "Quill" << true << true;
        // An empty plan name is shown as "Free"; the usage line still appears because 30 turns are
        // included.
        QTest::newRow("no name") << "" << qint64(30) << "2026-12-12T10:00:00Z" << false << "Free" << true << true;
        // With nothing included there is no allowance to measure against, so the usage line is
        // left out even though summary() sets three used turns.
        QTest::newRow("nothing included") << "Quill" << qint64(0) << "2026-12-12T10:00:00Z" << false << "Quill" << false
                                          << true;
        // A renewal date that can't be read as a time gives no renewal line rather than showing
        // the raw words. The empty date in the next row ends the same way.
        QTest::newRow("unreadable renewal") << "Quill" << qint64(10) << "next week" << false << "Quill" << true << false;
        QTest::newRow("paused") << "<b>Quill</b>" << qint64(10) << "" << true << "<b>Quill</b>" << true << false;
    }
    void summary()
    {
        QFETCH(QString, planName);
        QFETCH(qint64, included);
        QFETCH(QString, renewsAt);
        QFETCH(bool, paused);
        QFETCH(QString, name);
        QFETCH(bool, usage);
        QFETCH(bool, renewal);
        AccountBilling::Status status;
        // The address contains a link tag, which must come out as ordinary characters in the card.
        status.email = QStringLiteral("<a href='x'>reader</a>@example.test");
        status.planName = planName;
        status.turnsUsed = 3;
        status.turnsIncluded = included;
        status.renewsAt = renewsAt;
        status.paused = paused;
        AccountSummary card(status);
        const QStringList texts = labelTexts(&card);
        // Order matters here: the plan name is the first filled label and the address the second,
        // so a new label placed above them would shift both positions.
        QCOMPARE(texts.value(0), name);
        QCOMPARE(texts.value(1), status.email);
        // When there is no usage text, "-" is searched for instead. No label may consist of that
        // dash, so the search gives false and agrees with usage being false; otherwise the real
        // usage line has to be on the card.
        QCOMPARE(texts.contains(status.usageText().value_or(QStringLiteral("-"))), usage);
        QCOMPARE(status.usageText().has_value(), usage);
        QCOMPARE(status.renewalText().has_value(), renewal);
        if (renewal)
            QVERIFY(texts.contains(*status.renewalText()));
        QCOMPARE(texts.contains(QStringLiteral("Writing is paused for everyone just now.")), paused);
        // The plain-text rule covers the whole card, and the label holding the address must also
        // let the reader select it with the mouse.
        for (QLabel* label : card.findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            if (label->text() == status.email)
                QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
    }

    void availability()
    {
        // A five-digit build shows that the number is written without grouping: "build 12345", not
        // "build 12,345".
        AppUpdate::Release release;
        release.version = QStringLiteral("2.4");
        release.build = 12345;
        QCOMPARE(AccountView::availabilityText(release), QStringLiteral("Quillmere 2.4, build 12345, is available."));
    }

    // While loading: header, status line, notices, rule and updates only.
    void loading()
    {
        // open() is used instead of openLoaded(), and nothing below runs the event loop before the
        // last line, so the checks see the sheet before its replies have been handled.
        AccountSheet sheet;
        sheet.open();
        QVERIFY(sheet.backend().isLoading());
        QCOMPARE(sheet.find<QLabel>("account.title")->text(), QStringLiteral("Account"));
        QVERIFY(sheet.find("account.connectionStatus"));
        QVERIFY(sheet.texts().contains(QStringLiteral("Opening your account…")));
        QVERIFY(sheet.texts().contains(QStringLiteral("Checking for a newer build…")));
        // These controls depend on knowing whether the reader is signed in or what the update
        // check found, so none of them may appear yet.
        QVERIFY(!sheet.find("account.playerMemory"));
        QVERIFY(!sheet.find("account.signIn"));
        QVERIFY(!sheet.find("account.signOut"));
        QVERIFY(!sheet.find("account.checkUpdate"));
        QVERIFY(sheet.view->findChild<Rule*>());
        // The load started by open() is allowed to finish before the sheet is destroyed at the end
        // of the test.
        sheet.waitLoaded();
    }

    void signedOut()
    {
        // Having no saved key is what makes this sheet start signed out.
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QCOMPARE(sheet.find<QLabel>("account.title")->text(), QStringLiteral("Sign in"));
        QVERIFY(sheet.texts().contains(QStringLiteral("Sign in or create an account with a code we email you.")));
        QVERIFY(!sheet.find("account.playerMemory"));
        QVERIFY(sheet.find("account.signIn"));
        QVERIFY(sheet.find("account.plan.quill"));
        // Without a key there is nothing to read an account with, so no such request goes out. The
        // plans and the update check need no key and still load.
        QCOMPARE(sheet.accountReads(), 0);
        QVERIFY(sheet.find("account.checkUpdate"));
    }

    // A failed read: the trouble notice on top, "Check again" reads the account only.
    void failedRead()
    {
        AccountSheet sheet;
        // The failure is scripted for two reads: the one while opening and the one from "Check
        // again". The third, from "Try again", gets the host's normal answer, which is how the
        // test reaches the recovered state.
        sheet.host().script("GET", "/v1/account", storyhost::Response::error(500, "oops", "Broken."), 2);
        sheet.openLoaded();
        const QStringList texts = sheet.texts();
        QVERIFY(texts.contains(*sheet.backend().problem()));
        QVERIFY(texts.contains(QStringLiteral("Quillmere could not read your account just now.")));
        // A failed account read does not sign the reader out: the player memory button stays. The
        // sign-out button is missing until the account has been read.
        QVERIFY(sheet.find("account.playerMemory"));
        QVERIFY(!sheet.find("account.signOut"));
        QVERIFY(sheet.button(QStringLiteral("Try again")));
        // The count is remembered rather than assumed, so the checks below measure just what the
        // two buttons add.
        const int plans = sheet.host().count("GET", "/v1/plans");
        QTest::mouseClick(sheet.button(QStringLiteral("Check again")), Qt::LeftButton);
        QTRY_COMPARE(sheet.accountReads(), 2);
        // That something was not requested can't be waited for. The counts are compared after a
        // further request has been answered, which gives a stray plans or downloads request the
        // chance to show up first.
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(sheet.host().count("GET", "/v1/plans"), plans);
        QCOMPARE(sheet.host().count("GET", "/downloads.json"), 1);

        // "Try again" refreshes the whole sheet; the account reads now.
        QTest::mouseClick(sheet.button(QStringLiteral("Try again")), Qt::LeftButton);
        QTRY_VERIFY(sheet.find("account.signOut"));
        // One more plans request proves that "Try again" reloaded more than the account, unlike
        // "Check again" above.
        QCOMPARE(sheet.host().count("GET", "/v1/plans"), plans + 1);
        QVERIFY(!sheet.texts().contains(QStringLiteral("Quillmere could not read your account just now.")));
    }

    // Needs a plan: the chooser; otherwise "Manage plan and payment".
    void chooserOrManage_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("chooser");
        // Either a "free" or "canceled" status or an empty plan id leads to the chooser. The
        // comparison is case-sensitive, so plan "quill" with status "FREE" or "Canceled" counts as
        // a running plan and gets the manage button.
        QTest::newRow("free") << "free" << "free" << true;
        QTest::newRow("canceled") << "quill" << "canceled" << true;
        QTest::newRow("empty plan") << "" << "active" << true;
        QTest::newRow("active") << "quill" << "active" << false;
        QTest::newRow("FREE in capitals") << "quill" << "FREE" << false;
        QTest::newRow("Canceled capitalised") << "quill" << "Canceled" << false;
    }
    void chooserOrManage()
    {
        QFETCH(QString, plan);
        QFETCH(QString, word);
        QFETCH(bool, chooser);
        AccountSheet sheet;
        // The host's account is changed before the sheet opens, because the sheet reads it while
        // loading.
        sheet.account().plan = plan.toStdString();
        sheet.account().status = word.toStdString();
        sheet.openLoaded();
        // The two controls exclude each other: with chooser true the plan cards exist and the
        // manage button does not, and the other way round.
        QCOMPARE(bool(sheet.find("account.managePlan")), !chooser);
        QCOMPARE(bool(sheet.find("account.plan.quill")), chooser);
        QVERIFY(sheet.find("account.signOut"));
        QVERIFY(sheet.find("account.playerMemory"));
    }

    // An empty plan list leaves the chooser's label alone.
    void chooserWithoutPlans()
    {
        AccountSheet sheet;
        sheet.account().status = "free";
        // Both scripted failures concern the plan list alone, while the account reads normally and
        // asks for the chooser.
        sheet.host().script("GET", "/v1/plans", storyhost::Response::error(500, "oops", "Broken."), 2);
        sheet.openLoaded();
        // A plan list that could not be fetched is not raised as a problem; the reader just finds
        // no cards under the label.
        QVERIFY(!sheet.backend().problem());
        bool label = false;
        for (SectionLabel* l : sheet.view->findChildren<SectionLabel*>())
            label = label || l->shownText() == QStringLiteral("CHOOSE A PLAN");
        QVERIFY(label);
        QCOMPARE(sheet.view->findChildren<PlanCard*>().size(), 0);
    }

    // "Opening…" on the pressed card only, every card and the portal disabled meanwhile.
    void checkoutButtons()
    {
        AccountSheet sheet;
        sheet.account().status = "free";
        sheet.openLoaded();
        // The checkout reply is held back, which freezes the sheet between the click and the link
        // so that this short-lived state can be inspected.
        auto held = sheet.host().hold("POST", "/v1/billing/checkout");
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.folio"), Qt::LeftButton);
        // Both buttons are looked up after the click, because the click may already have rebuilt
        // the cards. For the same reason these pointers are not used once the reply is released;
        // the checks at the end find the button afresh.
        auto* folio = sheet.find<EmberButton>("account.plan.folio");
        auto* quill = sheet.find<EmberButton>("account.plan.quill");
        QCOMPARE(folio->text(), QStringLiteral("Opening…"));
        QCOMPARE(quill->text(), QStringLiteral("Choose Quill"));
        QVERIFY(!folio->isEnabled());
        QVERIFY(!quill->isEnabled());
        QVERIFY(!sheet.find<EmberButton>("account.plan.free")->isEnabled());
        held->release();
        QTRY_VERIFY(sheet.find("account.waitingForBrowser"));
        QCOMPARE(sheet.opened.size(), 1);
        QVERIFY(sheet.texts().contains(QStringLiteral("Finish in your browser.")));
        QVERIFY(sheet.texts().contains(QStringLiteral("Quillmere checks your plan when you come back.")));
        // Once the link has been handed over the cards work again, so a reader who closed the
        // browser page can start another checkout.
        QVERIFY(sheet.find<EmberButton>("account.plan.folio")->isEnabled());
        QCOMPARE(sheet.find<EmberButton>("account.plan.folio")->text(), QStringLiteral("Choose Folio"));
    }

    void refusedCheckoutShowsProblem()
    {
        AccountSheet sheet;
        sheet.account().status = "free";
        sheet.openLoaded();
        // From here on the host gives out checkout links on plain http. The sheet treats such a
        // link as an unreadable answer: it shows the problem, opens nothing and enables the card
        // again. The change comes after loading because it concerns the checkout reply alone.
        sheet.host().state().billingOrigin = "http://checkout.pay.quillmere.test";
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        QTRY_VERIFY(sheet.texts().contains(QStringLiteral("Quillmere sent something this version can't read.")));
        QVERIFY(sheet.opened.isEmpty());
        QVERIFY(sheet.find<EmberButton>("account.plan.quill")->isEnabled());
        QVERIFY(!sheet.find("account.waitingForBrowser"));
    }

    // A browser that does not take the link: no "Finish in your browser.", but
    // a notice that says so with the link to copy, for the checkout, the
    // billing portal and the update download alike.
    void linksTheBrowserRefusesAreOfferedToCopy()
    {
        // The running build is 12344 and the host offers 12345, so the update row has a download
        // button besides the plan cards.
        AccountSheet sheet({}, 12344);
        sheet.account().status = "free";
        sheet.host().state().downloads["macos"]["build"] = 12345;
        sheet.host().state().downloads["macos"]["url"] = "https://downloads.example/quillmere.tar.gz";
        // A refused link is still recorded in sheet.opened, so the list counts attempts and not
        // successes. That is how the test learns which link the notice should offer.
        sheet.browserTakesLinks = false;
        sheet.openLoaded();
        // Checks the notice for one refused link: its message, the link at the end of its detail,
        // and the button that copies it.
        const auto expectCopyable = [&sheet](const QUrl& link) {
            QTRY_VERIFY(sheet.find<Notice>("account.linkNotOpened"));
            auto* notice = sheet.find<Notice>("account.linkNotOpened");
            QCOMPARE(notice->messageLabel()->text(), QStringLiteral("Quillmere couldn’t open your browser."));
            QVERIFY(notice->detailLabel()->text().endsWith(link.toString()));
            QVERIFY(!sheet.find("account.waitingForBrowser"));
            // The clipboard is shared by the whole process. Clearing it first means a copy left by
            // an earlier call can't satisfy the comparison below.
            QGuiApplication::clipboard()->clear();
            QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), link.toString());
        };
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        QTRY_COMPARE(sheet.opened.size(), 1);
        QCOMPARE(sheet.opened.front().host(), QStringLiteral("checkout.pay.quillmere.test"));
        expectCopyable(sheet.opened.front());
        QVERIFY(sheet.find<EmberButton>("account.plan.quill")->isEnabled());

        QTest::mouseClick(sheet.button(QStringLiteral("Download update")), Qt::LeftButton);
        QTRY_COMPARE(sheet.opened.size(), 2);
        QCOMPARE(sheet.opened.back(), QUrl(QStringLiteral("https://downloads.example/quillmere.tar.gz")));
        expectCopyable(sheet.opened.back());

        // The portal, on a paid plan.
        sheet.account().status = "active";
        sheet.account().plan = "quill";
        // The account was changed on the host after the sheet had loaded, so it has to be read
        // again before the sheet swaps the chooser for the manage button.
        Pending<void> reread(sheet.backend().refreshAccount());
        QVERIFY(reread.waitUntilDone());
        QTRY_VERIFY(sheet.find<EmberButton>("account.managePlan"));
        // mouseClick() aims at the middle of the widget. The button has only just been created, so
        // the pending layout requests are delivered first to give it its real position and size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::mouseClick(sheet.find<EmberButton>("account.managePlan"), Qt::LeftButton);
        QTRY_COMPARE(sheet.opened.size(), 3);
        expectCopyable(sheet.opened.back());
        // A browser that takes the next link clears the notice.
        sheet.browserTakesLinks = true;
        QTest::mouseClick(sheet.find<EmberButton>("account.managePlan"), Qt::LeftButton);
        QTRY_VERIFY(sheet.find("account.waitingForBrowser"));
        QVERIFY(!sheet.find("account.linkNotOpened"));
        // And one that refuses after it leaves nothing to wait for in the browser.
        sheet.browserTakesLinks = false;
        QTest::mouseClick(sheet.find<EmberButton>("account.managePlan"), Qt::LeftButton);
        // The count is five because attempts add up: checkout, download, the first portal link,
        // the portal link the browser took, and this refused one.
        QTRY_COMPARE(sheet.opened.size(), 5);
        expectCopyable(sheet.opened.back());
    }

    // Each trouble notice is heard once, in the words it shows, as it comes:
    // not again as the sheet's rows are made again around it, but again when
    // it went and comes back.
    void troublesAreHeardOnceAsTheyCome()
    {
        // The recorder must exist before the sheet does, since the first trouble is announced
        // while the sheet is still loading.
        testsupport::HeardWords heard;
        AccountSheet sheet;
        sheet.account().status = "free";
        // As in failedRead(), the opening read and "Check again" fail, and the read from "Try
        // again" succeeds.
        sheet.host().script("GET", "/v1/account", storyhost::Response::error(500, "oops", "Broken."), 2);
        sheet.openLoaded();
        const QString unread = QStringLiteral("Quillmere could not read your account just now.");
        const QString problem = *sheet.backend().problem();
        // The failure stands while the rest of the sheet loads; the account's
        // own line follows once the sheet has loaded.
        QCOMPARE(heard.texts, (QStringList{problem, unread}));

        // Read again and refused again: the same notices stay, nothing new.
        QTest::mouseClick(sheet.button(QStringLiteral("Check again")), Qt::LeftButton);
        QTRY_COMPARE(sheet.accountReads(), 2);
        QVERIFY(testsupport::laterRequestAnswered(sheet.harness.store()));
        QCOMPARE(heard.texts, (QStringList{problem, unread}));

        // Gone with a read that worked; a refused checkout is a new trouble.
        QTest::mouseClick(sheet.button(QStringLiteral("Try again")), Qt::LeftButton);
        // The plan button exists only after the account has been read as free, so waiting for it
        // also waits for the failed-read notice to go.
        QTRY_VERIFY(sheet.find("account.plan.quill"));
        sheet.host().state().billingOrigin = "http://checkout.pay.quillmere.test";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        const QString unreadable = QStringLiteral("Quillmere sent something this version can't read.");
        // Comparing the whole list checks two things at once: the new trouble is added at the end,
        // and the two earlier ones are not repeated while the rows change.
        QTRY_COMPARE(heard.texts, (QStringList{problem, unread, unreadable}));

        // A link the browser would not take is told with the link to copy.
        sheet.host().state().billingOrigin = "https://checkout.pay.quillmere.test";
        sheet.browserTakesLinks = false;
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        QTRY_VERIFY(sheet.find<Notice>("account.linkNotOpened"));
        // The fourth entry is the link notice, after problem, unread and unreadable. Its spoken
        // words must equal what wordsOf() takes from the visible notice, so the two can't drift
        // apart.
        QTRY_COMPARE(heard.texts.size(), 4);
        QCOMPARE(heard.texts.back(), ProblemVoice::wordsOf(sheet.find<Notice>("account.linkNotOpened")));
        QVERIFY(heard.texts.back().startsWith(QStringLiteral("Quillmere couldn’t open your browser.")));
    }

    void manageDisabledWhileOpening()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        // Holding the portal reply keeps the sheet in its opening state. The button has to be
        // disabled during that time, or a second press could ask for another portal link.
        auto held = sheet.host().hold("POST", "/v1/billing/portal");
        QTest::mouseClick(sheet.find<EmberButton>("account.managePlan"), Qt::LeftButton);
        QVERIFY(!sheet.find<EmberButton>("account.managePlan")->isEnabled());
        held->release();
        QTRY_VERIFY(sheet.find<EmberButton>("account.managePlan")->isEnabled());
        QCOMPARE(sheet.opened.size(), 1);
    }

    void billingNotes_data()
    {
        // The note travels through the table as an int, which Qt Test can store without
        // registering the enum, and is cast back in billingNotes().
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("action");
        QTest::newRow("subscribed") << int(Note::subscribed) << "account.subscribed" << "You're subscribed."
                                    << "Your plan is active. Go write." << false;
        QTest::newRow("confirming") << int(Note::confirming) << "account.confirming" << "Payment received."
                                    << "Your plan will show here in a moment." << true;
        // This note has neither an object name nor a detail, so the empty strings are the expected
        // values and not gaps in the table.
        QTest::newRow("cancelled") << int(Note::cancelled) << "" << "No payment was taken." << "" << false;
        QTest::newRow("waiting") << int(Note::waitingForBrowser) << "account.waitingForBrowser"
                                 << "Finish in your browser." << "Quillmere checks your plan when you come back." << false;
    }
    void billingNotes()
    {
        QFETCH(int, note);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(bool, action);
        AccountSheet sheet;
        sheet.openLoaded();
        // The note is set directly on the backend, which tests how it is displayed without going
        // through a payment.
        sheet.backend().setBillingNote(Note(note));
        Notice* shown = nullptr;
        // The notice is searched for by its message because the cancelled one has no object name
        // to find it by.
        for (Notice* n : sheet.view->findChildren<Notice*>())
            if (n->messageLabel()->text() == message)
                shown = n;
        QVERIFY(shown);
        QCOMPARE(shown->kind(), Notice::Kind::info);
        QCOMPARE(shown->objectName(), name);
        // A notice without a detail may have no detail label at all, so a null label is compared
        // as an empty string.
        QCOMPARE(shown->detailLabel() ? shown->detailLabel()->text() : QString(), detail);
        QCOMPARE(shown->actionButton() != nullptr, action);
        // Of these notes just "confirming" has a button. Pressing it reads the account once more,
        // and since the host reports an active plan, the note turns into "subscribed".
        if (action) {
            const int reads = sheet.accountReads();
            QTest::mouseClick(shown->actionButton(), Qt::LeftButton);
            QTRY_VERIFY(sheet.find("account.subscribed"));
            QCOMPARE(sheet.accountReads(), reads + 1);
        }
    }

    // A plan chosen while signed out opens the sign-in sheet and sends nothing.
    void planBeforeSignIn()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        QTRY_VERIFY(sheet.view->signInSheet());
        QDialog* dialog = sheet.view->signInSheet();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<SignInView*>());
        QCOMPARE(sheet.host().count("POST", "/v1/billing/checkout"), 0);
        // The choice is remembered rather than sent, so that it can be taken up after signing in,
        // as planThroughSignIn() shows.
        QVERIFY(sheet.backend().pendingPlan());
        // Closing the sign-in sheet also drops the remembered plan; otherwise a later sign-in for
        // another reason would open a checkout the reader had given up.
        dialog->reject();
        QTRY_VERIFY(!sheet.view->signInSheet());
        QVERIFY(!sheet.backend().pendingPlan());
    }

    // Signing in with a code on the sheet's sign-in screen: the key is adopted,
    // the sheet refreshes, then the plan chosen before opens exactly once.
    void planThroughSignIn()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.plan.quill"), Qt::LeftButton);
        QTRY_VERIFY(sheet.view->signInSheet());
        QDialog* dialog = sheet.view->signInSheet();
        auto* email = dialog->findChild<QLineEdit*>(QStringLiteral("signin.email"));
        QVERIFY(email);
        email->setFocus();
        QTest::keyClicks(email, QStringLiteral("reader@quillmere.test"));
        QTest::mouseClick(dialog->findChild<EmberButton*>(QStringLiteral("signin.send")), Qt::LeftButton);
        QTRY_COMPARE(sheet.host().count("POST", "/v1/auth/link"), 1);
        QString code;
        // The assignment sits inside the condition on purpose of polling: it runs again on each
        // try, so code holds the mailed digits as soon as they are logged. The request count can
        // reach 1 before that line is written.
        QTRY_VERIFY(!(code = mailedCode(sheet.host())).isEmpty());
        auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("signin.code"));
        // The code field is already in the dialog while the address is being entered, just hidden.
        // Finding it is therefore not enough; it must have become visible before it can take keys.
        QTRY_VERIFY(entry->isVisibleTo(dialog));
        entry->setFocus();
        // Typing the sixth digit is enough to submit the code: nothing is clicked between this
        // line and the checkout opening.
        QTest::keyClicks(entry, code);
        QTRY_COMPARE(sheet.opened.size(), 1);
        QCOMPARE(sheet.host().count("POST", "/v1/billing/checkout"), 1);
        // The Authorization header shows that the checkout was sent after the new key was taken
        // up, not with the signed-out client.
        QVERIFY(sheet.host().requests("POST", "/v1/billing/checkout").front().hasHeader("Authorization"));
        // A signed-out sheet reads no account, so this single read belongs to the refresh after
        // signing in.
        QCOMPARE(sheet.accountReads(), 1);
        QTRY_VERIFY(!sheet.view->signInSheet());
        QVERIFY(!sheet.backend().pendingPlan());
        QTRY_VERIFY(sheet.find("account.waitingForBrowser"));
        QCOMPARE(sheet.find<QLabel>("account.title")->text(), QStringLiteral("Account"));
    }

    void continueWithEmail()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.signIn"), Qt::LeftButton);
        QTRY_VERIFY(sheet.view->signInSheet());
        // Signing in by this button carries no plan, so no checkout is waiting to follow it.
        QVERIFY(!sheet.backend().pendingPlan());
    }

    // The sign-in sheet fits what it shows: after a refused code, with the
    // problem line and the notice, at its opening size and at its minimum
    // size alike, every control has at least the height it needs and nothing
    // overlaps the footer.
    void theSignInSheetNeverClipsItsRows()
    {
        AccountSheet sheet({.savedKey = std::nullopt});
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.signIn"), Qt::LeftButton);
        QTRY_VERIFY(sheet.view->signInSheet());
        QDialog* dialog = sheet.view->signInSheet();
        QTRY_VERIFY(dialog->isVisible());
        auto* email = dialog->findChild<QLineEdit*>(QStringLiteral("signin.email"));
        email->setFocus();
        QTest::keyClicks(email, QStringLiteral("reader.with.a.rather.long.address@quillmere.test"));
        // Return in the address field sends it, just as the send button does in
        // planThroughSignIn().
        QTest::keyClick(email, Qt::Key_Return);
        auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("signin.code"));
        QTRY_VERIFY(entry->isVisibleTo(dialog));
        auto* screen = dialog->findChild<SignInView*>();
        // The screen must have finished sending the address before the code is typed. The second
        // wait below does the same for the refused code, so that the layout is measured at rest.
        QTRY_VERIFY(!screen->isWorking());
        QTest::keyClicks(entry, QStringLiteral("000000"));
        QTRY_VERIFY(screen->problem().has_value());
        QTRY_VERIFY(!screen->isWorking());

        // The sheet grows to fit over a few rounds of layout (the content,
        // then the scroll, then the dialog), so each check waits for it to
        // settle rather than reading it halfway.
        const auto clipped = [&]() -> QString {
            // Returns an empty string when everything fits, otherwise words for the first thing
            // that doesn't. Pending layout requests are delivered first so that the sizes read
            // below are current.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (dialog->height() < screen->minimumSizeHint().height())
                return QStringLiteral("the sheet is shorter than its content's minimum");
            const auto* problem = dialog->findChild<QLabel*>(QStringLiteral("signin.problem"));
            const auto* footer = dialog->findChild<QPushButton*>(QStringLiteral("signin.again"));
            const auto* notice = dialog->findChild<Notice*>();
            if (!problem || !footer || !notice || !dialog->findChild<InkField*>())
                return QStringLiteral("a row is missing");
            for (const QWidget* w : {static_cast<const QWidget*>(problem), static_cast<const QWidget*>(notice)}) {
                // Wrapped text needs more height as it gets narrower, so such a widget is asked
                // what it needs at its present width. Others are held to their minimum size hint.
                const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
                if (w->height() < needed)
                    return w->objectName() + QStringLiteral(" is shorter than it needs");
            }
            // Fields belonging to a hidden step are skipped, because a hidden widget need not have
            // been given a proper size.
            for (const InkField* f : dialog->findChildren<InkField*>())
                if (f->isVisibleTo(dialog) && f->height() < f->minimumSizeHint().height())
                    return QStringLiteral("a field is shorter than it needs");
            // The rows may have different parents, so their edges are compared in the dialog's own
            // coordinates. A row 30 high whose top maps to 200 has its bottom at 230; the next row
            // may start at 230 but not at 229.
            const auto bottomOf = [dialog](const QWidget* w) { return w->mapTo(dialog, QPoint(0, w->height())).y(); };
            const auto topOf = [dialog](const QWidget* w) { return w->mapTo(dialog, QPoint(0, 0)).y(); };
            if (bottomOf(notice) > topOf(problem))
                return QStringLiteral("the notice overlaps the problem line");
            if (bottomOf(problem) > topOf(footer))
                return QStringLiteral("the problem line overlaps the footer");
            if (bottomOf(footer) > dialog->height())
                return QStringLiteral("the footer is cut off");
            return {};
        };
        const auto checkNothingClipped = [&](const char* when) {
            // clipped() is called again on each try, and once more for the message, so a failure
            // names the row at fault and the size it happened at.
            QTRY_VERIFY2(clipped().isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), clipped())));
        };
        checkNothingClipped("as opened");
        // The smallest the reader can make it still shows everything.
        dialog->resize(dialog->minimumSize());
        checkNothingClipped("at its minimum size");
        // The dialog's minimum must be no narrower than the sign-in screen's own, or the check
        // above would have been made at a width the screen does not support.
        QVERIFY(dialog->minimumWidth() >= SignInView::kMinimumWidth);
    }

    // Signing out switches the sheet to its signed-out form.
    void signOutButton()
    {
        AccountSheet sheet;
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.signOut"), Qt::LeftButton);
        QTRY_COMPARE(sheet.find<QLabel>("account.title")->text(), QStringLiteral("Sign in"));
        QTRY_VERIFY(sheet.find("account.signIn"));
        QVERIFY(!sheet.find("account.playerMemory"));
        // The host is told once. Signing out is more than forgetting the key on this side.
        QCOMPARE(sheet.host().count("POST", "/v1/auth/signout"), 1);
    }

    void playerMemory()
    {
        AccountSheet sheet;
        QList<QString> keys;
        // Replaces the factory for the player memory page before the sheet opens. The page is
        // given the parent it was handed, which places it inside the dialog, and the client's key
        // is noted.
        sheet.services.playerMemory = [&keys](std::shared_ptr<StoryClientApi> client, QWidget* parent) -> QWidget* {
            keys << client->accessKey();
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("test.playerMemory"));
            return page;
        };
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.playerMemory"), Qt::LeftButton);
        QDialog* dialog = sheet.view->playerMemorySheet();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QWidget*>("test.playerMemory"));
        // A list with exactly one key shows both that the factory ran once and that its client
        // carried the key the sheet was opened with.
        QCOMPARE(keys, QList<QString>{QString::fromLatin1(storyhost::kTestAccessKey)});
        QVERIFY(dialog->minimumWidth() >= 380);
        QVERIFY(dialog->minimumHeight() >= 320);
    }

    void playerMemoryEditorAgainstTheHost()
    {
        // Here the factory is left as it is, so the real editor loads from the host.
        AccountSheet sheet;
        sheet.openLoaded();
        QTest::mouseClick(sheet.find<EmberButton>("account.playerMemory"), Qt::LeftButton);
        QDialog* dialog = sheet.view->playerMemorySheet();
        QVERIFY(dialog);
        auto* editor = dialog->findChild<PlayerMemoryView*>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->isLoaded());
        QCOMPARE(sheet.host().count("GET", "/v1/player-memory"), 1);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("playerMemory.done"), Qt::LeftButton);
        // The dialog pointer must not be used past this point; the sheet reports null once the
        // dialog has closed.
        QTRY_VERIFY(!sheet.view->playerMemorySheet());
    }

    void done()
    {
        AccountSheet sheet;
        // "Done" has to work before anything has loaded, so the sheet is opened without waiting.
        // It still finishes its load afterwards, before it is destroyed.
        sheet.open();
        QTest::mouseClick(sheet.button(QStringLiteral("Done")), Qt::LeftButton);
        QCOMPARE(sheet.dismissals, 1);
        sheet.waitLoaded();
    }

    void updateStates_data()
    {
        QTest::addColumn<qint64>("build");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        // The host offers build 1. A running build of 1 is therefore the latest, and a running
        // build of 0 has an update waiting. The last row breaks the check itself, and its button
        // has no object name.
        QTest::newRow("current") << qint64(1) << false << "This is the latest build." << "Check again"
                                 << "account.checkUpdate";
        QTest::newRow("available") << qint64(0) << false << "Quillmere 0.1.0, build 1, is available."
                                   << "Download update" << "account.installUpdate";
        QTest::newRow("unavailable") << qint64(1) << true << "Quillmere couldn’t check for an update just now."
                                     << "Try again" << "";
    }
    void updateStates()
    {
        QFETCH(qint64, build);
        QFETCH(bool, broken);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, name);
        AccountSheet sheet({}, build);
        // Scripted without a count, this failure applies to the first check. The retry below gets
        // a normal answer, so even the "Try again" row ends on "Check again".
        if (broken)
            sheet.host().script("GET", "/downloads.json", storyhost::Response::error(500, "oops", "Broken."));
        sheet.openLoaded();
        QVERIFY(sheet.texts().contains(text));
        EmberButton* shown = sheet.button(button);
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), name);
        if (button != QLatin1String("Download update")) {
            QTest::mouseClick(shown, Qt::LeftButton);
            QVERIFY(sheet.texts().contains(QStringLiteral("Checking for a newer build…")));
            // The old button must be gone at once. Without this check, the wait below could be
            // satisfied by the "Check again" that was pressed in the "current" row.
            QVERIFY(!sheet.button(button));
            QTRY_VERIFY(sheet.button(QStringLiteral("Check again")));
        } else {
            // The stand-in host's link is relative to a plain-http site: no usable link.
            QTest::mouseClick(shown, Qt::LeftButton);
            QVERIFY(sheet.opened.isEmpty());
            QVERIFY(sheet.button(button));
        }
    }

    void bigBuildNumber()
    {
        // One build behind the host's 12345, so the update is offered, and with an absolute https
        // link in contrast to updateStates(). The number must appear ungrouped in the row as well.
        AccountSheet sheet({}, 12344);
        sheet.host().state().downloads["macos"]["build"] = 12345;
        sheet.host().state().downloads["macos"]["url"] = "https://downloads.example/quillmere.tar.gz";
        sheet.openLoaded();
        QVERIFY(sheet.texts().contains(QStringLiteral("Quillmere 0.1.0, build 12345, is available.")));
        QTest::mouseClick(sheet.button(QStringLiteral("Download update")), Qt::LeftButton);
        // No wait is needed: the link came with the update check, so the click hands it over
        // without asking the host again.
        QCOMPARE(sheet.opened, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example/quillmere.tar.gz"))});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestAccountView)
#include "tst_accountview.moc"
