/*
 * Checks how account billing turns the host's numbers and dates into text, which addresses it
 * accepts for payment pages and for the way back from checkout, and how strictly it reads JSON
 * records. A `_data` slot lists inputs with their expected results, and the slot of the same name
 * runs once per row, so a new case is usually one more row. The texts depend on two process-wide
 * settings: the time zone, pinned before the application starts, and the default locale, set again
 * before every test and row.
 */
#include "accountbilling.h"
#include "wirecodec.h"

#include <QLocale>
#include <QTest>

#include <limits>

#include <ctime>

using AccountBilling::Return;
// `addColumn` and QFETCH pass values through Qt's meta-type system, so a type used as a column has
// to be known there.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<AccountBilling::Return>)

namespace {
// Accepted together with its subdomains, while the two hosts below count only as whole names.
const QString paymentDomain = QStringLiteral("pay.quillmere.test");
const QString productionHost = QStringLiteral("api.quillmere.test");
const QString accountHost = QStringLiteral("account.quillmere.test");

// Sets just the fields that the usage and renewal texts are tested on; left at the defaults, there
// is no renewal date and the plan does not end.
AccountBilling::Status status(qint64 used, qint64 included, const QString& renewsAt = {}, bool ends = false)
{
    AccountBilling::Status s;
    s.turnsUsed = used;
    s.turnsIncluded = included;
    s.renewsAt = renewsAt;
    s.endsAtPeriodEnd = ends;
    return s;
}
} // namespace

class TestAccountBilling : public QObject {
    Q_OBJECT
public:
    // Dates are shown in the reader's time zone; pin it before Qt reads it.
    static void initMain()
    {
        qputenv("TZ", "UTC");
        // Changing the variable does not by itself make the C library take up the new zone.
        // Without the pin, the renewal row whose offset moves the day would depend on the machine.
        tzset();
    }

private slots:
    void init();
    void cleanupTestCase();
    void usageText_data();
    void usageText();
    void renewalText_data();
    void renewalText();
    void priceText_data();
    void priceText();
    void extremePricesStillGiveAText();
    void priceStaysInDollarsInEveryLocale_data();
    void priceStaysInDollarsInEveryLocale();
    void priceInTheCLocaleReadsAsAtHome();
    void trustedDestination_data();
    void trustedDestination();
    void checkoutReturn_data();
    void checkoutReturn();
    void recordsReadSnakeCaseKeysStrictly();
    void plansWithoutHighlightAreUnreadable();
};

// Qt Test calls this before each test function and again before each data row, so a locale set by
// one test does not reach the next. Expected texts such as "1,234" and "Dec 12" are written for US
// English.
void TestAccountBilling::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestAccountBilling::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

// An empty optional stands for no text at all, which is the result when nothing is included in the
// plan.
void TestAccountBilling::usageText_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("included");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("none included") << qint64(5) << qint64(0) << std::optional<QString>();
    // Zero and negative allowances are treated alike, so a check for zero alone would fail here.
    QTest::newRow("negative included") << qint64(5) << qint64(-1) << std::optional<QString>();
    QTest::newRow("one included, none used") << qint64(0) << qint64(1) << std::optional<QString>("0 of 1 passages this month");
    QTest::newRow("grouping") << qint64(1234) << qint64(2000) << std::optional<QString>("1,234 of 2,000 passages this month");
    // Use beyond the allowance is shown as it is, not capped at 2,000.
    QTest::newRow("over the plan") << qint64(2500) << qint64(2000) << std::optional<QString>("2,500 of 2,000 passages this month");
    QTest::newRow("negative used") << qint64(-3) << qint64(10) << std::optional<QString>("-3 of 10 passages this month");
}

void TestAccountBilling::usageText()
{
    QFETCH(qint64, used);
    QFETCH(qint64, included);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(status(used, included).usageText(), expected);
}

