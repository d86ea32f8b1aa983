/*
 * Checks the sign-in rules as plain functions, with no host and no client: which links are
 * approved, which text yields a token, how codes and addresses are tidied, what the user reads
 * after a failure, and how strictly the JSON records are read. Most tests are tables, where a
 * _data slot lists inputs with the expected outcome and its partner makes the same few checks on
 * each row. Link patterns hold a TOKEN placeholder that withToken fills in just before use. Apart
 * from the test of the built-in hosts, the web hosts are passed in explicitly, so the tables do
 * not depend on the built-in list.
 */
#include "signin.h"
#include "wirecodec.h"

#include <QTest>

#include <stdexcept>

using SignIn::Failure;

namespace {

// Forty characters from the whole allowed set: both letter cases, digits, dash and underscore. The
// mixed case makes any change of case on the way through show up in the comparisons.
const QString token40 = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_xy");
const QStringList hosts{QStringLiteral("api.quillmere.test"), QStringLiteral("account.quillmere.test")};

// Works on a copy, because replace() changes the string it is called on. It replaces every TOKEN
// and respects case, so the parameter names "token" and "Token" in the links stay as written.
QString withToken(const QString& pattern)
{
    return QString(pattern).replace(QStringLiteral("TOKEN"), token40);
}

} // namespace

// Column names and types in a _data slot must match the QFETCH lines of its partner; a mismatch
// stops the test at run time, not at compile time.
class TestSignInRules : public QObject {
    Q_OBJECT
private slots:
    void isToken_data();
    void isToken();
    void links_data();
    void links();
    void pasted_data();
    void pasted();
    void defaultHostsAcceptTheAccountHost();
    void code_data();
    void code();
    void address_data();
    void address();
    void failureTexts_data();
    void failureTexts();
    void otherErrorsGetTheGenericText();
    void failureEquality();
    void recordsReadStrictly_data();
    void recordsReadStrictly();
};

void TestSignInRules::isToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString base32 = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEF");
    // The rows below build on this length: 26 small letters plus 6 capitals. With another length,
    // left(31) plus one character would no longer test only the character.
    QCOMPARE(base32.size(), 32);
    QTest::newRow("31 characters") << base32.left(31) << false;
    QTest::newRow("32 characters") << base32 << true;
    // Twelve, twelve and eight characters: exactly the minimum of 32, without a single letter.
    QTest::newRow("digits dash underscore") << QStringLiteral("0123456789-_0123456789-_01234567")
                                            << true;
    // 320 characters are accepted, so a check for one fixed length would fail here.
    QTest::newRow("long") << base32.repeated(10) << true;
    // This row and the next four have 31 good characters and one bad one. The length of 32 is
    // enough, so only the character can cause the refusal.
    QTest::newRow("equals sign") << base32.left(31) + QLatin1Char('=') << false;
    QTest::newRow("plus sign") << base32.left(31) + QLatin1Char('+') << false;
    QTest::newRow("slash") << base32.left(31) + QLatin1Char('/') << false;
    // This character and the full-width one below are letters to Unicode, so a check with
    // QChar::isLetter() would let them in. Only ASCII letters count.
    QTest::newRow("non-ascii letter") << base32.left(31) + QStringLiteral("\u00e9") << false;
    QTest::newRow("full-width letter") << base32.left(31) + QStringLiteral("\uff21") << false;
    // 16 + 1 + 16 makes 33 characters, long enough, so the space is what fails.
    QTest::newRow("space inside") << base32.left(16) + QLatin1Char(' ') + base32.left(16) << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSignInRules::isToken()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(SignIn::isToken(text), accepted);
}

