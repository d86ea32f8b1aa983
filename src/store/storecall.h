#pragma once

// One host call of a store task, written once.
//
// A catch block cannot co_await, so a task that still has to wait after a
// call failed takes the failure as a value: `attempt` runs a call and hands
// back its answer or its error. `StoreCall` adds what nearly every store
// operation does around its call: a busy mark held for the operation's
// length, the session or open story it started in, an answer dropped when
// the store or that scope moved on meanwhile, and a failure reported through
// the store's one way in (`StoryStore::report`).

#include "busy.h"
#include "busyscope.h"
#include "canceltoken.h"
#include "hostendpoint.h"
#include "storyclientapi.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

class StoryStore;

namespace StoreCalls {

template <class Task>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// What a call that answers nothing hands back when it succeeded.
template <class T>
using Answer = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class Call, class... Args>
using AnswerOf = Answer<typename TaskValue<std::invoke_result_t<Call&, Args...>>::type>;

} // namespace StoreCalls

// How a call ended: its answer, or the error it failed with.
template <class T>
struct Attempt {
    std::optional<T> answer;
    std::exception_ptr failure;
};

// Runs `call()` (a QCoro task) and waits for it; nothing it throws escapes.
template <class Call>
QCoro::Task<Attempt<StoreCalls::AnswerOf<Call>>> attempt(Call call)
{
    Attempt<StoreCalls::AnswerOf<Call>> result;
    try {
        auto calling = call();
        if constexpr (std::is_same_v<StoreCalls::AnswerOf<Call>, std::monostate>) {
            co_await std::move(calling);
            result.answer.emplace();
        } else {
            result.answer.emplace(co_await std::move(calling));
        }
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

class StoreCall {
public:
    // What must still be as it was for an answer to be taken: the store
    // alone, the session (its host and key), or the open story.
    enum class Scope { store, session, story };

    struct Args {
        Scope scope = Scope::story;
        // Held from construction until the call object goes.
        std::optional<Store::Busy> busy = std::nullopt;
        // False: the caller reports `failure()` itself (inside its own batch).
        bool reports = true;
    };

    StoreCall(StoryStore& store, Args args);
    StoreCall(const StoreCall&) = delete;
    StoreCall& operator=(const StoreCall&) = delete;

    // Runs `call(client, cancel)` with a client of the moment and the token
    // cancelled when the store goes. The answer when the call succeeded and
    // is still current; none otherwise, a failure then reported while the
    // call is still current.
    template <class Call>
    QCoro::Task<std::optional<StoreCalls::AnswerOf<Call, StoryClientApi&, CancelToken>>> run(Call call)
    {
        const std::shared_ptr<StoryClientApi> api = client();
        const CancelToken cancel = lifetime();
        // Named, so no temporary of the call lives across the wait.
        auto attempting = attempt([&] { return call(*api, cancel); });
        auto result = co_await std::move(attempting);
        m_failure = result.failure;
        if (!isCurrent())
            co_return std::nullopt;
        if (m_failure) {
            if (m_reports)
                report();
            co_return std::nullopt;
        }
        co_return std::move(result.answer);
    }

    // The store is still there and the scope has not moved on since the
    // call object was made.
    bool isCurrent() const;
    // Why the last run failed; none when it did not.
    const std::exception_ptr& failure() const { return m_failure; }

private:
    std::shared_ptr<StoryClientApi> client() const;
    CancelToken lifetime() const;
    void report();

    QPointer<StoryStore> m_store;
    Scope m_scope;
    bool m_reports;
    quint64 m_epoch = 0;
    HostEndpoint m_endpoint;
    std::optional<BusyScope> m_busy;
    std::exception_ptr m_failure;
};
