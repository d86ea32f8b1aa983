/*
 * Puts a two-step sign-in view, address first and then a mailed code, through its paths against a
 * local test host. Screen holds a signed-out store, the view under test and a record of what its
 * two callbacks delivered. A test types or clicks, lets the event loop turn through the QTRY
 * macros, then compares the view, the host's request log and those records. Tests of the code step
 * first call reachCodeStep(), which has a real link request answered. Answers are scripted or held
 * on the host before the keystroke that sends the request, because the sixth digit submits by
 * itself.
 */
#include "emberbutton.h"
#include "windowtesting.h"
#include "faults.h"
#include "heardwords.h"
#include "hoststate.h"
#include "inkfield.h"
#include "laterrequest.h"
#include "notice.h"
#include "pendingtask.h"
#include "signin/signinview.h"
#include "storeharness.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <regex>

using testsupport::Pending;
using testsupport::StoreHarness;
using storyhost::Response;

// failures_data() stores a Response in a table column and QFETCH reads it back, and Qt Test does
// both through the meta-type system, so the type has to be declared to it.
Q_DECLARE_METATYPE(storyhost::Response)

namespace {

// Requests are counted, held and scripted by these exact paths. With a wrong path, a check that 0
// requests arrived would pass without proving anything.
const std::string kLink = "/v1/auth/link";
const std::string kCode = "/v1/auth/code";

// A sign-in screen on a signed-out store, asking the stand-in host.
struct Screen {
    // Passing no endpoint means the harness's own host. Both callbacks capture this, so a Screen
    // has to stay where it was built for as long as the view lives.
    explicit Screen(bool allowsDismiss = false, std::optional<HostEndpoint> endpoint = std::nullopt)
        : harness({.savedKey = std::nullopt})
    {
        view = std::make_unique<SignInView>(
            harness.store(), harness.store().clientFor(endpoint.value_or(harness.hostEndpoint()), QString()),
            SignInView::Args{.allowsDismiss = allowsDismiss,
                             .onSignedIn = [this](QString token, SignIn::Account account) {
                                 signedIn.append({token, account});
                             },
                             .dismiss = [this] { ++dismissals; }});
        // The view is shown here because later checks of visibility and keyboard focus mean
        // nothing on a window that was never shown.
        view->resize(400, 520);
        view->show();
    }

    // Looks the control up afresh on each call, so a row that the view has rebuilt is found as its
    // new widget. A null result is how the tests show that a control does not exist.
    template <class T>
    T* find(const QString& name) const
    {
        return testsupport::control<T>(view.get(), name);
    }
    // The fields' entries carry their identifiers.
    QLineEdit* email() const { return find<QLineEdit>("signin.email"); }
    QLineEdit* code() const { return find<QLineEdit>("signin.code"); }
    // Hands back the entry it was given: s.line(s.code()) and s.code() are the same widget.
    QLineEdit* line(QLineEdit* entry) const { return entry; }
    EmberButton* send() const { return find<EmberButton>("signin.send"); }
    EmberButton* redeem() const { return find<EmberButton>("signin.redeemCode"); }
    QLabel* problem() const { return find<QLabel>("signin.problem"); }
    storyhost::StoryHost& host() { return harness.host(); }

    void typeInto(QLineEdit* entry, const QString& text) const
    {
        // The text goes in key by key, so the view reacts to every character as it would to a
        // user. Nothing is cleared first: what the field already holds stays and is added to.
        entry->setFocus();
        QTest::keyClicks(entry, text);
    }

    // Has a code sent to `address` and waits for the code step.
    void reachCodeStep(const QString& address = QStringLiteral("reader@quillmere.test"))
    {
        typeInto(email(), address);
        QTest::mouseClick(send(), Qt::LeftButton);
        // The step and the working flag are waited for separately, so the caller's next keystrokes
        // do not meet a busy view. A QTRY macro that fails returns from this helper alone by
        // default, so the calling test still runs on and may report further failures.
        QTRY_COMPARE(view->step(), SignInView::Step::code);
        QTRY_VERIFY(!view->isWorking());
    }

    // The code the host last "e-mailed", read from its log.
    QString mailedCode()
    {
        // Kept in a local because match refers into the string it searched. The walk goes from the
        // newest line back, so after several mails the latest code wins; with no matching line the
        // result is empty.
        const auto lines = host().logLines();
        static const std::regex pattern("code ([0-9]{6})");
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            std::smatch match;
            if (std::regex_search(*it, match, pattern))
                return QString::fromStdString(match[1].str());
        }
        return {};
    }