// The two flags part the rule in two. Approval looks at scheme, user, host, port, path and
// fragment; the token depends on the query as well. A row may be approved and yield nothing, but
// none yields a token without approval.
void TestSignInRules::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<bool>("yieldsToken");

    // The application's own scheme.
    QTest::newRow("app link") << "quillmere://sign-in?token=TOKEN" << true << true;
    // Scheme and host ignore case, and QUrl stores both in lower case. The path and the parameter
    // name do not ignore it, as later rows show.
    QTest::newRow("app link in capitals") << "QUILLMERE://SIGN-IN?token=TOKEN" << true << true;
    // Even a lone slash counts as a path, and the app link must have none.
    QTest::newRow("app link, path /") << "quillmere://sign-in/?token=TOKEN" << false << false;
    QTest::newRow("app link, other path") << "quillmere://sign-in/open?token=TOKEN" << false << false;
    QTest::newRow("app link, other host") << "quillmere://checkout?token=TOKEN" << false << false;
    // Without the two slashes "sign-in" is parsed as the path and the link has no host.
    QTest::newRow("app link, no host") << "quillmere:sign-in?token=TOKEN" << false << false;
    QTest::newRow("app link, port") << "quillmere://sign-in:80?token=TOKEN" << false << false;
    QTest::newRow("app link, user") << "quillmere://me@sign-in?token=TOKEN" << false << false;
    QTest::newRow("app link, user and password") << "quillmere://me:pw@sign-in?token=TOKEN" << false
                                                 << false;
    // The user name is empty here but the at sign is present. A check that only asks whether the
    // user name is empty would miss this row and the next.
    QTest::newRow("app link, bare at before the host") << "quillmere://@sign-in?token=TOKEN" << false << false;
    QTest::newRow("app link, empty user and password") << "quillmere://:@sign-in?token=TOKEN" << false << false;
    QTest::newRow("app link, fragment") << "quillmere://sign-in?token=TOKEN#top" << false << false;
    // A fragment that is present but empty still counts. QUrl keeps the two apart: hasFragment()
    // is true here although fragment() is empty.
    QTest::newRow("app link, empty fragment") << "quillmere://sign-in?token=TOKEN#" << false << false;
    // From here to the empty query the address part is right and only the query is wrong. The
    // token must be the one and only item, so even a harmless extra parameter leaves the link
    // without a token.
    QTest::newRow("second item after") << "quillmere://sign-in?token=TOKEN&utm=mail" << true << false;
    QTest::newRow("second item before") << "quillmere://sign-in?utm=mail&token=TOKEN" << true << false;
    QTest::newRow("token twice") << "quillmere://sign-in?token=TOKEN&token=TOKEN" << true << false;
    // The trailing ampersand adds an empty second item, which is enough to refuse the token.
    QTest::newRow("trailing ampersand") << "quillmere://sign-in?token=TOKEN&" << true << false;
    QTest::newRow("name in capitals") << "quillmere://sign-in?Token=TOKEN" << true << false;
    QTest::newRow("no value") << "quillmere://sign-in?token" << true << false;
    QTest::newRow("empty value") << "quillmere://sign-in?token=" << true << false;
    QTest::newRow("short value") << "quillmere://sign-in?token=abc" << true << false;
    // %3D is an encoded equals sign. Neither the percent sign nor the decoded character is allowed
    // in a token.
    QTest::newRow("padded value") << "quillmere://sign-in?token=TOKEN%3D" << true << false;
    QTest::newRow("no query") << "quillmere://sign-in" << true << false;
    QTest::newRow("empty query") << "quillmere://sign-in?" << true << false;

    // The web hosts.
    QTest::newRow("account host") << "https://account.quillmere.test/auth/open?token=TOKEN" << true
                                  << true;
    // Second of the two entries in hosts; both are accepted with the same path.
    QTest::newRow("production host") << "https://api.quillmere.test/auth/open?token=TOKEN" << true
                                     << true;
    QTest::newRow("host in capitals") << "https://ACCOUNT.Quillmere.TEST/auth/open?token=TOKEN"
                                      << true << true;
    QTest::newRow("scheme in capitals") << "HTTPS://account.quillmere.test/auth/open?token=TOKEN"
                                        << true << true;
    // 443 is what https uses anyway, but a written port is refused whatever its number.
    QTest::newRow("explicit default port")
        << "https://account.quillmere.test:443/auth/open?token=TOKEN" << false << false;
    QTest::newRow("other port") << "https://account.quillmere.test:8443/auth/open?token=TOKEN"
                                << false << false;
    QTest::newRow("trailing slash") << "https://account.quillmere.test/auth/open/?token=TOKEN"
                                    << false << false;
    QTest::newRow("path case") << "https://account.quillmere.test/Auth/Open?token=TOKEN" << false
                               << false;
    // Decoding %2F would turn this into the approved path, so the comparison must tell an encoded
    // slash from a real one.
    QTest::newRow("encoded slash") << "https://account.quillmere.test/auth%2Fopen?token=TOKEN"
                                   << false << false;
    QTest::newRow("checkout path") << "https://account.quillmere.test/checkout/done?token=TOKEN"
                                   << false << false;
    QTest::newRow("no path") << "https://account.quillmere.test?token=TOKEN" << false << false;
    QTest::newRow("web fragment") << "https://account.quillmere.test/auth/open?token=TOKEN#x"
                                  << false << false;
    QTest::newRow("web user") << "https://me@account.quillmere.test/auth/open?token=TOKEN" << false
                              << false;
    QTest::newRow("web password") << "https://me:pw@account.quillmere.test/auth/open?token=TOKEN"
                                  << false << false;
    QTest::newRow("web, bare at before the host") << "https://@account.quillmere.test/auth/open?token=TOKEN"
                                                  << false << false;
    QTest::newRow("other host") << "https://evil.test/auth/open?token=TOKEN" << false << false;
    // This row and the next two fail for a different kind of loose match: by beginning, by ending,
    // and by parent domain. The host has to equal a listed one in full.
    QTest::newRow("host as prefix")
        << "https://account.quillmere.test.evil.test/auth/open?token=TOKEN" << false << false;
    QTest::newRow("host as suffix") << "https://evilaccount.quillmere.test/auth/open?token=TOKEN"
                                    << false << false;
    QTest::newRow("subdomain") << "https://www.account.quillmere.test/auth/open?token=TOKEN" << false
                               << false;
    QTest::newRow("no host") << "https:///auth/open?token=TOKEN" << false << false;
    QTest::newRow("plain http") << "http://account.quillmere.test/auth/open?token=TOKEN" << false
                                << false;
    QTest::newRow("file") << "file:///auth/open?token=TOKEN" << false << false;
    QTest::newRow("other scheme") << "quillmere-beta://sign-in?token=TOKEN" << false << false;
    // Without a scheme this is a relative reference, even though its host and path are the
    // approved ones.
    QTest::newRow("no scheme") << "//account.quillmere.test/auth/open?token=TOKEN" << false << false;
    QTest::newRow("web, second item")
        << "https://account.quillmere.test/auth/open?token=TOKEN&next=/" << true << false;
}