// Only a full timestamp gives a text; anything else gives an empty optional, not a sentence with a
// gap in it.
void TestAccountBilling::renewalText_data()
{
    QTest::addColumn<QString>("renewsAt");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("empty") << QString() << false << std::optional<QString>();
    QTest::newRow("not a timestamp") << QStringLiteral("soon") << false << std::optional<QString>();
    // A day without a time is refused, although the day is all that the text would show.
    QTest::newRow("bare day") << QStringLiteral("2026-12-12") << false << std::optional<QString>();
    QTest::newRow("renews") << QStringLiteral("2026-12-12T10:00:00Z") << false << std::optional<QString>("Renews Dec 12, 2026");
    QTest::newRow("fractional seconds") << QStringLiteral("2026-12-12T10:00:00.123Z") << false << std::optional<QString>("Renews Dec 12, 2026");
    QTest::newRow("ends at period end") << QStringLiteral("2026-12-12T10:00:00Z") << true << std::optional<QString>("Available until Dec 12, 2026");
    // 23:30 at five hours behind UTC is 04:30 UTC on the next day, so the text says Dec 13. Taking
    // the day straight from the string would give Dec 12.
    QTest::newRow("offset moves the day") << QStringLiteral("2026-12-12T23:30:00-05:00") << false << std::optional<QString>("Renews Dec 13, 2026");
    QTest::newRow("single-digit day") << QStringLiteral("2027-03-05T00:00:00Z") << false << std::optional<QString>("Renews Mar 5, 2027");
}

void TestAccountBilling::renewalText()
{
    QFETCH(QString, renewsAt);
    QFETCH(bool, ends);
    QFETCH(std::optional<QString>, expected);
    // Zero used and zero included would give no usage text, which shows that the renewal text does
    // not depend on them.
    QCOMPARE(status(0, 0, renewsAt, ends).renewalText(), expected);
}

// Prices arrive as whole cents, and the text has two decimals even for round amounts: 1000 becomes
// $10.00 and 5 becomes $0.05.
void TestAccountBilling::priceText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole dollars") << qint64(1000) << QStringLiteral("$10.00");
    QTest::newRow("two digits") << qint64(999) << QStringLiteral("$9.99");
    QTest::newRow("ten cents") << qint64(950) << QStringLiteral("$9.50");
    QTest::newRow("free") << qint64(0) << QStringLiteral("$0.00");
    QTest::newRow("grouping") << qint64(123456) << QStringLiteral("$1,234.56");
    QTest::newRow("cents only") << qint64(5) << QStringLiteral("$0.05");
}

void TestAccountBilling::priceText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, expected);
    AccountBilling::Plan plan;
    plan.priceCents = cents;
    QCOMPARE(plan.priceText(), expected);
}

// These locales have currency symbols of their own, and German also writes a decimal comma, so 950
// cents has to contain "9,50" there and "9.50" in the other two.
void TestAccountBilling::priceStaysInDollarsInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
}

void TestAccountBilling::extremePricesStillGiveAText()
{
    // Whatever integer the host sends, the text is made without overflow.
    AccountBilling::Plan plan;
    // The smallest qint64 has no positive counterpart in the type, so simply negating it to get
    // the amount would overflow.
    for (const qint64 cents : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), qint64(-950)}) {
        plan.priceCents = cents;
        const QString text = plan.priceText();
        QVERIFY2(text.contains(u'$'), qPrintable(text));
    }
    plan.priceCents = -950;
    // Only the digits are checked, which leaves open where the minus sign goes.
    QVERIFY2(plan.priceText().contains(QStringLiteral("9.50")), qPrintable(plan.priceText()));
}

void TestAccountBilling::priceStaysInDollarsInEveryLocale()
{
    QFETCH(QLocale, locale);
    // Replaces the US default from `init()` for this row; the next `init()` puts it back.
    QLocale::setDefault(locale);
    AccountBilling::Plan plan;
    plan.priceCents = 950;
    const QString text = plan.priceText();
    QVERIFY2(text.contains(u'$'), qPrintable(text));
    // The number follows the reader's locale but the currency does not: the local symbol in this
    // text would state a price in the wrong money.
    QVERIFY2(!text.contains(locale.currencySymbol()), qPrintable(text));
    QVERIFY2(text.contains(locale.toString(9.5, 'f', 2)), qPrintable(text));
}