    std::string lastCodeBody()
    {
        // Each matching request overwrites body, which leaves the newest. An empty result means
        // either that no request went to the code path or that the last one had no "code" entry.
        std::string body;
        for (const auto& r : host().requests())
            if (r.path == kCode)
                body = r.json().value("code", std::string());
        return body;
    }

    // Members are destroyed in reverse order, so the view goes before the harness whose store it
    // works on. Swapping these two would leave the view with a dead store during its own
    // destruction.
    StoreHarness harness;
    std::unique_ptr<SignInView> view;
    // One entry per onSignedIn call, so a size of 1 shows that the session was delivered and was
    // not delivered twice.
    QList<QPair<QString, SignIn::Account>> signedIn;
    int dismissals = 0;
};

SignIn::Account testAccount()
{
    SignIn::Account account;
    account.id = QStringLiteral("acct_1");
    account.email = QStringLiteral("reader@quillmere.test");
    return account;
}

// A session answer without a token.
Response sessionWithoutToken()
{
    // The status is 200, so the failure can only be seen in the body: the account is complete, but
    // the token is null. The failures table expects the generic message for it.
    return Response::json(200, storyhost::Json{{"account",
                                                storyhost::Json{{"id", "acct_9"},
                                                                {"email", "reader@quillmere.test"},
                                                                {"createdAt", "2026-01-01T00:00:00Z"},
                                                                {"plan", "free"},
                                                                {"paused", false}}},
                                               {"token", nullptr}});
}

