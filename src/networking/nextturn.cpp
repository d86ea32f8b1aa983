/*
 * Suspends a coroutine until a queued call or cancellation wakes it, whichever comes first.
 */
#include "nextturn.h"

#include "resumeonce.h"

#include <QMetaObject>
#include <QObject>

struct NextTurn::State : ResumeOnce {
    // Receiver of the posted call: Qt drops calls still queued for a destroyed object, so the
    // lambda never runs on a freed state.
    QObject context;
};

NextTurn::NextTurn(CancelToken cancel) : m_state(std::make_unique<State>())
{
    m_state->cancel = std::move(cancel);
}

NextTurn::NextTurn(NextTurn&&) noexcept = default;
NextTurn::~NextTurn() = default;

bool NextTurn::await_ready() const noexcept
{
    return m_state->cancel.isCancelled();
}

void NextTurn::await_suspend(std::coroutine_handle<> waiting)
{
    State* state = m_state.get();
    state->waiting = waiting;
    // Posted, not called: the events already waiting are handled first.
    QMetaObject::invokeMethod(
        &state->context, [state] { state->wake(); }, Qt::QueuedConnection);
    state->wakeOnCancel();
}
