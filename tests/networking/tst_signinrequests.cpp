/*
 * Runs StoryClient's sign-in, account and sign-out calls against a test host and checks both
 * sides: what the caller gets back and which requests the host recorded. Each test builds its own
 * host, virtual clock and client, so no state passes from one test to the next. The host's console
 * log stands in for the mailbox: a test requests an e-mail, reads the code or token from the log,
 * then redeems it. Input the client refuses by itself is proved by request counts, because the
 * error alone does not show whether the host was asked.
 */
#include "clienttesting.h"
#include "faults.h"
#include "hoststate.h"
#include "signin.h"

#include <QRegularExpression>
#include <QTest>

using namespace storyhost;
using testsupport::Pending;
using testsupport::await;
using testsupport::failure;
using Kind = SignIn::Failure::Kind;

namespace {

const QString kEmail = QStringLiteral("reader@quillmere.test");

// The code and link token of the last sign-in e-mail, read from the host's console.
struct Mailed {
    // Kept as text, so a code with leading zeros keeps all six digits.
    QString code;
    QString token;
};

// Searches the console lines from the end, so after several requests the newest code and token
// win. Gives nullopt when no line has the expected wording; a change to that wording on the host
// breaks the tests that read mail.
std::optional<Mailed> lastMail(testsupport::RunningHost& host)
{
    static const QRegularExpression line(QStringLiteral("code (\\d{6}), link quillmere://sign-in\\?token=([A-Za-z0-9_-]+)"));
    const auto lines = host->logLines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto match = line.match(QString::fromStdString(*it));
        if (match.hasMatch())
            return Mailed{match.captured(1), match.captured(2)};
    }
    return std::nullopt;
}

// Maps each digit to the one of equal value in the block that starts at U+0660, so '7' becomes
// U+0667. The input must hold only decimal digits, as a mailed code does, because digitValue()
// gives -1 for other characters.
QString toArabicIndic(const QString& digits)
{
    QString out;
    for (QChar c : digits)
        out.append(QChar(char16_t(0x0660 + c.digitValue())));
    return out;
}

// Shared first step of the tests that need a mail. It also checks that the console shows one,
// since the host's answer alone gives neither code nor token.
void requestMail(testsupport::RunningHost& host, const StoryClient& client)
{
    const auto sent = await(client.requestSignInLink(kEmail));
    QVERIFY(sent.sent);
    QVERIFY(lastMail(host));
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills a table,
// and the slot of the same name without the ending runs once per row, so the two names must change
// together.
class TestSignInRequests : public QObject {
    Q_OBJECT
private slots:
    void badAddressSendsNothing_data();
    void badAddressSendsNothing();
    void signInWithTheMailedCode();
    void codeInAnotherScript();
    void badCodeSendsNothing_data();
    void badCodeSendsNothing();
    void wrongCodesThenTooManyTries();
    void otherRefusalsPassUnchanged();
    void sessionWithoutToken_data();
    void sessionWithoutToken();
    void signInWithThePastedLink();
    void pastedTextWithoutTokenSendsNothing();
    void currentAccount();
    void signOutRetiresTheKey();
};

void TestSignInRequests::badAddressSendsNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("only at") << "@";
    // The space hides the at sign from a check of the first character, so this row is refused only
    // if the address is trimmed before it is checked. The newline in the next row does the same
    // for the last character.
    QTest::newRow("begins with at") << " @quillmere.test";
    QTest::newRow("ends with at") << "reader@\n";
    QTest::newRow("no at") << "reader";
}

// The address is refused inside the client. The probe is sent after the refusal, so the recorded
// list is read only once the host has answered something.
void TestSignInRequests::badAddressSendsNothing()
{
    QFETCH(QString, address);
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const auto error = failure<SignIn::Failure>(client.requestSignInLink(address));
    QVERIFY(error);
    QCOMPARE(error->kind(), Kind::badAddress);
    QCOMPARE(SignIn::message(std::make_exception_ptr(*error)),
             QStringLiteral("That does not look like an email address."));
    // Only the later probe reached the host.
    QVERIFY(clienttesting::laterRequestAnswered(host));
    // One request in total is the probe itself; a request for the bad address would make it two.
    QCOMPARE(int(host->requests().size()), 1);
}

