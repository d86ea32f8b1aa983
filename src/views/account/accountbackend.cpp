#include "account/accountbackend.h"

#include "clockpause.h"
#include "signalwait.h"
#include "common/activationwatch.h"
#include "common/hostcall.h"
#include "storystore.h"
#include "trouble.h"

#include <QPointer>

namespace {

// How many times a checkout return reads the account, and the pause between reads.
constexpr int kConfirmationReads = 15;
constexpr qint64 kConfirmationPauseMs = 2000;

// The plans on offer; any failure is no plans, and nothing is said (a
// refused key signs the reader out all the same).
QCoro::Task<QList<AccountBilling::Plan>> loadPlans(std::shared_ptr<StoryClientApi> client, CancelToken cancel,
                                                   StoryStore* refusals)
{
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<AccountBilling::Plans>> answerCall =
        runHostCall(HostCall::Ticket(), client->plans(std::move(cancel)), {.store = refusals});
    std::optional<AccountBilling::Plans> answer = co_await std::move(answerCall);
    co_return answer ? std::move(answer->plans) : QList<AccountBilling::Plan>{};
}

QCoro::Task<AppUpdate::State> runCheck(AppUpdate::Fetch fetch, qint64 build, QUrl site)
{
    co_return co_await AppUpdate::check(AppUpdate::Platform::macOS, build, std::move(fetch), std::move(site));
}

// Hands a sign-in code's key to the store, which adopts it whatever becomes of the sheet.
QCoro::Task<> adopt(QPointer<StoryStore> store, QString key)
{
    if (store)
        co_await store->use(std::move(key));
}

} // namespace

const QString AccountBackend::portalMarker = QStringLiteral("portal");

bool AccountBackend::needsPlan(const AccountBilling::Status& status)
{
    return status.plan.isEmpty() || status.status == QLatin1String("free") || status.status == QLatin1String("canceled");
}

bool AccountBackend::confirms(const std::optional<AccountBilling::Status>& account)
{
    return account && account->canWrite && !needsPlan(*account);
}

AccountBackend::AccountBackend(StoryStore& store, AccountServices services, QObject* parent)
    : QObject(parent), m_store(store), m_services(std::move(services))
{
    if (!m_services.fetchManifest)
        m_services.fetchManifest = AppUpdate::fetchOnce(m_services.timing);
    connect(&m_store, &StoryStore::accessKeyChanged, this, [this] { keyChanged(); });
    connect(&m_store, &StoryStore::billingReturnChanged, this, [this] {
        // A change to none says nothing; each event is a new return, even with the same result.
        if (const auto& event = m_store.billingReturn())
            settle(event->result);
    });
    if (m_services.activation)
        connect(m_services.activation, &ActivationWatch::becameActive, this, [this] {
            if (m_note == BillingNote::waitingForBrowser)
                rereadAfterBrowser();
        });
}

AccountBackend::~AccountBackend()
{
    // First gone, then woken: a task resumed by the cancellation finds the backend gone.
    *m_alive = false;
    m_lifetime.cancel();
}

bool AccountBackend::isSignedIn() const
{
    return !m_store.accessKey().isEmpty();
}

std::shared_ptr<StoryClientApi> AccountBackend::publicClient() const
{
    return m_store.clientFor(m_services.production, m_store.accessKey());
}

StoryStore* AccountBackend::refusals() const
{
    // The store's key is refused where the store sends it: from the
    // production host only while the store's stories are there too.
    return m_store.endpoint() == m_services.production ? &m_store : nullptr;
}

QCoro::Task<AppUpdate::State> AccountBackend::checkUpdate() const
{
    return runCheck(m_services.fetchManifest, m_services.runningBuild, AppUpdate::productSite(m_services.production));
}

QCoro::Task<> AccountBackend::refresh(CancelToken cancel)
{
    const Life self = life();
    m_loading = true;
    m_problem.reset();
    emit changed();
    // Both start at once and run while the account is read.
    auto plans = loadPlans(publicClient(), cancel, refusals());
    auto update = checkUpdate();
    co_await refreshAccount(cancel);
    if (!self)
        co_return;
    auto planList = co_await std::move(plans);
    if (!self)
        co_return;
    m_plans = std::move(planList);
    emit changed();
    auto state = co_await std::move(update);
    if (!self)
        co_return;
    m_updateState = std::move(state);
    m_loading = false;
    emit changed();
}

