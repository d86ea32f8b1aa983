#include "buildsettings.h"
#include "changebatch.h"
#include "storecall.h"
#include "storyfields.h"

#include <QUrlQuery>
#include <QUuid>

// Incoming links: a sign-in link is redeemed exactly once; a checkout return
// opens the account sheet. A sign-in link that arrives while a key is held
// waits for the reader to confirm it: any local page can open such a link,
// and it must not swap the reader's account behind their back.

namespace {

Store::Trouble libraryNotReachable()
{
    return Store::Trouble{QStringLiteral("Quillmere could not load your library yet. Your stories are still here."),
                          QStringLiteral("Try again in a moment."), false, false};
}

// The app's own return link says how the checkout ended; one without a
// result it knows is no checkout return, and opens nothing.
bool namesItsResult(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("quillmere"), Qt::CaseInsensitive) != 0)
        return true;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("result"))
            return wire::fromRaw<AccountBilling::Return>(value).has_value();
    }
    return false;
}

// Whether the link itself is done with (spent, or no link at all), as
// opposed to a failure of the moment: its message asks for a fresh link.
bool refusesLink(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SignIn::Failure& e) {
        return e.kind() == SignIn::Failure::Kind::linkSpent || e.kind() == SignIn::Failure::Kind::noToken;
    } catch (...) {
    }
    return false;
}

} // namespace

bool StoryStore::signInLinkRefused() const
{
    return m_f->session.signInLinkRefused;
}

QStringList StoryStore::signInWebHosts() const
{
    return {m_f->production.baseURL().host(), BuildSettings::accountHost()};
}

QCoro::Task<> StoryStore::receive(QUrl url)
{
    const QPointer<StoryStore> self(this);
    // Whether a sign-in link asks first depends on the saved key.
    if (!m_f->session.accessKeyKnown && !co_await savedKeyRead())
        co_return;
    if (co_await receiveSignInURL(url))
        co_return;
    if (!alive(self))
        co_return;
    const auto result =
        AccountBilling::checkoutReturn(url, m_f->production.baseURL().host(), BuildSettings::accountHost());
    if (!result || !namesItsResult(url))
        co_return;
    ChangeBatch batch(*this);
    m_f->session.billingReturn = BillingReturnEvent{*result, QUuid::createUuid()};
    notify(&Store::SessionState::billingReturnChanged);
    // The studio keeps the event without being covered by the account sheet.
    if (!m_f->drafting.isCreatingStory)
        setShowsAccount(true);
}

QCoro::Task<bool> StoryStore::receiveSignInURL(QUrl url)
{
    if (!url.isValid() || !SignIn::isApprovedSignInURL(url, signInWebHosts()))
        co_return false;
    const std::optional<QString> token = SignIn::token(url);
    if (!token)
        co_return false;
    // A link during a sign-in is dropped, and the link of this sign-in ignored.
    if (m_f->session.signInState.isSigningIn())
        co_return true;
    if (m_f->session.signInState.account() && m_f->session.redeemedToken == *token)
        co_return true;
    if (!m_f->session.accessKey.isEmpty()) {
        m_f->session.switchToken = *token;
        assign(m_f->session.signInSwitchPending, true, &Store::SessionState::signInSwitchPendingChanged);
        co_return true;
    }
    co_await redeemSignInToken(*token);
    co_return true;
}

QCoro::Task<> StoryStore::confirmSignInSwitch()
{
    const std::optional<QString> token = std::exchange(m_f->session.switchToken, std::nullopt);
    assign(m_f->session.signInSwitchPending, false, &Store::SessionState::signInSwitchPendingChanged);
    if (token)
        co_await redeemSignInToken(*token);
}

void StoryStore::declineSignInSwitch()
{
    m_f->session.switchToken.reset();
    assign(m_f->session.signInSwitchPending, false, &Store::SessionState::signInSwitchPendingChanged);
}

QCoro::Task<> StoryStore::redeemSignInToken(QString token)
{
    const QPointer<StoryStore> self(this);
    if (m_f->session.signInState.isSigningIn())
        co_return;
    if (m_f->session.signInState.account() && m_f->session.redeemedToken == token)
        co_return;
    setSignInState(SignInState::signingIn());
    m_f->session.signInRetry = Store::SignInRetry{Store::SignInRetry::Redeem{token}};
    m_f->session.signInLinkRefused = false;

    // Tokens are always redeemed by the production host, without a key. A
    // failure is the sign-in's own trouble, not the store's.
    StoreCall call(*this,
                   {.scope = StoreCall::Scope::store, .reports = false, .client = clientFor(m_f->production, QString())});
    const auto session = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.redeemSignInLink(token, std::move(cancel));
    });
    if (!alive(self))
        co_return;
    std::exception_ptr failure = call.failure();
    if (!failure && (!session->token || session->token->isEmpty()))
        failure = std::make_exception_ptr(SignIn::Failure(SignIn::Failure::Kind::linkSpent));
    if (failure) {
        // A link that is done with stays so: sending it again is no retry to offer.
        m_f->session.signInLinkRefused = refusesLink(failure);
        // Nothing of the store was reset before the host took the token.
        setSignInState(SignInState::failed(signInTrouble(failure)));
        co_return;
    }
    m_f->session.redeemedToken = token;
    m_f->session.signInRetry = Store::SignInRetry{Store::SignInRetry::Reconnect{session->account}};
    co_await use(*session->token);
    if (!alive(self))
        co_return;
    finishSignIn(session->account);
}

void StoryStore::finishSignIn(const SignIn::Account& account)
{
    if (m_f->session.connection.isReady() && !m_f->session.accessKey.isEmpty()) {
        setSignedInAccount(account);
        setSignInState(SignInState::signedIn(account));
    }
    else
        setSignInState(SignInState::failed(libraryNotReachable()));
}

QCoro::Task<> StoryStore::acceptSignInSession(QString key, SignIn::Account account)
{
    const QPointer<StoryStore> self(this);
    if (key.isEmpty())
        co_return;
    setSignInState(SignInState::signingIn());
    m_f->session.signInLinkRefused = false;
    // Recovery copies follow the account from the start.
    setDraftIdentity(m_f->draftStore.identity(key, account.id));
    co_await use(key);
    if (!alive(self))
        co_return;
    finishSignIn(account);
}

QCoro::Task<> StoryStore::retrySignIn()
{
    const QPointer<StoryStore> self(this);
    if (!m_f->session.signInRetry)
        co_return;
    const Store::SignInRetry retry = *m_f->session.signInRetry;
    if (const auto* redeem = std::get_if<Store::SignInRetry::Redeem>(&retry.what)) {
        co_await redeemSignInToken(redeem->token);
        co_return;
    }
    const SignIn::Account account = std::get<Store::SignInRetry::Reconnect>(retry.what).account;
    if (m_f->session.signInState.isSigningIn())
        co_return;
    setSignInState(SignInState::signingIn());
    co_await probe({.announced = true, .catchUp = true});
    if (!alive(self))
        co_return;
    finishSignIn(account);
}

void StoryStore::dismissSignInFeedback()
{
    if (m_f->session.signInState.isSigningIn())
        return;
    setSignInState(SignInState::idle());
    m_f->session.signInRetry.reset();
}