void TestAccountBilling::priceInTheCLocaleReadsAsAtHome()
{
    // No "9.50US$": a locale without a place writes dollars as they are written at home.
    QLocale::setDefault(QLocale::c());
    AccountBilling::Plan plan;
    plan.priceCents = 950;
    QCOMPARE(plan.priceText(), QStringLiteral("$9.50"));
    plan.priceCents = 123456;
    QCOMPARE(plan.priceText(), QStringLiteral("$1,234.56"));
}

// An address is accepted when it is https, carries no user info, and its host is the payment
// domain or ends in a period followed by that domain. Case, port, path, query and fragment do not
// matter. The refused rows mostly place the domain's letters somewhere other than the end of the
// real host.
void TestAccountBilling::trustedDestination_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("the domain") << "https://pay.quillmere.test/" << true;
    QTest::newRow("no path") << "https://pay.quillmere.test" << true;
    QTest::newRow("capitals") << "HTTPS://PAY.Quillmere.TEST/Session" << true;
    QTest::newRow("subdomain") << "https://checkout.pay.quillmere.test/c/pay/cs_1?x=1#frag" << true;
    QTest::newRow("deep subdomain") << "https://a.b.c.pay.quillmere.test/portal" << true;
    QTest::newRow("explicit port") << "https://pay.quillmere.test:8443/portal" << true;
    // The host has ended before the query begins, so this at sign does not mark user info.
    QTest::newRow("at sign in the query") << "https://pay.quillmere.test/c?email=a@b.test" << true;
    QTest::newRow("http") << "http://pay.quillmere.test/" << false;
    QTest::newRow("other scheme") << "ftp://pay.quillmere.test/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)//pay.quillmere.test" << false;
    QTest::newRow("no scheme") << "//pay.quillmere.test/" << false;
    QTest::newRow("no host") << "https:///portal" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a url") << "pay.quillmere.test" << false;
    QTest::newRow("other domain") << "https://evil.test/" << false;
    QTest::newRow("parent domain") << "https://quillmere.test/" << false;
    // A bare comparison of endings would accept this host; the period before the domain is what
    // tells a subdomain from a longer name.
    QTest::newRow("letters without the period") << "https://evilpay.quillmere.test/" << false;
    QTest::newRow("domain as a prefix") << "https://pay.quillmere.test.evil.test/" << false;
    QTest::newRow("trailing dot") << "https://pay.quillmere.test./" << false;
    // What stands before the at sign is user info, so the host here is evil.test.
    QTest::newRow("domain as user") << "https://pay.quillmere.test@evil.test/" << false;
    // Refused although the host itself matches, because user info rules an address out whatever it
    // says.
    QTest::newRow("user on the domain") << "https://evil.test@pay.quillmere.test/" << false;
    QTest::newRow("user and password") << "https://u:p@pay.quillmere.test/" << false;
    // Browsers read a backslash in an https address as a slash, which would end the host at
    // evil.test, so the answer must not rest on how one parser splits it.
    QTest::newRow("backslash before at") << "https://evil.test\\@pay.quillmere.test/" << false;
    QTest::newRow("backslash in host") << "https://evil.test\\.pay.quillmere.test/" << false;
    QTest::newRow("space in host") << "https://pay quillmere.test/" << false;
    QTest::newRow("encoded dot in host") << "https://evil%2Epay.quillmere.test/" << false;
    // The second letter is the Cyrillic U+0430, which looks like a Latin "a" but makes a different
    // host name.
    QTest::newRow("look-alike letters") << QStringLiteral("https://p\u0430y.quillmere.test/") << false;
    QTest::newRow("punycode look-alike") << "https://xn--py-8kc.quillmere.test/" << false;
    QTest::newRow("domain as a label") << "https://pay.quillmere.test.evil.test/pay.quillmere.test" << false;
    // Once decoded, the slash would end the host at evil.test, even though the undecoded text ends
    // in the payment domain. The two rows below do the same with a nul and an at sign.
    QTest::newRow("encoded slash in host") << "https://evil.test%2F.pay.quillmere.test/" << false;
    QTest::newRow("encoded nul in host") << "https://evil.test%00.pay.quillmere.test/" << false;
    QTest::newRow("encoded at in host") << "https://evil.test%40pay.quillmere.test/" << false;
    QTest::newRow("encoded slash in user") << "https://pay.quillmere.test%2F@evil.test/" << false;
    // Compatibility mapping turns U+FF20 into a plain at sign, and U+FF03 in the next row into a
    // number sign, either of which would move the host's boundary.
    QTest::newRow("fullwidth at sign") << QStringLiteral("https://evil.test\uFF20pay.quillmere.test/") << false;
    QTest::newRow("fullwidth number sign in user") << QStringLiteral("https://pay.quillmere.test\uFF03@evil.test/") << false;
    QTest::newRow("fragment before the domain") << "https://evil.test#.pay.quillmere.test/" << false;
    QTest::newRow("query before the domain") << "https://evil.test?.pay.quillmere.test" << false;
    // Host name mapping drops the soft hyphen, which leaves evil.testpay.quillmere.test, with no
    // period before "pay".
    QTest::newRow("soft hyphen joins labels") << QStringLiteral("https://evil.test\u00ADpay.quillmere.test/") << false;
    QTest::newRow("tab in host") << "https://pay.quillmere.te\tst/" << false;
    QTest::newRow("leading space") << " https://pay.quillmere.test/" << false;
    // Without two slashes there is no host part; the name belongs to the path.
    QTest::newRow("single slash") << "https:/pay.quillmere.test/" << false;
    QTest::newRow("no slashes") << "https:pay.quillmere.test/" << false;
    // Host name mapping turns U+3002 into an ordinary period, so the host is
    // evil.test.pay.quillmere.test, a real subdomain of the payment domain.
    QTest::newRow("ideographic full stop is a dot") << QStringLiteral("https://evil.test\u3002pay.quillmere.test/") << true;
}