// Follows the whole path: request a mail, read the code, redeem it, then use the issued key in a
// second client. The stray spaces and separators in the input must be gone from the recorded
// requests.
void TestSignInRequests::signInWithTheMailedCode()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    // A client that already holds a key still sends none with these requests.
    const auto client = clienttesting::clientFor(host, clock);
    const auto sent = await(client.requestSignInLink(QStringLiteral("  ") + kEmail + QStringLiteral("\n")));
    QVERIFY(sent.sent);
    const auto mail = lastMail(host);
    QVERIFY(mail);

    // Splits the code as a person might type it: 123456 becomes "123 - 456". The body check below
    // expects the six digits joined again.
    const QString typed = mail->code.left(3) + QStringLiteral(" - ") + mail->code.mid(3);
    const auto session = await(client.redeemSignInCode(QStringLiteral(" ") + kEmail, typed));
    QVERIFY(session.token);
    QVERIFY(SignIn::isToken(*session.token));
    QCOMPARE(session.account.email, kEmail);

    const auto link = host->requests("POST", "/v1/auth/link");
    const auto code = host->requests("POST", "/v1/auth/code");
    QCOMPARE(int(link.size()), 1);
    QCOMPARE(int(code.size()), 1);
    for (const auto& request : {link.front(), code.front()}) {
        // Both requests come before there is a session, so the key the client already holds must
        // not go with them.
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.header("Content-Type"), std::string("application/json"));
        QCOMPARE(request.header("Accept"), std::string("application/json"));
    }
    // Compares whole JSON objects, so an extra field fails as surely as a wrong one. The address
    // is expected without the spaces and newline passed in above.
    QVERIFY(link.front().json() == nlohmann::json({{"email", kEmail.toStdString()}}));
    QVERIFY(code.front().json() ==
            nlohmann::json({{"email", kEmail.toStdString()}, {"code", mail->code.toStdString()}}));

    // The issued key works.
    const StoryClient signedIn(client.endpoint(), *session.token, client.timing());
    const auto account = await(signedIn.currentAccount());
    QVERIFY(account);
    QCOMPARE(account->email, kEmail);
}

void TestSignInRequests::codeInAnotherScript()
{
    // Digits of another script count as digits and go to the host as typed:
    // the client does not turn them into ASCII. The stand-in host compares
    // codes as text, so it refuses them.
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock, QString());
    requestMail(host, client);
    const auto mail = lastMail(host);
    // Still six digits, so the client's own count check passes and the refusal has to come from
    // the host.
    const QString typed = toArabicIndic(mail->code);
    const auto error = failure<SignIn::Failure>(client.redeemSignInCode(kEmail, typed));
    QVERIFY(error);
    // The host's refusal and the client's own refusal of a malformed code share this kind. The
    // single recorded request below tells them apart.
    QCOMPARE(error->kind(), Kind::wrongCode);
    const auto sent = host->requests("POST", "/v1/auth/code");
    QCOMPARE(sent.size(), std::size_t(1));
    // The JSON text is UTF-8, in which each of these digits takes two bytes: 12 bytes for the six
    // digits, against 6 for the ASCII code.
    QVERIFY(sent.front().json()["code"] == typed.toStdString());
}

void TestSignInRequests::badCodeSendsNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("five") << "12345";
    QTest::newRow("seven") << "1234567";
    // The fraction sign is a number in Unicode but not a decimal digit, so only five digits are
    // left.
    QTest::newRow("fraction") << "12345\u00bd";
    QTest::newRow("letters") << "abcdef";
}

// The caller sees the same wrongCode as after a refusal by the host, so the count of one, the
// probe alone, is what proves the client decided by itself.
void TestSignInRequests::badCodeSendsNothing()
{
    QFETCH(QString, code);
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    const auto error = failure<SignIn::Failure>(client.redeemSignInCode(kEmail, code));
    QVERIFY(error);
    QCOMPARE(error->kind(), Kind::wrongCode);
    // Only the later probe reached the host.
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(int(host->requests().size()), 1);
}

