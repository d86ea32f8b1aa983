#pragma once

// One host call of a store task, written once.
//
// `attempt` (attempt.h) runs a call and hands back its answer or its error.
// `StoreCall` adds what every store operation does around its call: a busy
// mark held for the operation's length, the session, open story or passage
// stream it started in, an answer dropped when the store or that scope moved
// on meanwhile, and a failure reported through the store's one way in
// (`StoryStore::report`).

#include "attempt.h"
#include "busy.h"
#include "busyscope.h"
#include "canceltoken.h"
#include "hostendpoint.h"
#include "storyclientapi.h"
#include "taskhandle.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class StoryStore;

class StoreCall {
public:
    // What must still be as it was for an answer to be taken: the store
    // alone, the session (its host and key), the open story, or one passage
    // stream (no newer stream began, and its task was not cancelled).
    enum class Scope { store, session, story, stream };

    struct Args {
        Scope scope = Scope::story;
        // Held from construction until the call object goes.
        std::optional<Store::Busy> busy = std::nullopt;
        // False: the caller reports `failure()` itself (inside its own batch).
        bool reports = true;
        // The epoch the operation began in, when that was before the call
        // object (the story's for `story`, the stream's for `stream`); the
        // one of the moment otherwise.
        std::optional<quint64> epoch = std::nullopt;
        // `story` only: the passage stream it began in; a stream beginning or
        // ending since also drops the answer.
        std::optional<quint64> stream = std::nullopt;
        // The task the call belongs to (a stream, a poll): its token cancels
        // the call and its cancellation ends the scope.
        std::optional<TaskHandle> task = std::nullopt;
        // The client the operation began with; the store's of the moment otherwise.
        std::shared_ptr<StoryClientApi> client = nullptr;
    };

    StoreCall(StoryStore& store, Args args);
    // A call of one passage stream, on its task's token and the client it
    // began with. It reports nothing: a stream ends its failures its own way
    // (rejoining, ending the session, or ending the stream).
    static Args inStream(quint64 stream, TaskHandle task, std::shared_ptr<StoryClientApi> client)
    {
        return {.scope = Scope::stream,
                .reports = false,
                .epoch = stream,
                .task = std::move(task),
                .client = std::move(client)};
    }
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

    // Runs `take()`, the step that takes a current answer in; what it throws
    // (an answer it cannot read) counts as the call's failure and is reported
    // like one. False when it threw.
    template <class Take>
    bool take(Take&& taking)
    {
        m_failure = attemptNow(std::forward<Take>(taking));
        if (!m_failure)
            return true;
        if (m_reports && isCurrent())
            report();
        return false;
    }

    // The store is still there and the scope has not moved on since the
    // call object was made.
    bool isCurrent() const;
    // Why the last run (or take) failed; none when it did not.
    const std::exception_ptr& failure() const { return m_failure; }

private:
    template <class Take>
    static std::exception_ptr attemptNow(Take&& taking)
    {
        try {
            std::forward<Take>(taking)();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    std::shared_ptr<StoryClientApi> client() const;
    CancelToken lifetime() const;
    void report();

    QPointer<StoryStore> m_store;
    Scope m_scope;
    bool m_reports;
    quint64 m_epoch = 0;
    std::optional<quint64> m_stream;
    std::optional<TaskHandle> m_task;
    std::shared_ptr<StoryClientApi> m_client;
    HostEndpoint m_endpoint;
    std::optional<BusyScope> m_busy;
    std::exception_ptr m_failure;
};