void TestAccountBilling::trustedDestination()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    const auto destination = AccountBilling::trustedDestination(url, paymentDomain);
    QCOMPARE(destination.has_value(), trusted);
    // A refused address leaves the optional empty, and reading the host through it would be
    // undefined. The ending is compared without the period, since the "letters without the period"
    // row covers that.
    if (trusted)
        QVERIFY(destination->host().toLower().endsWith(paymentDomain));
}

// Two forms are recognised: the app's own scheme with host "checkout" and no path, and https on
// one of the two known hosts with the path /checkout/done. An address of another form gives an
// empty optional. In a recognised one the first `result` item picks the value, and a missing or
// unknown word counts as `done`.
void TestAccountBilling::checkoutReturn_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<Return>>("expected");
    const std::optional<Return> none;
    QTest::newRow("success") << "quillmere://checkout?result=success" << std::optional(Return::success);
    QTest::newRow("cancel") << "quillmere://checkout?result=cancel" << std::optional(Return::cancel);
    QTest::newRow("portal") << "quillmere://checkout?result=portal" << std::optional(Return::portal);
    QTest::newRow("done") << "quillmere://checkout?result=done" << std::optional(Return::done);
    // The word is compared with its case, so SUCCESS is an unknown word and not a success.
    QTest::newRow("word in capitals") << "quillmere://checkout?result=SUCCESS" << std::optional(Return::done);
    QTest::newRow("other word") << "quillmere://checkout?result=paid" << std::optional(Return::done);
    QTest::newRow("empty value") << "quillmere://checkout?result=" << std::optional(Return::done);
    QTest::newRow("item without value") << "quillmere://checkout?result" << std::optional(Return::done);
    QTest::newRow("no such item") << "quillmere://checkout?other=success" << std::optional(Return::done);
    QTest::newRow("name in capitals") << "quillmere://checkout?Result=success" << std::optional(Return::done);
    QTest::newRow("no query") << "quillmere://checkout" << std::optional(Return::done);
    // A later item does not override an earlier one, so this stays a cancel.
    QTest::newRow("first result decides") << "quillmere://checkout?result=cancel&result=success" << std::optional(Return::cancel);
    QTest::newRow("after other items") << "quillmere://checkout?x=1&result=portal" << std::optional(Return::portal);
    // %65 is the letter "e", so the word is decoded before it is compared.
    QTest::newRow("encoded word") << "quillmere://checkout?result=succ%65ss" << std::optional(Return::success);
    QTest::newRow("fragment changes nothing") << "quillmere://checkout?result=success#top" << std::optional(Return::success);
    QTest::newRow("scheme and host in capitals") << "QUILLMERE://CHECKOUT?result=cancel" << std::optional(Return::cancel);
    // Even a lone slash counts as a path, and the app's scheme allows none.
    QTest::newRow("path slash") << "quillmere://checkout/?result=success" << none;
    QTest::newRow("path") << "quillmere://checkout/done?result=success" << none;
    QTest::newRow("other host") << "quillmere://sign-in?result=success" << none;
    // Without the two slashes "checkout" is a path, and the address has no host.
    QTest::newRow("no host") << "quillmere:checkout?result=success" << none;
    QTest::newRow("port") << "quillmere://checkout:80?result=success" << none;
    QTest::newRow("user") << "quillmere://me@checkout?result=success" << none;
    QTest::newRow("no scheme") << "checkout?result=success" << none;
    QTest::newRow("other scheme") << "http://account.quillmere.test/checkout/done?result=success" << none;
    QTest::newRow("account host") << "https://account.quillmere.test/checkout/done?result=success" << std::optional(Return::success);
    QTest::newRow("production host") << "https://api.quillmere.test/checkout/done?result=cancel" << std::optional(Return::cancel);
    QTest::newRow("host in capitals") << "https://ACCOUNT.Quillmere.test/checkout/done" << std::optional(Return::done);
    QTest::newRow("https fragment") << "https://account.quillmere.test/checkout/done?result=portal#x" << std::optional(Return::portal);
    // A written port is refused even when it is the https default, unlike in `trustedDestination`,
    // where a port is allowed.
    QTest::newRow("default port written out") << "https://account.quillmere.test:443/checkout/done?result=success" << none;
    QTest::newRow("other port") << "https://account.quillmere.test:8443/checkout/done?result=success" << none;
    QTest::newRow("https user") << "https://me@account.quillmere.test/checkout/done?result=success" << none;
    QTest::newRow("https password") << "https://me:pw@account.quillmere.test/checkout/done?result=success" << none;
    QTest::newRow("another host") << "https://evil.test/checkout/done?result=success" << none;
    // Hosts must match in full here; subdomains count only for the payment domain.
    QTest::newRow("subdomain of account host") << "https://x.account.quillmere.test/checkout/done" << none;
    QTest::newRow("trailing slash") << "https://account.quillmere.test/checkout/done/?result=success" << none;
    QTest::newRow("path in capitals") << "https://account.quillmere.test/Checkout/Done?result=success" << none;
    QTest::newRow("sign-in path") << "https://account.quillmere.test/auth/open?result=success" << none;
    QTest::newRow("no host https") << "https:///checkout/done?result=success" << none;
    // The path is not decoded into a match: %2F does not stand in for the slash between the two
    // segments.
    QTest::newRow("encoded slash in the path") << "https://account.quillmere.test/checkout%2Fdone?result=success" << none;
    QTest::newRow("encoded nul after the path") << "https://account.quillmere.test/checkout/done%00?result=success" << none;
    // Dot segments are not resolved first, or this would become /checkout/done and match.
    QTest::newRow("dot segment") << "https://account.quillmere.test/checkout/./done?result=success" << none;
    QTest::newRow("trailing dot on the host") << "https://account.quillmere.test./checkout/done?result=success" << none;
    QTest::newRow("look-alike host") << QStringLiteral("https://acc\u043Eunt.quillmere.test/checkout/done") << none;
    // User info that is present but empty is still refused, and so is a bare at sign in the rows
    // below. A check for a non-empty user name would miss these.
    QTest::newRow("empty user info") << "quillmere://:@checkout?result=success" << none;
    QTest::newRow("https empty user info") << "https://:@account.quillmere.test/checkout/done?result=success" << none;
    QTest::newRow("bare at before the host") << "quillmere://@checkout?result=success" << none;
    QTest::newRow("https bare at before the host") << "https://@account.quillmere.test/checkout/done?result=success" << none;
}

