/*
 * Keeps a late answer or failure from reaching a screen that has closed or moved on. HostCall
 * numbers its calls through a shared counter, and a Ticket holds that counter, its own number and
 * a cancel token to compare after the wait. The counter is raised before a cancellation goes out,
 * because cancelling can resume the waiting call at once. A failure whose ticket is still current
 * ends in failed().
 */
#include "common/hostcall.h"

#include "storyclient.h"
#include "storyclienterror.h"
#include "storystore.h"
#include "trouble.h"

HostCall::Ticket HostCall::Ticket::of(const QObject* owner)
{
    Ticket ticket;
    ticket.m_owner = owner;
    ticket.m_owned = true;
    return ticket;
}

bool HostCall::Ticket::isCurrent() const
{
    // m_owned tells an owner since destroyed, whose QPointer reads null, from a ticket that never
    // had one.
    if (m_owned && !m_owner)
        return false;
    if (m_runs && *m_runs != m_run)
        return false;
    return !m_cancel.isCancelled();
}

HostCall::~HostCall()
{
    // First gone, then woken: a call resumed by the cancellation finds itself stale.
    ++*m_runs;
    m_cancel.cancel();
}

HostCall::Ticket HostCall::restart()
{
    // With the counter at 3, the new ticket gets 4 and ticket 3 no longer matches. Once the old
    // token is cancelled, only locals are touched.
    CancelToken before = m_cancel;
    m_cancel = CancelToken();
    Ticket ticket;
    ticket.m_runs = m_runs;
    ticket.m_run = ++*m_runs;
    ticket.m_cancel = m_cancel;
    // The call before is stale by now when its cancellation resumes it.
    before.cancel();
    return ticket;
}

HostCall::Ticket HostCall::restartUncancelled()
{
    Ticket ticket;
    ticket.m_runs = m_runs;
    ticket.m_run = ++*m_runs;
    return ticket;
}

QString troubleText(const std::exception_ptr& error)
{
    return Store::Trouble::fromError(error).message;
}

QString clientErrorText(const std::exception_ptr& error, const QString& otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoryClientError& e) {
        return e.errorDescription();
    } catch (...) {
        return otherwise;
    }
}

std::optional<int> hostStatus(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoryClientError& e) {
        if (e.isHost())
            return e.status();
    } catch (...) {
    }
    return std::nullopt;
}

void hostcall_detail::failed(const HostCall::Ticket& ticket, const HostCallScope& scope, const std::exception_ptr& error)
{
    const bool cancelled = scope.quietWhenCancelled && isCancellation(error);
    if (scope.tell && !cancelled)
        scope.tell(error);
    // Asked again because tell may have closed the screen or started a newer call, whose busy
    // state must stay.
    if (scope.busy && ticket.isCurrent())
        scope.busy(false);
    if (scope.store && !cancelled && refusesAccess(error))
        scope.store->report(error);
}

namespace {

QCoro::Task<bool> endedWell(QCoro::Task<> work)
{
    // An exception leaves through this wait, so true means a normal end. The bool stands in for
    // void, which std::optional cannot hold.
    co_await std::move(work);
    co_return true;
}

} // namespace

QCoro::Task<bool> runHostCall(HostCall::Ticket ticket, QCoro::Task<> call, HostCallScope scope)
{
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = endedWell(std::move(call));
    QCoro::Task<std::optional<bool>> watched = runHostCall<bool>(std::move(ticket), std::move(running), std::move(scope));
    const std::optional<bool> ended = co_await std::move(watched);
    co_return ended.value_or(false);
}

std::shared_ptr<StoryClientApi> sessionClient(const StoryStore& store)
{
    return store.sessionClient();
}