// Takes each row through three functions: approval, token from the link, and token from the same
// link as pasted text.
void TestSignInRules::links()
{
    QFETCH(QString, link);
    QFETCH(bool, approved);
    QFETCH(bool, yieldsToken);
    const QUrl url(withToken(link));
    QCOMPARE(SignIn::isApprovedSignInURL(url, hosts), approved);
    const auto found = SignIn::tokenFromLink(url, hosts);
    // On a mismatch QCOMPARE leaves the test, so the value is read below only when there is one.
    QCOMPARE(found.has_value(), yieldsToken);
    if (yieldsToken)
        QCOMPARE(*found, token40);
    // Pasted, a link is accepted exactly when it is as a link; the whole text
    // is never a bare token.
    const auto pasted = SignIn::tokenFromPasted(withToken(link), hosts);
    QCOMPARE(pasted.has_value(), yieldsToken);
}

// The tidying has a fixed order: trim whitespace once, then strip certain marks from both ends,
// and then the rest must be a token or an acceptable link as a whole.
void TestSignInRules::pasted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("bare token") << "TOKEN" << true;
    QTest::newRow("spaces and newline") << "  TOKEN \n" << true;
    QTest::newRow("single quotes") << "'TOKEN'" << true;
    QTest::newRow("double quotes") << "\"TOKEN\"" << true;
    QTest::newRow("period") << "TOKEN." << true;
    QTest::newRow("comma and semicolon") << ",TOKEN;" << true;
    // Once the period and both brackets are gone, the plain app link remains and is read like any
    // other link.
    QTest::newRow("link in angle brackets with period") << "<quillmere://sign-in?token=TOKEN>." << true;
    QTest::newRow("web link in brackets")
        << " <https://account.quillmere.test/auth/open?token=TOKEN>,\n" << true;
    QTest::newRow("quoted link") << "\"quillmere://sign-in?token=TOKEN\"" << true;
    // After the period goes, a space is left in front of the token. Whitespace is not trimmed a
    // second time, so the text is refused; the quoted row below fails in the same way.
    QTest::newRow("mark then space stays") << ". TOKEN" << false;
    QTest::newRow("space inside quotes stays") << "' TOKEN '" << false;
    // Only the straight quotes are stripped. Curly quotes and parentheses stay and spoil the
    // token.
    QTest::newRow("curly quotes") << "\u2018TOKEN\u2019" << false;
    QTest::newRow("parentheses") << "(TOKEN)" << false;
    // The text is not searched for a link; it must be one from start to end.
    QTest::newRow("sentence around link") << "Here: quillmere://sign-in?token=TOKEN" << false;
    QTest::newRow("link with path") << "quillmere://sign-in/?token=TOKEN" << false;
    QTest::newRow("link with two items") << "quillmere://sign-in?token=TOKEN&a=b" << false;
    QTest::newRow("link with fragment") << "quillmere://sign-in?token=TOKEN#f" << false;
    QTest::newRow("link on other host") << "https://evil.test/auth/open?token=TOKEN" << false;
    // 26 letters and 5 digits make 31 characters, one short of the minimum.
    QTest::newRow("too short") << "abcdefghijklmnopqrstuvwxyz01234" << false;
    // The equals sign is not among the marks that are stripped, so it remains and is not a token
    // character.
    QTest::newRow("padded token") << "TOKEN=" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only whitespace") << " \n\t " << false;
    QTest::newRow("only marks") << "\"'.,;<>" << false;
}

