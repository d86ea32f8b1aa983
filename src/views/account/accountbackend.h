#pragma once

// Everything the account sheet knows and does, without a widget: the account
// as last read from the production host, the plans on offer, the update
// state, the plan being opened in the browser, the sheet's one problem text,
// a plan chosen before signing in and the note about a browser hand-off.
// Every operation is a task that writes this state only while the backend
// still exists (it goes with its sheet); what the store is asked to do runs
// to its end regardless.

#include "account/accountservices.h"
#include "accountbilling.h"
#include "appupdate.h"
#include "canceltoken.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class StoryClientApi;
class StoryStore;

class AccountBackend final : public QObject {
    Q_OBJECT
public:
    enum class BillingNote { subscribed, confirming, cancelled, waitingForBrowser };

    // The literal `workingPlan` holds while the billing portal's link is fetched.
    static const QString portalMarker;

    // An empty plan, or the status exactly "free" or "canceled".
    static bool needsPlan(const AccountBilling::Status& status);
    // A read account that can write on a paid plan: a checkout is confirmed.
    static bool confirms(const std::optional<AccountBilling::Status>& account);

    // Follows the store's key and checkout returns and the activation watch
    // from now on: their changes, never their present values.
    AccountBackend(StoryStore& store, AccountServices services, QObject* parent = nullptr);
    // Stops the opening refresh and wakes every confirmation pause; the tasks find the backend gone.
    ~AccountBackend() override;

    StoryStore& store() const { return m_store; }
    const AccountServices& services() const { return m_services; }
    // The store holds an access key (read live).
    bool isSignedIn() const;
    // The store's client of the production host with the store's key, made anew at each use.
    std::shared_ptr<StoryClientApi> publicClient() const;
    // Where a refused key is reported, as every screen reports it: the store,
    // which signs the reader out; none while the store's own host is another.
    StoryStore* refusals() const;

    const std::optional<AccountBilling::Status>& account() const { return m_account; }
    const QList<AccountBilling::Plan>& plans() const { return m_plans; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& workingPlan() const { return m_workingPlan; }
    const std::optional<QString>& problem() const { return m_problem; }
    const AppUpdate::State& updateState() const { return m_updateState; }
    const std::optional<AccountBilling::Plan>& pendingPlan() const { return m_pendingPlan; }
    const std::optional<BillingNote>& billingNote() const { return m_note; }
    // The last link the browser did not take, until the next one is opened.
    const std::optional<QUrl>& unopenedLink() const { return m_unopened; }
    // The last download link refused as not secure, as it came, until the next download.
    const std::optional<QString>& refusedLink() const { return m_refused; }

    // Account, plans and update state; the plans and the update check run
    // beside the account read and are assigned after it, in that order.
    // Without a token, the reads stop when the backend goes: nothing of them
    // is shown then, and a read left waiting out a retry would outlive it.
    QCoro::Task<> refresh() { return refresh(m_lifetime); }
    QCoro::Task<> refresh(CancelToken cancel);
    // The opening refresh, stopped when the backend goes.
    QCoro::Task<> openingRefresh() { return refresh(m_lifetime); }
    // One read of the account at a time: asked again while one is on its way
    // (a flood of return links, say), it waits for that read and takes its answer.
    QCoro::Task<> refreshAccount() { return refreshAccount(m_lifetime); }
    QCoro::Task<> refreshAccount(CancelToken cancel);
    QCoro::Task<> openCheckout(AccountBilling::Plan plan);
    QCoro::Task<> openPortal();
    QCoro::Task<> settle(AccountBilling::Return result);
    // The one re-read after coming back from the browser without a return link.
    QCoro::Task<> rereadAfterBrowser();
    // Signed in: the checkout; signed out: remembers the plan and asks for the sign-in sheet.
    QCoro::Task<> choose(AccountBilling::Plan plan);
    // The update section's own check, which shows `checking` first.
    QCoro::Task<> recheckUpdate();
    // Signs out once: presses while it runs start nothing.
    QCoro::Task<> signOut();
    bool isSigningOut() const { return m_signingOut; }
    // The release offered, opened when it has a usable link.
    QCoro::Task<> downloadUpdate(AppUpdate::Release release);

    // The sign-in sheet accepted a code: the store adopts its key, to the end.
    void adoptKey(QString accessKey);
    // The sign-in sheet adopted a code (`accepted`) or closed without one.
    void signInClosed(bool accepted);
    // For previews: state as if read, with no request.
    void show(std::optional<AccountBilling::Status> account, QList<AccountBilling::Plan> plans, AppUpdate::State update);
    void setBillingNote(std::optional<BillingNote> note);
    // For previews: as if the browser had not taken `link`.
    void showUnopenedLink(QUrl link);

signals:
    // Any part of the state changed; the sheet redraws from it.
    void changed();
    // A plan was chosen while signed out, or "Continue with email".
    void signInRequested();
    // The account read in flight ended, however it ended.
    void accountReadEnded();

private:
    // Whether the backend still exists, checked by its tasks after each wait.
    // (A QPointer would still be set while the destructor wakes them.)
    class Life {
    public:
        explicit Life(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
        bool operator!() const { return !*m_alive; }
        explicit operator bool() const { return *m_alive; }

    private:
        std::shared_ptr<const bool> m_alive;
    };
    Life life() const { return Life(m_alive); }

    QCoro::Task<> keyChanged();
    // Marks `working` busy, asks the host for a billing page and hands the
    // trusted link to the browser; a failure becomes the sheet's problem, a
    // browser that did not take the link its unopened link.
    QCoro::Task<> openBillingPage(QString working,
                                  std::function<QCoro::Task<QUrl>(StoryClientApi&)> destination);
    QCoro::Task<AppUpdate::State> checkUpdate() const;
    void endAccountRead(const QString& key);

    StoryStore& m_store;
    AccountServices m_services;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CancelToken m_lifetime;

    std::optional<AccountBilling::Status> m_account;
    QList<AccountBilling::Plan> m_plans;
    bool m_loading = true;
    bool m_signingOut = false;
    // Counts the keys the sheet has served; a task of an earlier one stops.
    quint64 m_session = 0;
    std::optional<QString> m_workingPlan;
    std::optional<QString> m_problem;
    AppUpdate::State m_updateState = AppUpdate::State::checking();
    std::optional<AccountBilling::Plan> m_pendingPlan;
    std::optional<BillingNote> m_note;
    // The key whose account is being read, while a read is on its way.
    std::optional<QString> m_readingAccount;
    // A confirmation loop is reading until the plan shows.
    bool m_confirming = false;
    std::optional<QUrl> m_unopened;
    std::optional<QString> m_refused;
};
