/*
 * Checks how caught errors become the trouble shown to the reader, with its message, optional
 * suggestion and two flags, needsPlan and calm. Table rows wrap an error in an exception_ptr and
 * name the exact trouble expected, once for the general wording of fromError and once for the
 * sign-in wording of signIn. A separate test pins the difference between a trouble's id, which is
 * built from its text, and its equality, which covers every field. No store or host is created.
 */
#include "exceptionvalue.h"
#include "signin.h"
#include "storyclienterror.h"
#include "storystore.h"

#include <QTest>

#include <stdexcept>

using Trouble = StoryStore::Trouble;
// Lets a missing suggestion travel through a test table as a real null, distinct from an empty
// string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The exception is stored under the static type of the argument, so a row should pass the concrete
// error itself; a reference to a base class would lose the derived part.
std::exception_ptr error(const auto& e)
{
    return std::make_exception_ptr(e);
}
// The fallback for errors whose own text must not be shown, used by the last two rows of the
// table.
const QString generic = QStringLiteral("Something went wrong. Your story is as you left it.");
} // namespace

class TestTrouble : public QObject {
    Q_OBJECT
private slots:
    void fromError_data();
    void fromError();
    void identityAndEquality();
    void signInTrouble_data();
    void signInTrouble();
};

// The rows pin which part of a host error wins. The code generation_in_progress beats the status,
// even 402, whereas status 403 beats the code plan. A host message is kept for plan, busy and 404
// errors, but an expired sign-in replaces it with fixed wording.
void TestTrouble::fromError_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("suggestion");
    QTest::addColumn<bool>("needsPlan");
    QTest::addColumn<bool>("calm");
    using E = StoryClientError;
    const std::optional<QString> none;
    // A bare literal streamed into a row becomes a QString, which does not match the optional
    // column, so suggestions have to be wrapped.
    const auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };

    QTest::newRow("unreachable") << error(E::unreachable("refused")) << "Quillmere is not answering right now."
                                 << text("Try again in a moment.") << false << true;
    QTest::newRow("interrupted") << error(E::interrupted()) << "This passage didn't finish."
                                 << text("Your story is as you left it.") << false << true;
    QTest::newRow("unreadable") << error(E::unreadable("Missing key turns")) << "Quillmere sent something this version can't read."
                                << text("Missing key turns") << false << false;
    // An empty detail gives no suggestion at all rather than an empty one.
    QTest::newRow("unreadable, no detail") << error(E::unreadable(QString()))
                                           << "Quillmere sent something this version can't read." << none << false << false;
    QTest::newRow("plan") << error(E::host(402, "plan", "Your plan has run out.")) << "Your plan has run out." << none
                          << true << false;
    QTest::newRow("plan, no message") << error(E::host(402, "plan", QString())) << "Quillmere could not do that."
                                      << none << true << false;
    // The code is matched by case: "Plan" on a 402 keeps the host's message but does not set
    // needsPlan.
    QTest::newRow("plan, other case") << error(E::host(402, "Plan", "Upgrade.")) << "Upgrade." << none << false << false;
    QTest::newRow("plan code on 403") << error(E::host(403, "plan", "No.")) << "Your sign-in has expired."
                                      << text("Sign in again to return to your library.") << false << false;
    QTest::newRow("writing already") << error(E::host(409, "generation_in_progress", "Still writing."))
                                     << "Still writing." << none << false << true;
    QTest::newRow("writing already, any status") << error(E::host(402, "generation_in_progress", "Still."))
                                                 << "Still." << none << false << true;
    QTest::newRow("401") << error(E::host(401, "unauthorized", "Sign in.")) << "Your sign-in has expired."
                         << text("Sign in again to return to your library.") << false << false;
    QTest::newRow("404") << error(E::host(404, "not_found", "That story is not here.")) << "That story is not here."
                         << text("That story may have been removed.") << false << false;
    QTest::newRow("404, no message") << error(E::host(404, QString(), QString())) << "Quillmere could not do that."
                                     << text("That story may have been removed.") << false << false;
    // These three statuses share one wording. The row is named after its number through addRow,
    // which formats the name, where newRow takes it as given.
    for (int status : {408, 504, 524})
        QTest::addRow("%d", status) << error(E::host(status, QString(), QString())) << "Quillmere took too long to answer."
                                    << text("Wait a moment, then try again.") << false << false;
    QTest::newRow("503") << error(E::host(503, QString(), QString())) << "Quillmere is temporarily unavailable."
                         << text("Wait a moment, then try again.") << false << false;
    // A 409 is not calm in itself. Only the code generation_in_progress earns that flag, so this
    // refusal stays a plain trouble.
    QTest::newRow("busy refusal") << error(E::host(409, "busy", "Let this passage finish first."))
                                  << "Let this passage finish first." << none << false << false;
    QTest::newRow("sign-in failure") << error(SignIn::Failure(SignIn::Failure::Kind::wrongCode))
                                     << "That code didn't work. Check the newest email, or send a new code." << none
                                     << false << false;
    QTest::newRow("store's own") << error(Store::DescribedError("This may already be saved.", "Check it."))
                                 << "This may already be saved." << text("Check it.") << false << false;
    // Another error's own words never reach the reader: they may hold anything.
    QTest::newRow("no description") << error(std::runtime_error("Bearer secret-key leaked")) << generic << none
                                    << false << false;
    // An int is not a std::exception, so a handler for that type alone would let it escape; it
    // must still end in the generic message.
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << generic << none << false << false;
}