void TestSignInRequests::wrongCodesThenTooManyTries()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    requestMail(host, client);
    const QString right = lastMail(host)->code;
    // The mailed code could itself be 000000, and the first try would then succeed. In that case
    // 111111 is used instead.
    const QString wrong = right == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // Five wrong codes still get the ordinary answer; the limit shows on the sixth try. The right
    // code is used there so that the refusal can only come from the count.
    for (int i = 0; i < 5; ++i) {
        const auto error = failure<SignIn::Failure>(client.redeemSignInCode(kEmail, wrong));
        QVERIFY(error);
        QCOMPARE(error->kind(), Kind::wrongCode);
        QCOMPARE(error->errorDescription(),
                 QStringLiteral("That code didn't work. Check the newest email, or send a new code."));
    }
    // Now even the right code has to wait.
    const auto error = failure<SignIn::Failure>(client.redeemSignInCode(kEmail, right));
    QVERIFY(error);
    QCOMPARE(error->kind(), Kind::tooManyTries);
    QCOMPARE(SignIn::message(std::make_exception_ptr(*error)),
             QStringLiteral("Too many tries. Wait a little, then send a new code."));
    // Never retried: one request per try.
    QCOMPARE(host->count("POST", "/v1/auth/code"), 6);
}

// Host errors that have no sign-in meaning of their own must reach the caller as StoryClientError,
// with status, code and text intact. Only SignIn::message() turns them into the generic text, so
// the host's "Account paused." is not what the user reads.
void TestSignInRequests::otherRefusalsPassUnchanged()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    host->script("POST", "/v1/auth/code", Response::error(403, "paused", "Account paused."));
    const auto client = clienttesting::clientFor(host, clock);
    Pending<SignIn::Session> redeem(client.redeemSignInCode(kEmail, QStringLiteral("123456")));
    QVERIFY(redeem.waitUntilDone());
    const auto error = redeem.error<StoryClientError>();
    QVERIFY(error);
    QCOMPARE(*error, StoryClientError::host(403, QStringLiteral("paused"), QStringLiteral("Account paused.")));
    QCOMPARE(SignIn::message(std::make_exception_ptr(*error)), SignIn::genericMessage());
    QCOMPARE(SignIn::message(std::make_exception_ptr(StoryClientError::unreachable(QStringLiteral("down")))),
             SignIn::genericMessage());

    // A refused link is passed on unchanged too.
    const auto link = failure<StoryClientError>(
        client.redeemSignInLink(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")));
    // The token has 36 allowed characters, enough to pass the client's check and reach the host,
    // which did not issue it. The 401 stays a StoryClientError, whereas a token that was already
    // used gives linkSpent in signInWithThePastedLink.
    QVERIFY(link);
    QCOMPARE(link->status(), 401);
}

// Each value is a piece of JSON placed between the account object and the final brace, which is
// why the fragments begin with a comma.
void TestSignInRequests::sessionWithoutToken_data()
{
    QTest::addColumn<QByteArray>("tokenField");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("null") << QByteArray(R"(,"token":null)");
    QTest::newRow("empty") << QByteArray(R"(,"token":"")");
}

void TestSignInRequests::sessionWithoutToken()
{
    QFETCH(QByteArray, tokenField);
    testsupport::RunningHost host;
    VirtualClock clock;
    // The literal closes only the account object; the outer brace is added after the token
    // fragment. The null row gives {"account":{...},"token":null}.
    const std::string body = R"({"account":{"id":"a1","email":"r@q.test","createdAt":"then","plan":"free","paused":false})" +
                             tokenField.toStdString() + "}";
    host->script("POST", "/v1/auth/code", faults::rawBody(200, body));
    host->script("POST", "/v1/auth/redeem", faults::rawBody(200, body));
    const auto client = clienttesting::clientFor(host, clock);

    // Both calls get the same 200 answer but read it differently: for a code it is a fault of the
    // host, for a link it means the link is spent.
    const auto code = failure<SignIn::Failure>(client.redeemSignInCode(kEmail, QStringLiteral("123456")));
    QVERIFY(code);
    QCOMPARE(*code, SignIn::Failure::hostWithoutSession());
    QCOMPARE(code->hostText(), QStringLiteral("The host answered without a session."));

    const auto link = failure<SignIn::Failure>(
        client.redeemSignInLink(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")));
    QVERIFY(link);
    QCOMPARE(link->kind(), Kind::linkSpent);
}

// Covers the app link, a second use of the same token, and the web form of a link. The token is
// sent alone, without the link around it.
void TestSignInRequests::signInWithThePastedLink()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    requestMail(host, client);
    const QString token = lastMail(host)->token;
    QVERIFY(SignIn::isToken(token));
    // The client has to trim the outer whitespace first and then strip the angle brackets and the
    // period, or the text is not a link.
    const QString pasted = QStringLiteral(" <quillmere://sign-in?token=") + token + QStringLiteral(">.\n");
    const auto session = await(client.redeemSignInLink(pasted));
    QVERIFY(session.token && SignIn::isToken(*session.token));
    const auto redeem = host->requests("POST", "/v1/auth/redeem");
    QCOMPARE(int(redeem.size()), 1);
    QVERIFY(!redeem.front().hasHeader("Authorization"));
    QVERIFY(redeem.front().json() == nlohmann::json({{"token", token.toStdString()}}));

    // A link signs in once.
    const auto again = failure<SignIn::Failure>(client.redeemSignInLink(token));
    QVERIFY(again);
    QCOMPARE(again->kind(), Kind::linkSpent);
    QCOMPARE(again->errorDescription(),
             QStringLiteral("That sign-in link has already been used or has expired. Your stories are still here; "
                            "ask for a fresh link."));

    // The same link on the account's web host works as well.
    requestMail(host, client);
    // The first token is spent by now, so this uses the one from the second mail, which lastMail
    // finds because it reads backwards.
    const QString web = QStringLiteral("https://%1/auth/open?token=%2").arg(SignIn::webHosts().last(), lastMail(host)->token);
    QVERIFY(await(client.redeemSignInLink(web)).token);
}

void TestSignInRequests::pastedTextWithoutTokenSendsNothing()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    // Forty allowed characters, so the token is valid by itself and each refusal below comes from
    // the text around it.
    const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    // In turn: no link at all, an extra path, a fragment, a foreign web host and a null string.
    for (const QString& pasted : {QStringLiteral("hello"), QStringLiteral("quillmere://sign-in/?token=") + token,
                                  QStringLiteral("quillmere://sign-in?token=") + token + QStringLiteral("#x"),
                                  QStringLiteral("https://evil.test/auth/open?token=") + token, QString()}) {
        const auto error = failure<SignIn::Failure>(client.redeemSignInLink(pasted));
        // The loop has no row names, so the message carries the pasted text to show which case
        // failed.
        QVERIFY2(error, qPrintable(pasted));
        QCOMPARE(error->kind(), Kind::noToken);
    }
    // Only the later probe reached the host.
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(int(host->requests().size()), 1);
}

// Three cases: no key gives an empty result without asking the host, a valid key gives the
// account, and a key the host does not accept gives a 401 error.
void TestSignInRequests::currentAccount()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto anonymous = clienttesting::clientFor(host, clock, QString());
    QVERIFY(!await(anonymous.currentAccount()));
    // Only the later probe reached the host.
    QVERIFY(clienttesting::laterRequestAnswered(host));
    QCOMPARE(int(host->requests().size()), 1);

    const auto client = clienttesting::clientFor(host, clock);
    const auto account = await(client.currentAccount());
    QVERIFY(account);
    // Filtered by method and path, so the earlier probe is not counted here.
    const auto me = host->requests("GET", "/v1/auth/me");
    QCOMPARE(int(me.size()), 1);
    QCOMPARE(me.front().header("Authorization"), std::string("Bearer ") + kTestAccessKey);

    const auto stale = clienttesting::clientFor(host, clock, QStringLiteral("retired-key"));
    const auto error = failure<StoryClientError>(stale.currentAccount());
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
}

// The same client is used after signing out. It still sends its key and gets 401 from the host;
// had it dropped the key, the result would be empty without an error, as for the anonymous client
// in currentAccount.
void TestSignInRequests::signOutRetiresTheKey()
{
    testsupport::RunningHost host;
    VirtualClock clock;
    const auto client = clienttesting::clientFor(host, clock);
    Pending<void> out(client.signOut());
    QVERIFY(out.waitUntilDone());
    out.result();
    const auto request = host->requests("POST", "/v1/auth/signout");
    QCOMPARE(int(request.size()), 1);
    QCOMPARE(request.front().header("Authorization"), std::string("Bearer ") + kTestAccessKey);
    const auto error = failure<StoryClientError>(client.currentAccount());
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
}

// Supplies main() with a QCoreApplication, which gives the calls an event loop without a display.
// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSignInRequests)
#include "tst_signinrequests.moc"