void TestAccountBilling::checkoutReturn()
{
    QFETCH(QString, url);
    QFETCH(std::optional<Return>, expected);
    // The table uses both hosts, so an https return is recognised on the production host as well
    // as on the account host.
    QCOMPARE(AccountBilling::checkoutReturn(QUrl(url), productionHost, accountHost), expected);
}

// Decodes one complete record, then damages a copy in one place at a time, so that a failure
// points at a single key.
void TestAccountBilling::recordsReadSnakeCaseKeysStrictly()
{
    const QByteArray json = R"({"id":"acct_1","email":"r@example.test","createdAt":"2026-01-01T00:00:00Z",
        "paused":false,"plan":"quill","plan_name":"Quill","status":"active","renews_at":"2026-12-12T10:00:00Z",
        "turns_used":12,"turns_included":300,"cancel_at_period_end":true,"can_write":true})";
    const auto s = JsonDecoder::quorlin().decode<AccountBilling::Status>(json);
    QCOMPARE(s.planName, QStringLiteral("Quill"));
    QCOMPARE(s.turnsUsed, 12);
    QCOMPARE(s.turnsIncluded, 300);
    QVERIFY(s.endsAtPeriodEnd);
    QVERIFY(s.canWrite);
    QCOMPARE(s.renewalText(), std::optional<QString>("Available until Dec 12, 2026"));

    QByteArray withNull = json;
    // The replacement needs this exact spelling in the JSON above. If the spacing there changes,
    // nothing is replaced, the record decodes and the expected exception never comes.
    withNull.replace("\"can_write\":true", "\"can_write\":null");
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<AccountBilling::Status>(withNull));
    QByteArray camel = json;
    // With the key in camel case the record lacks `plan_name`, and decoding fails instead of
    // leaving the name empty.
    camel.replace("plan_name", "planName");
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<AccountBilling::Status>(camel));
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError, JsonDecoder::quorlin().decode<AccountBilling::Link>(QByteArray("{}")));
}

void TestAccountBilling::plansWithoutHighlightAreUnreadable()
{
    // An empty list is a valid answer; the strictness concerns the plans inside it.
    QCOMPARE(JsonDecoder::quorlin().decode<AccountBilling::Plans>(QByteArray(R"({"plans":[]})")).plans.size(), 0);
    const QByteArray plan = R"({"id":"quill","name":"Quill","tagline":"t","price_cents":950,"interval":"month",
        "turns":300,"features":["a","b"],"highlight":true})";
    const auto plans = JsonDecoder::quorlin().decode<AccountBilling::Plans>("{\"plans\":[" + plan + "]}");
    QCOMPARE(plans.plans.size(), 1);
    QCOMPARE(plans.plans.first().priceCents, 950);
    QCOMPARE(plans.plans.first().features, (QList<QString>{"a", "b"}));
    QByteArray noHighlight = plan;
    // The comma goes with the key, so the text remains valid JSON and the exception comes from the
    // missing key, not from broken syntax.
    noHighlight.replace(",\"highlight\":true", "");
    // One unreadable plan makes the whole list fail; it is not skipped.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<AccountBilling::Plans>("{\"plans\":[" + noHighlight + "]}"));
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestAccountBilling)
#include "tst_accountbilling.moc"