void TestSignInRules::pasted()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto found = SignIn::tokenFromPasted(withToken(text), hosts);
    QCOMPARE(found.has_value(), accepted);
    if (accepted)
        QCOMPARE(*found, token40);
}

// The one test that leaves out the host list and so covers the default. Every built-in host must
// accept a link, and a foreign host must still be refused.
void TestSignInRules::defaultHostsAcceptTheAccountHost()
{
    const QStringList known = SignIn::webHosts();
    QCOMPARE(known.size(), 2);
    for (const QString& host : known) {
        QVERIFY(!host.isEmpty());
        const QUrl link(QStringLiteral("https://%1/auth/open?token=%2").arg(host, token40));
        QCOMPARE(SignIn::tokenFromLink(link), token40);
        QCOMPARE(SignIn::tokenFromPasted(link.toString()), token40);
    }
    QVERIFY(!SignIn::tokenFromLink(QUrl(QStringLiteral("https://evil.test/auth/open?token=") + token40)));
    QCOMPARE(SignIn::tokenFromLink(QUrl(QStringLiteral("quillmere://sign-in?token=") + token40)),
             token40);
    // A link never counts as a bare token, and a bare token is no link.
    QVERIFY(!SignIn::tokenFromLink(QUrl(token40)));
}

// Whatever is not a decimal digit is dropped, and then exactly six digits must be left. They are
// passed on in the script they were typed in.
void TestSignInRules::code_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused
    QTest::newRow("six digits") << "123456" << "123456";
    QTest::newRow("two groups, space") << "123 456" << "123456";
    QTest::newRow("two groups, dash") << "123-456" << "123456";
    QTest::newRow("surrounding space") << " 123456\n" << "123456";
    QTest::newRow("letters dropped") << "abc123def456" << "123456";
    QTest::newRow("five") << "12345" << "";
    // Seven digits are refused, not cut down to the first six.
    QTest::newRow("seven") << "1234567" << "";
    QTest::newRow("empty") << "" << "";
    // Other scripts' digits are kept as typed.
    QTest::newRow("arabic-indic") << "\u0661\u0662\u0663\u0664\u0665\u0666"
                                  << "\u0661\u0662\u0663\u0664\u0665\u0666";
    QTest::newRow("full-width") << "\uff11\uff12\uff13 \uff14\uff15\uff16" << "\uff11\uff12\uff13\uff14\uff15\uff16";
    QTest::newRow("devanagari") << "\u0967\u0968\u0969\u096a\u096b\u096c"
                                << "\u0967\u0968\u0969\u096a\u096b\u096c";
    // These digits lie outside the basic plane and take two QChars each, so six of them make a
    // string of size 12. The count has to go by code point, not by QChar.
    QTest::newRow("mathematical bold") << "\U0001d7cf\U0001d7d0\U0001d7d1\U0001d7d2\U0001d7d3\U0001d7d4"
                                       << "\U0001d7cf\U0001d7d0\U0001d7d1\U0001d7d2\U0001d7d3\U0001d7d4";
    QTest::newRow("mixed scripts") << "1\u06622\uff133" << "";
    QTest::newRow("mixed scripts, six") << "1\u0662\uff133\u0664\u0665" << "1\u0662\uff133\u0664\u0665";
    // Unicode gives this sign and the next three number categories other than decimal digit. They
    // are dropped, which leaves five digits.
    QTest::newRow("vulgar fraction is no digit") << "12345\u00bd" << "";
    QTest::newRow("roman numeral is no digit") << "12345\u216b" << "";
    QTest::newRow("superscript is no digit") << "12345\u00b2" << "";
    QTest::newRow("circled digit is no digit") << "12345\u2460" << "";
    // The fraction is dropped just as a letter would be; it does not spoil the six digits beside
    // it.
    QTest::newRow("fraction beside six digits") << "123456\u00bd" << "123456";
}