QCoro::Task<> AccountBackend::refreshAccount(CancelToken cancel)
{
    const Life self = life();
    if (!isSignedIn()) {
        m_account.reset();
        emit changed();
        co_return;
    }
    const QString key = m_store.accessKey();
    if (m_readingAccount == key) {
        // The wait ends early only when the backend goes, which the caller checks.
        co_await waitForSignal(this, &AccountBackend::accountReadEnded, m_services.timing.transferCeilingMs,
                               *m_services.timing.clock);
        co_return;
    }
    m_readingAccount = key;
    const std::shared_ptr<StoryClientApi> client = publicClient();
    const quint64 session = m_session;
    std::exception_ptr failure;
    QCoro::Task<std::optional<AccountBilling::Status>> reading =
        runHostCall(HostCall::Ticket(), client->account(std::move(cancel)),
                    {.store = refusals(), .tell = [&failure](const std::exception_ptr& error) { failure = error; }});
    std::optional<AccountBilling::Status> status = co_await std::move(reading);
    if (!self)
        co_return;
    // A cancelled read says nothing, and an answer for the account signed in
    // before is not this one's.
    if (session != m_session || (!status && !failure)) {
        endAccountRead(key);
        co_return;
    }
    if (status) {
        m_account = std::move(status);
        m_problem.reset();
    } else {
        m_account.reset();
        m_problem = troubleText(failure);
    }
    endAccountRead(key);
    emit changed();
}

void AccountBackend::endAccountRead(const QString& key)
{
    // A read for an earlier key leaves the present key's read alone.
    if (m_readingAccount != key)
        return;
    m_readingAccount.reset();
    emit accountReadEnded();
}

QCoro::Task<> AccountBackend::openCheckout(AccountBilling::Plan plan)
{
    // Named before the await: GCC destroys a temporary callable inside a co_await twice.
    const QString id = plan.id;
    std::function<QCoro::Task<QUrl>(StoryClientApi&)> ask = [id](StoryClientApi& client) {
        return client.checkout(id, CancelToken());
    };
    QCoro::Task<> opening = openBillingPage(id, std::move(ask));
    co_await std::move(opening);
}

QCoro::Task<> AccountBackend::openPortal()
{
    std::function<QCoro::Task<QUrl>(StoryClientApi&)> ask = [](StoryClientApi& client) {
        return client.billingPortal(CancelToken());
    };
    QCoro::Task<> opening = openBillingPage(portalMarker, std::move(ask));
    co_await std::move(opening);
}

QCoro::Task<> AccountBackend::openBillingPage(QString working,
                                              std::function<QCoro::Task<QUrl>(StoryClientApi&)> destination)
{
    const Life self = life();
    m_workingPlan = working;
    m_problem.reset();
    m_unopened.reset();
    emit changed();
    const std::shared_ptr<StoryClientApi> client = publicClient();
    const LinkOpener open = m_services.openUrl;
    std::exception_ptr failure;
    const auto keep = [&failure](const std::exception_ptr& error) { failure = error; };
    // Only a destination the client trusted comes back from here.
    QCoro::Task<std::optional<QUrl>> asking =
        runHostCall(HostCall::Ticket(), destination(*client), {.store = refusals(), .tell = keep});
    const std::optional<QUrl> url = co_await std::move(asking);
    std::optional<bool> opened;
    if (url && open) {
        QCoro::Task<std::optional<bool>> opening = runHostCall(HostCall::Ticket(), open(*url), {.tell = keep});
        opened = co_await std::move(opening);
    } else if (url) {
        opened = false;
    }
    if (!self)
        co_return;
    if (failure) {
        m_problem = troubleText(failure);
    } else if (opened) {
        // Only a browser that took the page has the reader's attention.
        if (*opened) {
            m_note = BillingNote::waitingForBrowser;
        } else {
            m_unopened = *url;
            // An earlier page the browser did take is not what the reader waits on now.
            if (m_note == BillingNote::waitingForBrowser)
                m_note.reset();
        }
    }
    m_workingPlan.reset();
    emit changed();
}

