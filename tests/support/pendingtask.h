#pragma once

// Runs a QCoro task from a test without blocking on it, so the test can pump
// events, advance a virtual clock and look at the stand-in host while the task
// is suspended, then take its result or its exception.
//
//     Pending<Domain::Story> read(client.story("s1"));
//     QVERIFY(read.waitUntilDone());
//     const auto story = read.result();  // rethrows what the task threw
//
// (QCoro::waitFor never returns when the task throws; use this instead.)
//
// The host client runs on this thread's event loop: while a task is pending,
// wait for the stand-in host with QTRY_* (host->count(...)), never with its
// blocking waits (waitForCount), which would stop the client too.

#include "patience.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

// The exception of type E that `error` holds, if it holds one.
template <class E>
std::optional<E> errorOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
class Pending {
public:
    explicit Pending(QCoro::Task<T> task) : m_state(std::make_shared<State>())
    {
        drive(std::move(task), m_state);
    }

    bool isDone() const { return m_state->done; }

    // Processes events until the task finished, for at most `ms` of real time
    // (-1: as long as the test program may run).
    bool waitUntilDone(int ms = QUILLMERE_TEST_PATIENCE_MS) const
    {
        QDeadlineTimer deadline(ms);
        while (!m_state->done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return m_state->done;
    }

    // The task's value; rethrows its exception.
    decltype(auto) result()
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

    // The exception of type E the task threw, if it threw one.
    template <class E>
    std::optional<E> error() const
    {
        return errorOf<E>(m_state->error);
    }
    bool threw() const { return bool(m_state->error); }

private:
    struct Empty {};
    struct State {
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, Empty, T>> value;
        std::exception_ptr error;
    };

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace();
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};

// Runs `task` to its end and gives its value; rethrows what it threw (saying
// so in the test's log), and throws when it did not end within `ms`.
template <class T>
T await(QCoro::Task<T> task, int ms = QUILLMERE_TEST_PATIENCE_MS)
{
    Pending<T> pending(std::move(task));
    if (!pending.waitUntilDone(ms))
        throw std::runtime_error("the task did not finish");
    try {
        return pending.result();
    } catch (const std::exception& e) {
        qWarning("the task failed: %s", e.what());
        throw;
    }
}

// Runs a store operation to its end and gives its value (rethrowing what it
// threw); one that never ends stops the test, since nothing after it means
// anything.
template <class T>
T finish(QCoro::Task<T> task)
{
    Pending<T> pending(std::move(task));
    if (!pending.waitUntilDone())
        qFatal("A store operation did not finish.");
    return pending.result();
}

// Runs `task` to its end; the exception of type E it threw, if it threw one
// (none too when it did not end).
template <class E, class T>
std::optional<E> failure(QCoro::Task<T> task, int ms = QUILLMERE_TEST_PATIENCE_MS)
{
    Pending<T> pending(std::move(task));
    if (!pending.waitUntilDone(ms))
        return std::nullopt;
    return pending.template error<E>();
}

// Processes events for a moment of real time (never a timing condition of the
// test itself: it only lets loopback bytes move).
inline void settle(int ms = 30)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace testsupport