void TestSignInRules::code()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    const auto code = SignIn::sixDigitCode(typed);
    // An empty column stands for a refusal, which must come back as no value at all. An optional
    // holding an empty string would fail.
    if (sent.isEmpty()) {
        QVERIFY(!code);
    } else {
        QVERIFY(code);
        QCOMPARE(*code, sent);
    }
}

// The check is deliberately small in reach: after trimming, there must be an at sign, and it may
// be neither the first nor the last character.
void TestSignInRules::address_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused
    QTest::newRow("plain") << "reader@example.test" << "reader@example.test";
    QTest::newRow("trimmed") << "  reader@example.test\n" << "reader@example.test";
    // Shows that the address is not parsed any further than that; two at signs in the middle go
    // through.
    QTest::newRow("two at signs pass") << "a@@b" << "a@@b";
    QTest::newRow("only at") << "@" << "";
    QTest::newRow("begins with at") << "@example.test" << "";
    QTest::newRow("ends with at") << "reader@" << "";
    QTest::newRow("begins with at after trim") << "  @example.test " << "";
    QTest::newRow("no at") << "reader.example.test" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSignInRules::address()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    const auto address = SignIn::usableAddress(typed);
    if (sent.isEmpty()) {
        QVERIFY(!address);
    } else {
        QVERIFY(address);
        QCOMPARE(*address, sent);
    }
}

// The kind travels through the table as an int and is turned back into the enum in failureTexts.
// Only the host kind shares the generic text; the others have their own.
void TestSignInRules::failureTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    using K = Failure::Kind;
    QTest::newRow("host") << int(K::host) << SignIn::genericMessage();
    QTest::newRow("badAddress") << int(K::badAddress)
                                << "That does not look like an email address.";
    QTest::newRow("linkSpent") << int(K::linkSpent)
                               << "That sign-in link has already been used or has expired. Your "
                                  "stories are still here; ask for a fresh link.";
    QTest::newRow("noToken") << int(K::noToken)
                             << "That is not a current Quillmere sign-in link or token. Your stories "
                                "are still here; use the email button or ask for a fresh link.";
    QTest::newRow("wrongCode") << int(K::wrongCode)
                               << "That code didn't work. Check the newest email, or send a new code.";
    QTest::newRow("tooManyTries") << int(K::tooManyTries)
                                  << "Too many tries. Wait a little, then send a new code.";
}

void TestSignInRules::failureTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The second argument is the host's own text. Since each comparison below expects only the
    // fixed sentence, host text leaking into any of the three ways to read the message would fail.
    const Failure failure(Failure::Kind(kind), QStringLiteral("never shown"));
    QCOMPARE(failure.errorDescription(), text);
    QCOMPARE(QString::fromUtf8(failure.what()), text);
    QCOMPARE(SignIn::message(std::make_exception_ptr(failure)), text);
}

