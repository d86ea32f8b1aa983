/*
 * Sends the sign-in, account and sign-out requests and turns some of their outcomes into
 * SignIn::Failure. The three that start or finish a sign-in check the typed text first, so bad
 * input fails before a request is built. Redeeming a code or a link succeeds only with a session
 * that holds a non-empty token. The account query and signing out use a copy of this client with
 * its key instead.
 */
#include "signin.h"
#include "storyclient.h"

// The sign-in requests. "auth/link", "auth/code" and "auth/redeem" go out
// without the access key even when one is held: they are built by a client
// that holds none.

namespace {

struct EmailBody {
    QString email;
    static constexpr auto wireFields() { return std::tuple{wire::required("email", &EmailBody::email)}; }
};

struct CodeBody {
    QString email;
    QString code;
    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("email", &CodeBody::email), wire::required("code", &CodeBody::code)};
    }
};

struct TokenBody {
    QString token;
    static constexpr auto wireFields() { return std::tuple{wire::required("token", &TokenBody::token)}; }
};

// The answer to signing out; its value is not looked at.
struct Ack {
    bool signedOut = false;
    static constexpr auto wireFields() { return std::tuple{wire::required("signedOut", &Ack::signedOut)}; }
};

bool holdsToken(const SignIn::Session& session)
{
    return session.token && !session.token->isEmpty();
}

} // namespace

QCoro::Task<SignIn::Sent> StoryClient::requestSignInLink(QString email, CancelToken cancel) const
{
    // Built before the first suspension and kept in the coroutine's frame, so the request does not
    // depend on this client still existing while the answer is awaited.
    const StoryClient anonymous(endpoint(), QString(), timing());
    const auto address = SignIn::usableAddress(email);
    // The trimmed address is the one sent. The throw reaches the caller through the task, when it
    // is awaited.
    if (!address)
        throw SignIn::Failure(SignIn::Failure::Kind::badAddress);
    HostRequest request = anonymous.sessionRequest("POST", QStringLiteral("auth/link"), EmailBody{*address});
    co_return co_await anonymous.send<SignIn::Sent>(std::move(request), std::move(cancel));
}

QCoro::Task<SignIn::Session> StoryClient::redeemSignInCode(QString email, QString code, CancelToken cancel) const
{
    const StoryClient anonymous(endpoint(), QString(), timing());
    const auto digits = SignIn::sixDigitCode(code);
    if (!digits)
        throw SignIn::Failure(SignIn::Failure::Kind::wrongCode);
    // The address is only trimmed here, not checked with usableAddress(); the digits go out
    // without the spaces or dashes typed between them.
    HostRequest request =
        anonymous.sessionRequest("POST", QStringLiteral("auth/code"), CodeBody{email.trimmed(), *digits});
    std::optional<SignIn::Session> session;
    try {
        session = co_await anonymous.send<SignIn::Session>(std::move(request), std::move(cancel));
    } catch (const StoryClientError& error) {
        // Only these two statuses get a text of their own: 429 becomes tooManyTries and 401
        // wrongCode. Any other error is rethrown unchanged, so the caller still sees its status.
        if (error.isHost() && error.status() == 429)
            throw SignIn::Failure(SignIn::Failure::Kind::tooManyTries);
        if (error.isHost() && error.status() == 401)
            throw SignIn::Failure(SignIn::Failure::Kind::wrongCode);
        throw;
    }
    if (!holdsToken(*session))
        throw SignIn::Failure::hostWithoutSession();
    co_return std::move(*session);
}

QCoro::Task<SignIn::Session> StoryClient::redeemSignInLink(QString pasted, CancelToken cancel) const
{
    const StoryClient anonymous(endpoint(), QString(), timing());
    const auto token = SignIn::tokenFromPasted(pasted);
    if (!token)
        throw SignIn::Failure(SignIn::Failure::Kind::noToken);
    HostRequest request = anonymous.sessionRequest("POST", QStringLiteral("auth/redeem"), TokenBody{*token});
    SignIn::Session session = co_await anonymous.send<SignIn::Session>(std::move(request), std::move(cancel));
    // Unlike a code, a link answered without a token is reported as spent. Errors thrown by the
    // send pass through untranslated.
    if (!holdsToken(session))
        throw SignIn::Failure(SignIn::Failure::Kind::linkSpent);
    co_return session;
}

QCoro::Task<std::optional<SignIn::Account>> StoryClient::currentAccount(CancelToken cancel) const
{
    const StoryClient self = *this;
    // Without a key there is no account to ask for, so the empty result comes back without a
    // request. An empty result therefore means signed out, while a failed query throws.
    if (self.accessKey().isEmpty())
        co_return std::nullopt;
    HostRequest request = self.sessionRequest("GET", QStringLiteral("auth/me"));
    SignIn::Session session = co_await self.send<SignIn::Session>(std::move(request), std::move(cancel));
    // Only the account is handed on; a token in the answer is dropped.
    co_return std::move(session.account);
}

QCoro::Task<> StoryClient::signOut(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.sessionRequest("POST", QStringLiteral("auth/signout"));
    co_await self.send<Ack>(std::move(request), std::move(cancel));
}
