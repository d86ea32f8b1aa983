#include "signalwait.h"

#include <QCoreApplication>

struct SignalWait::State {
    Connect connect;
    qint64 timeoutMs = 0;
    Clock* clock = nullptr;
    // Receives the signal and the timer; it dies with the wait, which takes
    // both with it.
    QObject context;
    QMetaObject::Connection connection;
    const QObject* sender = nullptr;
    QMetaObject::Connection senderGone;
    ClockTimer timer;
    std::coroutine_handle<> handle;
    bool finished = false;
    bool signalled = false;

    void finish(bool bySignal)
    {
        if (finished)
            return;
        finished = true;
        signalled = bySignal;
        QObject::disconnect(connection);
        QObject::disconnect(senderGone);
        timer.cancel();
        if (!QCoreApplication::instance())
            return;
        // Resumed from the event loop: neither inside the sender's emit nor
        // inside a call delivered to `context`, which the resumed coroutine
        // destroys as it moves past the wait. Nothing else can resume the
        // frame, so it is still there when this runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

SignalWait::SignalWait(Connect connect, qint64 timeoutMs, Clock& clock, const QObject* sender)
    : m_state(std::make_unique<State>())
{
    m_state->sender = sender;
    m_state->connect = std::move(connect);
    m_state->timeoutMs = timeoutMs;
    m_state->clock = &clock;
}

SignalWait::SignalWait(SignalWait&&) noexcept = default;

SignalWait::~SignalWait()
{
    if (m_state) {
        QObject::disconnect(m_state->connection);
        QObject::disconnect(m_state->senderGone);
        m_state->timer.cancel();
    }
}

void SignalWait::await_suspend(std::coroutine_handle<> handle)
{
    State* state = m_state.get();
    state->handle = handle;
    state->connection = state->connect(&state->context, [state] { state->finish(true); });
    if (state->sender)
        state->senderGone = QObject::connect(state->sender, &QObject::destroyed, &state->context,
                                             [state] { state->finish(false); }, Qt::DirectConnection);
    state->timer = state->clock->after(state->timeoutMs, &state->context, [state] { state->finish(false); });
}

bool SignalWait::await_resume() const noexcept
{
    return m_state->signalled;
}
