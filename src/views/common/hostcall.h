#pragma once

// The one way a screen runs a host call of its own (a read of what it shows,
// or a change it hands to the store): the screen shows itself busy while the
// call runs, the answer reaches the screen only while the screen is still
// there and the call is still its newest, a cancelled call ends without a
// word, a failure is told in the screen's own words, and a refused access
// goes to the store, which signs the reader out (that may close the screen,
// so nothing of it is touched after).
//
//     HostCall::Ticket ticket = m_calls.restart();   // cancels the one before
//     QCoro::Task<std::optional<HostAPI::PathCatalog>> reading = runHostCall(
//         ticket, client->pathCatalog(ticket.cancel()), {.store = &store, .tell = ...});
//     std::optional<HostAPI::PathCatalog> answer = co_await std::move(reading);
//     if (!answer)
//         co_return;                                   // told, stale, cancelled or gone
//
// The call is named before it is awaited, as everywhere: GCC destroys a
// temporary inside a co_await expression twice.
//
// Main thread only.

#include "attempt.h"
#include "canceltoken.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class StoryClientApi;
class StoryStore;

// The calls of one screen: at most one is current. Held by the screen as a
// member, so its calls stop being current (and are cancelled) when it goes.
class HostCall {
public:
    class Ticket {
    public:
        // A call that stays current while `owner` exists, beside any other
        // call of it (a change asked for from a page), never cancelled.
        static Ticket of(const QObject* owner);

        // Still the newest call, not cancelled, of a screen that is still there.
        bool isCurrent() const;
        const CancelToken& cancel() const { return m_cancel; }

    private:
        friend class HostCall;
        std::shared_ptr<const quint64> m_runs;
        quint64 m_run = 0;
        QPointer<const QObject> m_owner;
        bool m_owned = false;
        CancelToken m_cancel;
    };

    HostCall() = default;
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;
    // The screen goes: no call of it is current, then each is cancelled.
    ~HostCall();

    // A new call: the one before is cancelled and no longer current.
    Ticket restart();
    // A new call that nothing cancels, neither a later call nor closing; the
    // one before is no longer current but runs on.
    Ticket restartUncancelled();
    // The call in flight is cancelled and no longer current (the screen
    // closes, or it took an answer from elsewhere).
    void cancel() { restart(); }

private:
    std::shared_ptr<quint64> m_runs = std::make_shared<quint64>(0);
    CancelToken m_cancel;
};

// What a screen does around one host call.
struct HostCallScope {
    // Refused access is reported here, after the screen was told.
    StoryStore* store = nullptr;
    // Called with true before the call is awaited and with false once it
    // ended, however it ended (after `tell`), while the call is current.
    std::function<void(bool)> busy = {};
    // A failure in the screen's own words (`troubleText` gives the usual
    // ones); called only while the call is current, never for a cancellation.
    std::function<void(const std::exception_ptr&)> tell = {};
    // False: a cancellation is told as well (its own sentence), as the
    // reader-power pages have always shown a change the store called off.
    bool quietWhenCancelled = true;
};

// The host client a screen's own calls go through: the store's client of
// its host and the reader's key, so a screen's call waits and gives up
// exactly as the store's own calls do, and the store sees it.
std::shared_ptr<StoryClientApi> sessionClient(const StoryStore& store);

// The reader-facing sentence of any error (the store's Trouble message).
QString troubleText(const std::exception_ptr& error);
// The host client's own description of its error, or `otherwise` for any other error.
QString clientErrorText(const std::exception_ptr& error, const QString& otherwise);
// The HTTP status of a host's refusal; none for any other error.
std::optional<int> hostStatus(const std::exception_ptr& error);
// The error is an `E`.
template <class E>
bool holds(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}
// `isCancellation(error)`, whether the error is the cancellation of its
// call, is the store's (attempt.h): one definition for the whole program.

namespace hostcall_detail {
// Ends a failed call as `scope` says: told, no longer busy, then a refused
// access reported (which may close the screen).
void failed(const HostCall::Ticket& ticket, const HostCallScope& scope, const std::exception_ptr& error);
} // namespace hostcall_detail

// Awaits `call` (started with `ticket.cancel()`) for the screen: its answer
// while the ticket is current, none otherwise or when it failed.
template <class T>
QCoro::Task<std::optional<T>> runHostCall(HostCall::Ticket ticket, QCoro::Task<T> call, HostCallScope scope = {})
{
    if (scope.busy)
        scope.busy(true);
    std::optional<T> answer;
    std::exception_ptr error;
    try {
        answer = co_await std::move(call);
    } catch (...) {
        error = std::current_exception();
    }
    if (!ticket.isCurrent())
        co_return std::nullopt;
    if (error) {
        hostcall_detail::failed(ticket, scope, error);
        co_return std::nullopt;
    }
    if (scope.busy)
        scope.busy(false);
    co_return answer;
}

// The same for a call whose answer is nothing: true when it ended well.
QCoro::Task<bool> runHostCall(HostCall::Ticket ticket, QCoro::Task<> call, HostCallScope scope = {});
