#pragma once

// A one-time gate that one coroutine waits on: opened at most once, and an
// open that comes before the wait is kept, so the waiter passes at once.
// Opening resumes the waiter inside `open()`.
//
//     auto gate = std::make_shared<FinishGate>();
//     ...                       // someone else keeps `gate` and calls open()
//     co_await gate->wait();
//
// The awaiter owns nothing: the waiting coroutine keeps the gate alive.

#include <coroutine>
#include <utility>

class FinishGate {
public:
    bool isOpen() const { return m_fired; }
    void open()
    {
        if (m_fired)
            return;
        m_fired = true;
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    struct Wait {
        FinishGate* gate;
        bool await_ready() const noexcept { return gate->m_fired; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { gate->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{this}; }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiting;
};
