#pragma once

// Signing in without a password: the host e-mails a six-digit code and a link,
// and either one is redeemed for a session whose token is the access key.
// This holds the answer records, the sign-in failure with its user texts, and
// the pure rules that find a token in pasted text or an incoming link. The
// requests themselves are operations of StoryClient.

#include "wirefields.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <optional>

namespace SignIn {

using wire::operator==;

// The signed-in account as the host describes it. Every key is required.
struct Account {
    QString id;
    QString email;
    QString createdAt; // as the host wrote it, never parsed
    QString plan;
    bool paused = false;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("id", &Account::id),
                          wire::required("email", &Account::email),
                          wire::required("createdAt", &Account::createdAt),
                          wire::required("plan", &Account::plan),
                          wire::required("paused", &Account::paused)};
    }
};

// The answer to a redeemed code or link and to the account query; the token is the access key.
struct Session {
    Account account;
    std::optional<QString> token;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("account", &Session::account),
                          wire::optional("token", &Session::token)};
    }
};

// The answer to a request for a sign-in e-mail.
struct Sent {
    bool sent = false;
    QString message;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("sent", &Sent::sent),
                          wire::required("message", &Sent::message)};
    }
};

// Why signing in did not work, in words the reader can act on.
class Failure : public std::exception {
public:
    enum class Kind { host, badAddress, linkSpent, noToken, wrongCode, tooManyTries };

    explicit Failure(Kind kind, QString hostText = {});
    static Failure hostWithoutSession();

    Kind kind() const { return m_kind; }
    // The payload of `host`; never shown to the reader.
    const QString& hostText() const { return m_hostText; }
    QString errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const Failure& other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::host || m_hostText == other.m_hostText);
    }

private:
    Kind m_kind;
    QString m_hostText;
    QByteArray m_what;
};

// The text shown for any failure of signing in: a Failure's own text, the
// generic text for everything else (transport errors and cancellation included).
QString message(const std::exception_ptr& error);
QString genericMessage();

// ---- Local checks before anything is sent --------------------------------

// The address trimmed of surrounding whitespace when it has an "@" that neither
// begins nor ends it; none otherwise.
std::optional<QString> usableAddress(const QString& typed);
// The decimal digits of any script in a typed code, as typed and in order, at
// most `most` of them (-1: all). Other number characters (fractions, roman
// numerals, superscripts) are no digits. A code in another script's digits is
// shown and sent in those digits: the host decides what it accepts.
QString codeDigits(const QString& typed, int most = -1);
// codeDigits(typed) when there are exactly six of them; none otherwise.
std::optional<QString> sixDigitCode(const QString& typed);

// ---- Tokens and links ----------------------------------------------------

// At least 32 characters, all from the URL-safe base64 alphabet (no padding).
bool isToken(const QString& text);
// A sign-in link: "quillmere://sign-in" with no path, or https on one of the
// web hosts with the path "/auth/open"; never with a user, password, port or
// fragment. The query is not looked at.
bool isApprovedSignInURL(const QUrl& url);
bool isApprovedSignInURL(const QUrl& url, const QStringList& webHosts);
// The token of a query holding exactly one item, named "token", whose value is a token.
std::optional<QString> token(const QUrl& url);
// The token of an approved sign-in link; nothing is trimmed and a bare token is no link.
std::optional<QString> tokenFromLink(const QUrl& url);
std::optional<QString> tokenFromLink(const QUrl& url, const QStringList& webHosts);
// The token of pasted text: a sign-in link or a bare token, once surrounding
// whitespace and then the punctuation . , ; < > " ' are trimmed from both ends.
std::optional<QString> tokenFromPasted(const QString& pasted);
std::optional<QString> tokenFromPasted(const QString& pasted, const QStringList& webHosts);

// The production host and the account host, whose https links may sign in.
QStringList webHosts();

} // namespace SignIn