// SignIn::message() must have an answer for whatever it is handed: an unrelated exception, a
// thrown value that is no exception class, no exception at all, and a failure of kind host.
void TestSignInRules::otherErrorsGetTheGenericText()
{
    const QString generic = QStringLiteral("Quillmere could not finish signing you in. Your stories "
                                           "are still here. Try again in a moment.");
    QCOMPARE(SignIn::genericMessage(), generic);
    QCOMPARE(SignIn::message(std::make_exception_ptr(std::runtime_error("boom"))), generic);
    QCOMPARE(SignIn::message(std::make_exception_ptr(42)), generic);
    // A null pointer holds nothing to rethrow, and std::rethrow_exception requires a non-null one,
    // so message() cannot simply pass this case on to it.
    QCOMPARE(SignIn::message(std::exception_ptr()), generic);
    QCOMPARE(SignIn::message(std::make_exception_ptr(Failure::hostWithoutSession())), generic);
}

void TestSignInRules::failureEquality()
{
    QCOMPARE(Failure::hostWithoutSession().hostText(), QStringLiteral("The host answered without a session."));
    // For kind host the text is part of the comparison: the same text is equal, and a different
    // one in the next line is not.
    QVERIFY(Failure::hostWithoutSession() == Failure(Failure::Kind::host, QStringLiteral("The host answered without a session.")));
    QVERIFY(!(Failure::hostWithoutSession() == Failure(Failure::Kind::host, QStringLiteral("other"))));
    // For wrongCode the text is ignored, so "a" equals a failure made without text. Comparing the
    // text for every kind would break this.
    QVERIFY(Failure(Failure::Kind::wrongCode, QStringLiteral("a")) == Failure(Failure::Kind::wrongCode));
    QVERIFY(!(Failure(Failure::Kind::wrongCode) == Failure(Failure::Kind::tooManyTries)));
}

void TestSignInRules::recordsReadStrictly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("hasToken");
    // Only the "account" member, without outer braces, so that each row can add its own token part
    // and close the object.
    const QByteArray account = R"("account":{"id":"a1","email":"r@e.test","createdAt":"yesterday","plan":"free","paused":false})";
    QTest::newRow("with token") << "{" + account + R"(,"token":"tok"})" << true << true;
    // A missing token and a null token both decode to a session without one. The decoder raises no
    // error here; refusing such a session is left to the code that redeems.
    QTest::newRow("token missing") << "{" + account + "}" << true << false;
    QTest::newRow("token null") << "{" + account + R"(,"token":null})" << true << false;
    QTest::newRow("account missing") << QByteArray(R"({"token":"tok"})") << false << false;
    // "paused" is left out here, and "email" is null in the next row. Unlike the token, account
    // fields must be present and not null.
    QTest::newRow("account key missing")
        << QByteArray(R"({"account":{"id":"a1","email":"r@e.test","createdAt":"x","plan":"free"}})")
        << false << false;
    QTest::newRow("account key null")
        << QByteArray(R"({"account":{"id":"a1","email":null,"createdAt":"x","plan":"free","paused":true}})")
        << false << false;
}

// A row passes in one of two ways: it decodes and was marked readable, or it throws DecodeError
// and was not. An exception of another type is not caught here and fails the test.
void TestSignInRules::recordsReadStrictly()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(bool, hasToken);
    try {
        const auto session = JsonDecoder::quorlin().decode<SignIn::Session>(json);
        // Reached only if decoding succeeded, so it catches a broken record that was accepted.
        QVERIFY(readable);
        QCOMPARE(session.token.has_value(), hasToken);
        // "yesterday" is no date, so this passes only while createdAt is kept as plain text and
        // not parsed.
        QCOMPARE(session.account.createdAt, QStringLiteral("yesterday"));
    } catch (const wire::DecodeError&) {
        QVERIFY(!readable);
    }
    // "message" is required although the test reads only "sent" from the record; the same JSON
    // with a message decodes below.
    QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                             JsonDecoder::quorlin().decode<SignIn::Sent>(QByteArray(R"({"sent":true})")));
    const auto sent = JsonDecoder::quorlin().decode<SignIn::Sent>(QByteArray(R"({"sent":true,"message":"m"})"));
    QVERIFY(sent.sent);
}

// This file has a main() of its own, so it has to be built as a separate program from the request
// tests.
QTEST_GUILESS_MAIN(TestSignInRules)
#include "tst_signinrules.moc"
