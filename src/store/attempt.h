#pragma once

// A host call (or any task) whose failure comes back as a value. A catch
// block cannot co_await, so a task that still has to wait after a call
// failed takes the failure this way; it is also the one place in the store
// where a call's failure is caught.

#include "storyclienterror.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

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

// Whether a call failed because its own cancel token stopped it.
inline bool isCancellation(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const RequestCancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}