// A session the sign-in sheet hands to the store while the host cannot be
// reached: the hand-off ends in trouble.
void failTheHandOff(Screen& s)
{
    // Scripted before the hand-off starts, so that the first health request it makes already meets
    // a dropped connection.
    s.host().script("GET", "/v1/health", storyhost::faults::dropConnection(), 50);
    Pending<void> accepting(s.harness.store().acceptSignInSession(QString::fromLatin1(storyhost::kTestAccessKey),
                                                                  testAccount()));
    // Moves the harness's clock on by 1000 a turn, so waits measured on that clock pass quickly,
    // and gives the event loop up to 20 ms to deal with network events. The loop has no limit of
    // its own: it ends when the hand-off does.
    while (!accepting.isDone()) {
        s.harness.clock().advance(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for its
// namesake. The tests build their own screen or store, so none depends on what another left
// behind.
class TestSignInView : public QObject {
    Q_OBJECT

private slots:
    void codeDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("digits");
        QTest::newRow("separators") << "12 34-56" << "123456";
        QTest::newRow("seven") << "1234567" << "123456";
        QTest::newRow("five") << "12345" << "12345";
        QTest::newRow("arabic-indic") << QString::fromUtf8("١٢٣٤٥٦") << QString::fromUtf8("١٢٣٤٥٦");
        // These characters count as numbers in Unicode but are not decimal digits.
        // QChar::isNumber() accepts them and QChar::isDigit() does not, so this row fails if the
        // filter is widened; the Arabic-Indic row fails if it is narrowed to ASCII.
        QTest::newRow("other number characters") << QString::fromUtf8("½Ⅻ²12") << "12";
        QTest::newRow("empty") << "" << "";
    }
    void codeDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, digits);
        QCOMPARE(SignInView::codeDigits(typed), digits);
    }

    void sendMovesToTheCodeStep()
    {
        Screen s;
        // The default Screen does not allow dismissal, and then the cancel button is not merely
        // hidden or disabled but absent.
        QVERIFY(!s.find<QPushButton>("signin.cancel"));
        QVERIFY(!s.send()->isEnabled());
        s.typeInto(s.email(), "  reader@quillmere.test ");
        QVERIFY(s.send()->isEnabled());
        QTest::mouseClick(s.send(), Qt::LeftButton);
        // Read straight after the click, with no turn of the event loop in between: the view has
        // to change its label in the click itself. The accessible name must change with it, or a
        // screen reader would go on announcing the old one.
        QCOMPARE(s.send()->text(), QString("Sending…"));
        QCOMPARE(s.send()->accessibleName(), QString("Sending…"));
        QTRY_COMPARE(s.view->step(), SignInView::Step::code);
        QTRY_VERIFY(!s.view->isWorking());
        QCOMPARE(s.send()->text(), QString("Send code"));
        QCOMPARE(s.host().count("POST", kLink), 1);
        // The link request is the newest one at this point. It is sent before there is any
        // session, so it must carry no Authorization header, and its address has lost the spaces
        // that were typed around it.
        const auto request = s.host().requests().back();
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.json().value("email", std::string()), std::string("reader@quillmere.test"));
        QCOMPARE(s.code()->text(), QString());
        QVERIFY(s.find<QLabel>("signin.problem")->isHidden());
        bool repeated = false;
        // The instruction repeats the address as typed, not as sent: two leading spaces after "to
        // " make three, and the trailing space stands before the full stop. Plain text keeps
        // markup in an address from being rendered.
        for (QLabel* label : s.view->findChildren<QLabel*>())
            repeated |= label->text() == "Enter the 6-digit code we sent to   reader@quillmere.test ." &&
                        label->textFormat() == Qt::PlainText;
        QVERIFY(repeated);
    }

    // Return sends the code; the keyboard then types into the code field, never
    // into the hidden address field, and the code is redeemed for the address
    // the instruction names.
    void afterReturnTheCodeIsTypedIntoTheCodeField()
    {
        Screen s;
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks below need an active window first.
        s.view->activateWindow();
        QTRY_VERIFY(s.view->isActiveWindow());
        s.typeInto(s.email(), "third@example.com");
        QTest::keyClick(s.email(), Qt::Key_Return);
        QTRY_COMPARE(s.view->step(), SignInView::Step::code);
        QTRY_VERIFY(!s.view->isWorking());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.code()));
        bool named = false;
        for (QLabel* label : s.view->findChildren<QLabel*>())
            named |= label->isVisible() && label->text() == "Enter the 6-digit code we sent to third@example.com.";
        QVERIFY(named);
        // The digits typed next go where the keyboard is.
        QTest::keyClicks(QApplication::focusWidget(), s.mailedCode());
        QTRY_COMPARE(s.host().count("POST", kCode), 1);
        // The digits went to whichever widget had the focus. An unchanged address shows that none
        // of them landed in the hidden field.
        QCOMPARE(s.email()->text(), QString("third@example.com"));
        const auto request = s.host().requests("POST", kCode).front();
        QCOMPARE(request.json().value("email", std::string()), std::string("third@example.com"));
        QTRY_COMPARE(s.signedIn.size(), 1);
        // Back to the address: the keyboard goes with it.
        Screen again;
        // The first screen is still alive and its window may still be the active one, so this one
        // has to be activated for its own focus checks.
        again.view->activateWindow();
        QTRY_VERIFY(again.view->isActiveWindow());
        again.reachCodeStep();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(again.code()));
        QTest::mouseClick(again.find<QPushButton>("signin.again"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(again.email()));
    }

    void sixDigitsSubmitOnce()
    {
        Screen s;
        s.reachCodeStep();
        const QString code = s.mailedCode();
        QCOMPARE(code.size(), 6);
        // Breaks the code up with separators: 123456 is typed as "12 34-56". The separators
        // neither count towards the six digits nor reach the host.
        s.typeInto(s.code(), code.left(2) + " " + code.mid(2, 2) + "-" + code.mid(4));
        QTRY_COMPARE(s.signedIn.size(), 1);
        QCOMPARE(s.host().count("POST", kCode), 1);
        QCOMPARE(s.lastCodeBody(), code.toStdString());
        QCOMPARE(s.signedIn[0].second.email, QString("reader@quillmere.test"));
        QVERIFY(!s.signedIn[0].first.isEmpty());
        QCOMPARE(s.dismissals, 1);
    }

    // A code in another script's digits stays in them on screen and on the
    // wire; the stand-in host, which mails ASCII digits, refuses it.
    void codeInAnotherScriptIsShownAndSentAsTyped()
    {
        Screen s;
        s.reachCodeStep();
        const QString code = s.mailedCode();
        QString typed;
        // U+0660 is the Arabic-Indic zero and its digits follow in order, so an ASCII 3 becomes
        // U+0663.
        for (const QChar digit : code)
            typed.append(QChar(u'\u0660' + digit.digitValue()));
        // Held so that the field can be read while the request waits. Once the refusal arrives the
        // view empties the field, and the comparison with the typed text would come too late.
        auto held = s.host().hold("POST", kCode);
        s.code()->setFocus();
        // QTest::keyClicks() narrows each character to Latin-1, which would lose these digits.
        // sendKeyEvent() takes the text itself, so the field receives them unchanged.
        for (const QChar digit : typed)  // the sixth digit submits
            QTest::sendKeyEvent(QTest::Click, s.code(), Qt::Key_unknown, QString(digit), Qt::NoModifier);
        QTRY_COMPARE(held->arrived(), 1);
        QCOMPARE(s.code()->text(), typed);
        QCOMPARE(s.lastCodeBody(), typed.toStdString());
        held->release();
        QTRY_VERIFY(!s.view->isWorking());
        QCOMPARE(s.host().count("POST", kCode), 1);
        QVERIFY(s.signedIn.isEmpty());
        QVERIFY(!s.problem()->isHidden());
    }

    void returnClickAndAutoSubmitSendOneRequest()
    {
        Screen s;
        s.reachCodeStep();
        const QString code = s.mailedCode();
        // With the answer held back, the three further attempts below all fall while the first
        // redemption is still running.
        auto held = s.host().hold("POST", kCode);
        s.typeInto(s.code(), code);  // the sixth digit submits
        QVERIFY(s.view->isWorking());
        QCOMPARE(s.redeem()->text(), QString("Signing in…"));
        QCOMPARE(s.redeem()->accessibleName(), QString("Signing in…"));
        QTest::keyClick(s.line(s.code()), Qt::Key_Return);
        // Called directly as well, because click() does nothing on a disabled button and so might
        // not show whether redeemCode() itself turns away a second call.
        s.view->redeemCode();
        s.redeem()->click();
        QTRY_COMPARE(held->arrived(), 1);
        held->release();
        QTRY_COMPARE(s.signedIn.size(), 1);
        QCOMPARE(s.host().count("POST", kCode), 1);
    }

    void fiveDigitsAndReturnSendNothing()
    {
        Screen s;
        s.reachCodeStep();
        s.typeInto(s.code(), "12345");
        QTest::keyClick(s.line(s.code()), Qt::Key_Return);
        QVERIFY(!s.view->isWorking());
        QVERIFY(!s.redeem()->isEnabled());
        // A count of 0 proves little while a request could still be on its way. Once a request
        // made later has been answered, one set off by the Return key would have been logged too.
        QVERIFY(testsupport::laterHealthAnswered(s.harness.hostEndpoint()));
        QCOMPARE(s.host().count("POST", kCode), 0);
        QVERIFY(s.problem()->isHidden());
    }

    void sevenPastedDigitsSubmitTheFirstSix()
    {
        Screen s;
        s.reachCodeStep();
        const QString code = s.mailedCode();
        // setText() brings all seven characters in one change, as a paste does. For a code of
        // 123456 the field holds 1234567 while 123456 is sent, and the field is not cut down to
        // match.
        s.code()->setText(code + "7");
        QTRY_COMPARE(s.signedIn.size(), 1);
        QCOMPARE(s.lastCodeBody(), code.toStdString());
        QCOMPARE(s.code()->text(), code + "7");
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");  // 0 scripted answer, 1 bad address, 2 unreachable
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("text");
        // Taken from SignIn, so these rows follow a change of its wording. The messages written
        // out in full are the ones this test pins down.
        const QString generic = SignIn::genericMessage();
        QTest::newRow("bad address") << 1 << Response() << "That does not look like an email address.";
        QTest::newRow("401") << 0 << Response::error(401, "invalid_code", "no")
                             << "That code didn't work. Check the newest email, or send a new code.";
        QTest::newRow("429") << 0 << Response::error(429, "too_many_attempts", "no")
                             << "Too many tries. Wait a little, then send a new code.";
        // The host's own message contains markup; expecting the generic text shows that the host's
        // words are not put on screen.
        QTest::newRow("403") << 0 << Response::error(403, "forbidden", "<b>no</b>") << generic;
        QTest::newRow("500") << 0 << Response::error(500, "oops", "no") << generic;
        QTest::newRow("no token") << 0 << sessionWithoutToken() << generic;
        // A dropped connection is scripted like any other answer, so this row takes the same path
        // through the test as the status rows.
        QTest::newRow("unreachable") << 0 << storyhost::faults::dropConnection() << generic;
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(Response, answer);
        QFETCH(QString, text);
        Screen s;
        if (kind == 1) {
            // An address with nothing after the @ is refused before a request is made: the host
            // sees none, the step does not change and the text stays for the user to correct.
            s.typeInto(s.email(), "reader@");
            QTest::keyClick(s.line(s.email()), Qt::Key_Return);
            QTRY_VERIFY(!s.problem()->isHidden());
            QCOMPARE(s.problem()->text(), text);
            QCOMPARE(s.problem()->textFormat(), Qt::PlainText);
            QCOMPARE(s.host().count("POST", kLink), 0);
            QCOMPARE(s.view->step(), SignInView::Step::address);
            QCOMPARE(s.email()->text(), QString("reader@"));
            return;
        }
        s.reachCodeStep();
        // Scripted between reaching the code step and typing, because the sixth digit sends the
        // request at once.
        s.host().script("POST", kCode, answer, 3);
        s.typeInto(s.code(), "123456");
        QTRY_VERIFY(!s.problem()->isHidden());
        QTRY_VERIFY(!s.view->isWorking());
        QCOMPARE(s.problem()->text(), text);
        // The refused code has to be gone before the next try. Typing adds to the field, so with
        // 123456 left in it, 654321 would make twelve digits and the first six would be the
        // refused code again.
        QCOMPARE(s.code()->text(), QString());
        QCOMPARE(s.view->step(), SignInView::Step::code);
        QCOMPARE(s.signedIn.size(), 0);
        // The next attempt clears the problem line as it starts.
        auto held = s.host().hold("POST", kCode);
        // Six new digits submit at once. The hold keeps the answer back, so the hidden problem
        // line is the work of the new attempt's start and not of its result.
        s.typeInto(s.code(), "654321");
        QVERIFY(s.problem()->isHidden());
        held->release();
        QTRY_VERIFY(!s.view->isWorking());
    }

    void emptyAddressReturnRunsTheClientCheck()
    {
        Screen s;
        QVERIFY(!s.send()->isEnabled());
        // The disabled button does not stop the Return key, which runs the address check and gets
        // a message rather than silence.
        QTest::keyClick(s.line(s.email()), Qt::Key_Return);
        QTRY_COMPARE(s.problem()->text(), QString("That does not look like an email address."));
        QCOMPARE(s.host().count("POST", kLink), 0);
        s.typeInto(s.email(), "   ");
        QVERIFY(!s.send()->isEnabled());
    }

    void useADifferentAddress()
    {
        Screen s(true);
        QVERIFY(s.find<QPushButton>("signin.cancel"));
        s.reachCodeStep();
        s.host().script("POST", kCode, Response::error(401, "invalid_code", "no"));
        s.typeInto(s.code(), "123456");
        QTRY_VERIFY(!s.problem()->isHidden());
        QTest::mouseClick(s.find<QPushButton>("signin.again"), Qt::LeftButton);
        QCOMPARE(s.view->step(), SignInView::Step::address);
        // Going back empties both fields and hides the refusal, so nothing of the first address is
        // left for the next one.
        QCOMPARE(s.email()->text(), QString());
        QCOMPARE(s.code()->text(), QString());
        QVERIFY(s.problem()->isHidden());
        QTest::mouseClick(s.find<QPushButton>("signin.cancel"), Qt::LeftButton);
        QCOMPARE(s.dismissals, 1);
    }

    void whileTheStoreSignsIn()
    {
        Screen s(true);
        s.reachCodeStep();
        StoryStore& store = s.harness.store();
        // The hand-off waits for this health answer, so holding it keeps the store in its
        // signing-in state. It has to be held before acceptSignInSession() is called.
        auto health = s.host().hold("GET", "/v1/health");
        const QString key = QString::fromLatin1(storyhost::kTestAccessKey);
        Pending<void> accepting(store.acceptSignInSession(key, testAccount()));
        QVERIFY(store.signInState().isSigningIn());
        auto* progress = s.find<QWidget>("signin.progress");
        QVERIFY(progress && progress->isVisible());
        // The cancel button is in this list because the screen was built to allow dismissal;
        // otherwise the lookup would give null here.
        for (const char* name : {"signin.send", "signin.redeemCode", "signin.again", "signin.cancel"})
            QVERIFY2(!s.find<QWidget>(name)->isEnabled(), name);
        s.typeInto(s.code(), "123456");
        QVERIFY(!s.view->isWorking());
        health->release();
        QVERIFY(accepting.waitUntilDone());
        // The sign-in's health was answered after the code was typed: a
        // redemption set off by the typing would have reached the host first.
        QCOMPARE(s.host().count("POST", kCode), 0);
        // Signed in: the screen dismissed itself.
        QVERIFY(store.signInState().account());
        // No code was redeemed through the view, so this dismissal comes from the store's change
        // to signed in.
        QCOMPARE(s.dismissals, 1);
        QVERIFY(!s.find<QWidget>("signin.progress"));
    }

    void dismissesWhenShownSignedIn()
    {
        // Screen is not used here because it shows its view over a signed-out store at once. The
        // store has to be signed in before the view exists.
        StoreHarness harness({.savedKey = std::nullopt});
        Pending<void> accepting(harness.store().acceptSignInSession(QString::fromLatin1(storyhost::kTestAccessKey),
                                                                    testAccount()));
        QVERIFY(accepting.waitUntilDone());
        QVERIFY(harness.store().signInState().account());
        int dismissals = 0;
        SignInView view(harness.store(), harness.store().clientFor(harness.hostEndpoint(), QString()),
                        {.dismiss = [&dismissals] { ++dismissals; }});
        // Building the view over a signed-in store must not dismiss it yet; the call comes with
        // show(), before the event loop turns again.
        QCOMPARE(dismissals, 0);
        view.show();
        QCOMPARE(dismissals, 1);
    }

    void failedHandOffShowsTheTroubleNotice()
    {
        Screen s;
        StoryStore& store = s.harness.store();
        failTheHandOff(s);
        QVERIFY(store.signInState().trouble());
        auto* notice = s.find<Notice>("signin.handoffProblem");
        QVERIFY(notice);
        // A widget laid into a shown row is shown in a later turn of the event loop.
        QTRY_VERIFY(notice->isVisible());
        // Compared with the store's own message, so the test checks that the notice passes it on
        // and does not fix its wording.
        QCOMPARE(notice->messageLabel()->text(), store.signInState().trouble()->message);
        QVERIFY(notice->actionButton());
        QCOMPARE(notice->actionButton()->text(), QString("Try again"));
    }

    // What a screen reader hears of the screen's problems: a refused code's
    // line and a hand-off that failed, each once, in the words shown; a
    // repaint and the store's row made again tell nothing more.
    void eachProblemIsHeardOnceInItsWords_data()
    {
        QTest::addColumn<bool>("handOff");
        QTest::newRow("a refused code") << false;
        QTest::newRow("a hand-off that failed") << true;
    }
    void eachProblemIsHeardOnceInItsWords()
    {
        QFETCH(bool, handOff);
        Screen s;
        StoryStore& store = s.harness.store();
        // The code step is reached before the listener exists, so announcements made on the way
        // there are not collected.
        if (!handOff)
            s.reachCodeStep();
        testsupport::HeardWords heard;
        QString shown;
        if (handOff) {
            failTheHandOff(s);
            auto* notice = s.find<Notice>("signin.handoffProblem");
            QVERIFY(notice);
            QTRY_VERIFY(notice->isVisible());
            // The expected announcement is the message and, when the notice has a detail line, a
            // space and that line, heard as one text and not as two.
            shown = notice->messageLabel()->text();
            if (notice->detailLabel())
                shown += QLatin1Char(' ') + notice->detailLabel()->text();
            // The store tells its state again: the row is made afresh, the
            // same trouble in it.
            emit store.signInStateChanged();
            QVERIFY(s.find<Notice>("signin.handoffProblem"));
            QTRY_VERIFY(s.find<Notice>("signin.handoffProblem")->isVisible());
        } else {
            s.host().script("POST", kCode, Response::error(401, "invalid_code", "no"));
            s.typeInto(s.code(), "123456");
            QTRY_VERIFY(!s.problem()->isHidden());
            QTRY_VERIFY(!s.view->isWorking());
            shown = s.problem()->text();
            QCOMPARE(shown, QStringLiteral("That code didn't work. Check the newest email, or send a new code."));
            // Typing on leaves the line as it is.
            s.typeInto(s.code(), "1");
            // The refusal emptied the field, so the "1" just typed is a single digit and submits
            // nothing that could clear the line.
            QVERIFY(!s.problem()->isHidden());
        }
        s.view->repaint();
        // The whole list is compared: a second announcement, a missing one or one in other words
        // fails here.
        QCOMPARE(heard.texts, QStringList{shown});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSignInView)
#include "tst_signinview.moc"
