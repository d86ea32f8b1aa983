/*
 * Turns typed or pasted text and incoming links into sign-in values, and failures into text for
 * the user. Pasted text is trimmed, then tried as a link and after that as a bare token; a link
 * must pass the address rules before its query is searched. A check that fails returns false or an
 * empty optional rather than throwing, so the caller picks the failure to raise. Overloads without
 * a host list pass webHosts() to those that take one.
 */
#include "signin.h"

#include "buildsettings.h"
#include "hostendpoint.h"
#include "hostrequest.h"


namespace SignIn {

namespace {

const char* const genericText =
    "Quillmere could not finish signing you in. Your stories are still here. Try again in a moment.";

QString failureText(Failure::Kind kind)
{
    switch (kind) {
    case Failure::Kind::host:
        return genericMessage();
    case Failure::Kind::badAddress:
        return QStringLiteral("That does not look like an email address.");
    case Failure::Kind::linkSpent:
        return QStringLiteral("That sign-in link has already been used or has expired. Your "
                              "stories are still here; ask for a fresh link.");
    case Failure::Kind::noToken:
        return QStringLiteral("That is not a current Quillmere sign-in link or token. Your stories "
                              "are still here; use the email button or ask for a fresh link.");
    case Failure::Kind::wrongCode:
        return QStringLiteral("That code didn't work. Check the newest email, or send a new code.");
    case Failure::Kind::tooManyTries:
        return QStringLiteral("Too many tries. Wait a little, then send a new code.");
    }
    // Every named kind has returned by now, so this covers a value outside the enumeration.
    // Leaving out a default label lets compilers warn about a kind that has no text.
    return genericMessage();
}

bool isTokenCharacter(QChar c)
{
    // Compared as ASCII ranges because QChar::isLetter would also let in accented and non-Latin
    // letters.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
           u == '-' || u == '_';
}

bool isTrimmedPunctuation(QChar c)
{
    static const QString marks = QStringLiteral(".,;<>\"'");
    return marks.contains(c);
}

} // namespace

// ---- Failure -------------------------------------------------------------

Failure::Failure(Kind kind, QString hostText)
    : m_kind(kind), m_hostText(std::move(hostText)), m_what(failureText(kind).toUtf8())
{
}

Failure Failure::hostWithoutSession()
{
    return Failure(Kind::host, QStringLiteral("The host answered without a session."));
}

QString Failure::errorDescription() const
{
    return failureText(m_kind);
}

const char* Failure::what() const noexcept
{
    // The bytes were encoded in the constructor, so the pointer stays valid as long as this object
    // does; a QByteArray made here would be gone on return.
    return m_what.constData();
}

QString genericMessage()
{
    return QString::fromUtf8(genericText);
}

QString message(const std::exception_ptr& error)
{
    // std::rethrow_exception must not be given a null pointer, so this case is settled first.
    if (!error)
        return genericMessage();
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.errorDescription();
    } catch (...) {
        return genericMessage();
    }
}

// ---- Local checks --------------------------------------------------------

std::optional<QString> usableAddress(const QString& typed)
{
    const QString address = typed.trimmed();
    const QChar at = QLatin1Char('@');
    if (!address.contains(at) || address.startsWith(at) || address.endsWith(at))
        return std::nullopt;
    return address;
}

QString codeDigits(const QString& typed, int most)
{
    QString digits;
    int count = 0;
    // Walks code points, not QChars: some scripts have their digits outside the basic plane, where
    // one digit takes two QChars.
    for (const uint point : typed.toUcs4()) {
        const char32_t c = point;
        if (QChar::category(c) != QChar::Number_DecimalDigit)
            continue;
        const int value = QChar::digitValue(c);
        if (value < 0 || value > 9)
            continue;
        // Tested before appending, so a limit of 0 gives an empty string, while -1 never equals
        // the count and sets no limit.
        if (count == most)
            break;
        digits.append(QString::fromUcs4(&c, 1));
        ++count;
    }
    return digits;
}

std::optional<QString> sixDigitCode(const QString& typed)
{
    // Asks for seven so that a code that is too long shows: "123 456" gives six digits and passes,
    // while "12345678" gives "1234567" and is refused instead of being cut to its first six.
    const QString digits = codeDigits(typed, 7);
    // Counts code points, since size() would give 12 for six digits outside the basic plane.
    if (digits.toUcs4().size() != 6)
        return std::nullopt;
    return digits;
}

// ---- Tokens and links ----------------------------------------------------

bool isToken(const QString& text)
{
    if (text.size() < 32)
        return false;
    for (QChar c : text) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

QStringList webHosts()
{
    return {HostEndpoint::production().baseURL().host(), BuildSettings::accountHost()};
}

bool isApprovedSignInURL(const QUrl& url)
{
    return isApprovedSignInURL(url, webHosts());
}

bool isApprovedSignInURL(const QUrl& url, const QStringList& hosts)
{
    if (!url.isValid())
        return false;
    // Any user info counts, an empty one ("quillmere://@sign-in") too.
    if (hasUserInfo(url) || url.port() != -1 || url.hasFragment() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    const QString path = url.path(QUrl::FullyEncoded);
    if (scheme == QLatin1String("quillmere"))
        return host == QLatin1String("sign-in") && path.isEmpty();
    if (scheme == QLatin1String("https")) {
        if (host.isEmpty())
            return false;
        bool known = false;
        for (const QString& allowed : hosts) {
            // Whole names are compared, so a subdomain of a listed host does not match, and an
            // empty entry is skipped.
            if (!allowed.isEmpty() && host == allowed.toLower())
                known = true;
        }
        return known && path == QLatin1String("/auth/open");
    }
    return false;
}

std::optional<QString> token(const QUrl& url)
{
    // Exactly one piece, "token=<token>"; an empty piece ("…&") counts as one.
    const QList<QueryItem> items = queryItems(url);
    if (items.size() != 1)
        return std::nullopt;
    const QueryItem& item = items.first();
    if (item.name != QLatin1String("token") || !isToken(item.value))
        return std::nullopt;
    return item.value;
}

std::optional<QString> tokenFromLink(const QUrl& url)
{
    return tokenFromLink(url, webHosts());
}

std::optional<QString> tokenFromLink(const QUrl& url, const QStringList& hosts)
{
    if (!isApprovedSignInURL(url, hosts))
        return std::nullopt;
    return token(url);
}

std::optional<QString> tokenFromPasted(const QString& pasted)
{
    return tokenFromPasted(pasted, webHosts());
}

std::optional<QString> tokenFromPasted(const QString& pasted, const QStringList& hosts)
{
    // Whitespace goes first and only once. With "<token>, " the space is dropped, then the comma
    // and the brackets; blanks inside the brackets would stay, and a bare token with them is
    // refused.
    QString text = pasted.trimmed();
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedPunctuation(text.at(start)))
        ++start;
    while (end > start && isTrimmedPunctuation(text.at(end - 1)))
        --end;
    text = text.mid(start, end - start);
    if (text.isEmpty())
        return std::nullopt;

    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid()) {
        if (auto found = tokenFromLink(url, hosts))
            return found;
    }
    // A bare token can also parse as a relative URL, but without a scheme it is no approved link
    // and ends up here. A refused link cannot pass as a token, because ":" is outside the token
    // alphabet.
    if (isToken(text))
        return text;
    return std::nullopt;
}

} // namespace SignIn
