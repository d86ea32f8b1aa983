#pragma once

// Where the host's JSON answers are read into records, so that a long answer
// (a story's page of long passages) is read on a worker thread while the
// event loop goes on drawing and taking input. Internal to the host client
// (StoryClient::send).
//
// Answers reach their callers in the order their replies ended: once one is
// being read on the worker, every later answer waits behind it (a small one
// or a failure too, which pass the worker by); while none is, a small answer
// is read at once, on the calling thread, as it always was. Each thread that
// sends has a lane of its own, made on first use; the main thread's lives as
// long as the process.
//
// A caller resumed from the lane is resumed from its thread's event loop, in
// the order above; one whose cancel token fires while it waits there leaves
// the lane at once, inside cancel() as a transfer does, and its answer is
// never handed over.

#include "canceltoken.h"

#include <QObject>
#include <QThreadPool>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

class ReplyLane : public QObject {
public:
    // From this size on, an answer is read on the worker.
    static constexpr qsizetype workerFrom = 16 * 1024;

    // The lane of the calling thread.
    static ReplyLane& current();

    // Whether an answer of `bytes` bytes goes through the lane rather than
    // being read at once: a long one, or any while others are in it.
    bool takes(qsizetype bytes) const { return bytes >= workerFrom || !m_queue.empty(); }
    // Answers in the lane: being read, or waiting for earlier ones.
    qsizetype waiting() const { return qsizetype(m_queue.size()); }

    // Reads with `read` on the worker (none: nothing to do there) and
    // resumes the awaiting caller on this thread, after every earlier one,
    // or as soon as `cancel` fires.
    struct Passage;
    Passage pass(std::function<void()> read, CancelToken cancel = {});

private:
    struct Entry {
        std::function<void()> read;
        CancelToken cancel;
        CancelToken::Subscription leaving;
        std::coroutine_handle<> waiting;
        bool done = false;
    };

    ReplyLane();
    ~ReplyLane() override;

    bool enter(std::shared_ptr<Entry> entry);
    void leave(const std::shared_ptr<Entry>& entry);
    static void letGo(Entry& entry);
    void handOver();

    std::deque<std::shared_ptr<Entry>> m_queue;
    QThreadPool m_worker;
};

struct ReplyLane::Passage {
    ReplyLane* lane;
    std::shared_ptr<Entry> entry;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        entry->waiting = waiting;
        return lane->enter(entry);
    }
    void await_resume() const noexcept {}
};