QCoro::Task<> AccountBackend::settle(AccountBilling::Return result)
{
    const Life self = life();
    using AccountBilling::Return;
    if (result == Return::cancel) {
        co_await refreshAccount();
        if (self)
            setBillingNote(BillingNote::cancelled);
        co_return;
    }
    if (result == Return::portal || result == Return::done) {
        co_await refreshAccount();
        if (self && m_note == BillingNote::waitingForBrowser)
            setBillingNote(std::nullopt);
        co_return;
    }
    // A success that comes while the plan is awaited joins that wait.
    if (m_confirming)
        co_return;
    // The host hears of the payment on its own: read until the plan shows, or
    // give up. The reads belong to the account signed in now: they end with
    // its session.
    setBillingNote(BillingNote::confirming);
    m_confirming = true;
    Clock& clock = *m_services.timing.clock;
    const CancelToken lifetime = m_lifetime;
    const quint64 session = m_session;
    for (int attempt = 0;; ++attempt) {
        co_await refreshAccount();
        if (!self || session != m_session)
            co_return;
        if (confirms(m_account)) {
            m_confirming = false;
            setBillingNote(BillingNote::subscribed);
            co_return;
        }
        if (attempt == kConfirmationReads - 1) {
            m_confirming = false;
            co_return;
        }
        // A pause cut short (the sheet went) ends early; the check below stops the loop.
        co_await pauseFor(clock, kConfirmationPauseMs, lifetime);
        if (!self || session != m_session)
            co_return;
    }
}

QCoro::Task<> AccountBackend::rereadAfterBrowser()
{
    const Life self = life();
    co_await refreshAccount();
    if (self && m_note == BillingNote::waitingForBrowser)
        setBillingNote(std::nullopt);
}

QCoro::Task<> AccountBackend::choose(AccountBilling::Plan plan)
{
    if (isSignedIn()) {
        co_await openCheckout(std::move(plan));
        co_return;
    }
    m_pendingPlan = std::move(plan);
    emit changed();
    emit signInRequested();
}

QCoro::Task<> AccountBackend::keyChanged()
{
    const Life self = life();
    // Another reader (or none) from now on: nothing said about the previous
    // account stays on the sheet, neither its plan, its notes nor its links,
    // and nothing it started reads on.
    ++m_session;
    m_confirming = false;
    m_account.reset();
    m_note.reset();
    m_unopened.reset();
    m_refused.reset();
    m_problem.reset();
    co_await refresh();
    if (!self || !isSignedIn() || !m_pendingPlan)
        co_return;
    auto plan = *std::exchange(m_pendingPlan, std::nullopt);
    co_await openCheckout(std::move(plan));
}

QCoro::Task<> AccountBackend::recheckUpdate()
{
    const Life self = life();
    m_updateState = AppUpdate::State::checking();
    emit changed();
    auto state = co_await checkUpdate();
    if (!self)
        co_return;
    m_updateState = std::move(state);
    emit changed();
}

QCoro::Task<> AccountBackend::signOut()
{
    const Life self = life();
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    emit changed();
    co_await m_store.signOut();
    if (!self)
        co_return;
    m_signingOut = false;
    m_account.reset();
    emit changed();
}

QCoro::Task<> AccountBackend::downloadUpdate(AppUpdate::Release release)
{
    const Life self = life();
    const QUrl site = AppUpdate::productSite(m_services.production);
    const auto link = release.resolvedDownloadURL(site);
    if (!link) {
        // A link that is there but not safe to open: the reader is told why,
        // with the whole address it points at.
        if (release.url && !release.url->trimmed().isEmpty()) {
            m_unopened.reset();
            m_refused = release.wholeDownloadAddress(site);
            emit changed();
        }
        co_return;
    }
    m_unopened.reset();
    m_refused.reset();
    emit changed();
    bool opened = false;
    if (const LinkOpener open = m_services.openUrl) {
        QCoro::Task<bool> opening = open(*link);
        opened = co_await std::move(opening);
    }
    if (!self || opened)
        co_return;
    m_unopened = *link;
    emit changed();
}

void AccountBackend::adoptKey(QString accessKey)
{
    adopt(QPointer<StoryStore>(&m_store), std::move(accessKey));
}

void AccountBackend::signInClosed(bool accepted)
{
    // The sign-in screen closes itself right after a code was accepted, possibly
    // before the store adopted the key: the plan stays for the key's arrival.
    if (!accepted && !isSignedIn() && m_pendingPlan) {
        m_pendingPlan.reset();
        emit changed();
    }
}

void AccountBackend::show(std::optional<AccountBilling::Status> account, QList<AccountBilling::Plan> plans,
                          AppUpdate::State update)
{
    m_account = std::move(account);
    m_plans = std::move(plans);
    m_updateState = std::move(update);
    m_loading = false;
    emit changed();
}

void AccountBackend::setBillingNote(std::optional<BillingNote> note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit changed();
}


void AccountBackend::showUnopenedLink(QUrl link)
{
    m_unopened = std::move(link);
    emit changed();
}
