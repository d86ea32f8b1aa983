#pragma once

// A client seam for store tests: every client the store makes records its
// calls (with its own key) in one shared log, and answers from per-operation
// scripts: a value, an error, or a held answer that waits until the test
// releases it (a cancelled call then throws RequestCancelled). Unscripted
// calls answer at once with the operation's default (a healthy host, empty
// lists, or what setDefault gave).
//
//     FakeStoryClients fake;
//     fake.fail("health", StoryClientError::unreachable("down"));
//     auto held = fake.hold("storyPage", page);
//     ... held->release();
//     QCOMPARE(fake.operations(), QStringList({"health", "stories"}));

#include "fakeframes.h"
#include "storyclientapi.h"
#include "wirecodec.h"

#include <QStringList>

#include <any>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <utility>

class FakeStoryClients {
public:
    struct Call {
        QString operation;
        QString accessKey;
        QStringList arguments;
    };

    // A call waiting for the test.
    class Held {
    public:
        void release()
        {
            m_released = true;
            if (auto waiting = std::exchange(m_waiting, {}))
                waiting.resume();
        }
        bool isWaiting() const { return bool(m_waiting); }
        bool wasCancelled() const { return m_cancelled; }

    private:
        friend class FakeStoryClients;
        bool m_released = false;
        bool m_cancelled = false;
        std::coroutine_handle<> m_waiting;
        CancelToken::Subscription m_subscription;
    };

    StoryClientFactory factory();

    // The health answer of an unscripted probe.
    static HostAPI::HealthResponse healthy()
    {
        HostAPI::HealthResponse health;
        health.status = QStringLiteral("ok");
        return health;
    }

    template <class T>
    void answer(const QString& operation, T value, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_state->scripts[operation].push_back({std::any(std::move(value)), nullptr, nullptr});
    }
    template <class E>
    void fail(const QString& operation, E error, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_state->scripts[operation].push_back({{}, std::make_exception_ptr(error), nullptr});
    }
    // The same with an error already captured.
    void fail(const QString& operation, std::exception_ptr error, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_state->scripts[operation].push_back({{}, error, nullptr});
    }
    // The next call of `operation` waits, then answers `value`.
    template <class T>
    std::shared_ptr<Held> hold(const QString& operation, T value)
    {
        auto held = std::make_shared<Held>();
        m_state->scripts[operation].push_back({std::any(std::move(value)), nullptr, held});
        return held;
    }
    // The next call of `operation` waits, then fails with `error`.
    template <class E>
    std::shared_ptr<Held> holdFailure(const QString& operation, E error)
    {
        auto held = std::make_shared<Held>();
        m_state->scripts[operation].push_back({{}, std::make_exception_ptr(error), held});
        return held;
    }
    // The next call of `operation` waits for the release whatever its cancel
    // token does, as over a transport whose answer or cancellation lands
    // late; then it answers `value`, or, when its token fired meanwhile and
    // not `answersAfterCancel`, throws RequestCancelled.
    template <class T>
    std::shared_ptr<Held> holdPastCancel(const QString& operation, T value, bool answersAfterCancel)
    {
        auto held = std::make_shared<Held>();
        m_state->scripts[operation].push_back(
            {std::any(std::move(value)), nullptr, held, true, answersAfterCancel});
        return held;
    }
    // What an unscripted call of `operation` answers from now on.
    template <class T>
    void setDefault(const QString& operation, T value)
    {
        m_state->defaults[operation] = std::any(std::move(value));
    }

    // ---- Passage streams ----
    // A live passage as the live request answers it.
    struct Live {
        bool isRetry = false;
        std::shared_ptr<FrameFeed> feed;
    };
    // The next call of `operation` ("streamTurn", "streamRetry") opens a stream the test writes.
    std::shared_ptr<FrameFeed> stream(const QString& operation)
    {
        auto feed = std::make_shared<FrameFeed>();
        answer(operation, feed);
        return feed;
    }
    // The next live request finds a passage being written.
    std::shared_ptr<FrameFeed> live(bool isRetry = false)
    {
        auto feed = std::make_shared<FrameFeed>();
        answer("liveStream", std::optional<Live>(Live{isRetry, feed}));
        return feed;
    }
    // The next `times` live requests find nothing being written.
    void nothingLive(int times = 1) { answer("liveStream", std::optional<Live>(), times); }

    // Forgets what is scripted for `operation`; its calls answer the default again.
    void clearScripts(const QString& operation) { m_state->scripts.erase(operation); }

    const QList<Call>& calls() const { return m_state->calls; }
    QStringList operations() const
    {
        QStringList names;
        for (const Call& call : m_state->calls)
            names.append(call.operation);
        return names;
    }
    QList<Call> callsOf(const QString& operation) const
    {
        QList<Call> found;
        for (const Call& call : m_state->calls) {
            if (call.operation == operation)
                found.append(call);
        }
        return found;
    }
    int count(const QString& operation) const { return int(callsOf(operation).size()); }
    void clearCalls() { m_state->calls.clear(); }

private:
    struct Script {
        std::any value;
        std::exception_ptr error;
        std::shared_ptr<Held> held;
        bool pastCancel = false;
        bool answersAfterCancel = false;
    };
    struct State {
        QList<Call> calls;
        std::map<QString, std::deque<Script>> scripts;
        std::map<QString, std::any> defaults;
    };

    class Client;

    // Waits for the release or the cancellation of a held call.
    struct HeldWait;

    // Answers one call from its script, its default or `fallback`.
    template <class T>
    static QCoro::Task<T> respond(std::shared_ptr<State> state, Call call, CancelToken cancel, T fallback);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