void TestTrouble::fromError()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, suggestion);
    QFETCH(bool, needsPlan);
    QFETCH(bool, calm);
    // The extra parentheses keep the commas inside the braces from being read as further arguments
    // of the QCOMPARE macro.
    QCOMPARE(Trouble::fromError(failure), (Trouble{message, suggestion, needsPlan, calm}));
}

// The id joins message and suggestion with nothing between them and ignores the flags, so
// different troubles can share one: "AB" alone and "A" with "B" both give "AB". Code that must
// tell troubles apart needs equality, not the id.
void TestTrouble::identityAndEquality()
{
    const Trouble calm{"Quillmere is not answering right now.", "Try again in a moment.", false, true};
    const Trouble loud{"Quillmere is not answering right now.", "Try again in a moment.", false, false};
    QVERIFY(calm != loud);
    QCOMPARE(calm.id(), loud.id());
    QCOMPARE(calm.id(), QString("Quillmere is not answering right now.Try again in a moment."));

    // One whole text as message, or split across message and suggestion: one id.
    const Trouble whole{"AB", std::nullopt, false, false};
    const Trouble split{"A", QString("B"), false, false};
    QCOMPARE(whole.id(), split.id());
    QVERIFY(whole != split);
    // An absent suggestion equals only an absent one, not an empty one.
    QVERIFY((Trouble{"A", std::nullopt, false, false}) != (Trouble{"A", QString(""), false, false}));
    QCOMPARE((Trouble{"A", std::nullopt, false, false}), (Trouble{"A", std::nullopt, false, false}));
}

// Every sign-in trouble carries a suggestion, so the column is a plain QString. Only a spent link
// has one of its own; the other rows share the same advice.
void TestTrouble::signInTrouble_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("suggestion");
    using K = SignIn::Failure::Kind;
    const QString again = QStringLiteral("Try again in a moment.");
    const QString genericSignIn = SignIn::genericMessage();
    QTest::newRow("spent link") << error(SignIn::Failure(K::linkSpent))
                                << "That sign-in link has already been used or has expired. Your stories are still "
                                   "here; ask for a fresh link."
                                << "Ask for a fresh link, then try again.";
    QTest::newRow("no token") << error(SignIn::Failure(K::noToken))
                              << "That is not a current Quillmere sign-in link or token. Your stories are still "
                                 "here; use the email button or ask for a fresh link."
                              << again;
    QTest::newRow("bad address") << error(SignIn::Failure(K::badAddress)) << "That does not look like an email address."
                                 << again;
    QTest::newRow("wrong code") << error(SignIn::Failure(K::wrongCode))
                                << "That code didn't work. Check the newest email, or send a new code." << again;
    QTest::newRow("too many tries") << error(SignIn::Failure(K::tooManyTries))
                                    << "Too many tries. Wait a little, then send a new code." << again;
    // The host's text "internal" is dropped in favour of the generic sign-in message, so raw host
    // wording does not reach the reader here.
    QTest::newRow("host text") << error(SignIn::Failure(K::host, "internal")) << genericSignIn << again;
    // A transport error gets the sign-in wording, not the client's own.
    QTest::newRow("unreachable") << error(StoryClientError::unreachable("down")) << genericSignIn << again;
}

void TestTrouble::signInTrouble()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, message);
    QFETCH(QString, suggestion);
    const Trouble trouble = Trouble::signIn(failure);
    // Both flags are false in all rows. That includes the unreachable error, which fromError would
    // mark as calm.
    QCOMPARE(trouble, (Trouble{message, suggestion, false, false}));
    // Pins that the generic message closes with the same sentence the table expects as its
    // suggestion, so a change to one wording shows up here.
    QVERIFY(SignIn::genericMessage().endsWith(QStringLiteral("Try again in a moment.")));
}

QTEST_GUILESS_MAIN(TestTrouble)
#include "tst_trouble.moc"
