#pragma once

// A coroutine pause while work runs on a worker thread, for work too long for
// one turn of the event loop (decoding a line of megabytes, say):
//
//     std::optional<Frame> frame = co_await aside([line] { return decode(line); }, cancel);
//
// Resumes on the thread that awaited it, in a later turn, with the work's
// result (its exception thrown there), or with none at once when `cancel`
// fires. A coroutine destroyed while it waits is never resumed: the worker
// hands its result back through a weak reference to the pause's own state,
// and a result that finds none is dropped.

#include "canceltoken.h"
#include "resumeonce.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

template<typename T>
class AsideWork {
public:
    AsideWork(std::function<T()> work, CancelToken cancel)
        : m_work(std::move(work)), m_state(std::make_shared<State>())
    {
        m_state->cancel = std::move(cancel);
    }

    bool await_ready() const noexcept { return m_state->cancel.isCancelled(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        const std::weak_ptr<State> weak = m_state;
        QThreadPool::globalInstance()->start([weak, work = std::move(m_work)] {
            auto done = std::make_shared<Done>();
            try {
                done->result.emplace(work());
            } catch (...) {
                done->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, done] {
                    if (const std::shared_ptr<State> state = weak.lock()) {
                        state->done = done;
                        state->wake();
                    }
                },
                Qt::QueuedConnection);
        });
        m_state->wakeOnCancel();
    }
    std::optional<T> await_resume()
    {
        const std::shared_ptr<Done> done = std::move(m_state->done);
        if (!done)
            return std::nullopt;
        if (done->error)
            std::rethrow_exception(done->error);
        return std::move(done->result);
    }

private:
    struct Done {
        std::optional<T> result;
        std::exception_ptr error;
    };
    struct State : ResumeOnce {
        std::shared_ptr<Done> done;
    };

    std::function<T()> m_work;
    std::shared_ptr<State> m_state;
};

template<typename Work>
auto aside(Work work, CancelToken cancel = {})
{
    using T = std::invoke_result_t<Work>;
    return AsideWork<T>(std::function<T()>(std::move(work)), std::move(cancel));
}
