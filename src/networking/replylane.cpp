#include "replylane.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace {
thread_local ReplyLane* t_lane = nullptr;
}

ReplyLane& ReplyLane::current()
{
    if (!t_lane) {
        t_lane = new ReplyLane;
        // The main thread's lane is never destroyed; another thread's goes with it.
        QThread* thread = QThread::currentThread();
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && thread != app->thread()) {
            QObject::connect(thread, &QThread::finished, thread, [lane = t_lane] {
                if (t_lane == lane)
                    t_lane = nullptr;
                delete lane;
            }, Qt::DirectConnection);
        }
    }
    return *t_lane;
}

ReplyLane::ReplyLane()
{
    // One worker: answers are read one after another, in the order they came.
    m_worker.setMaxThreadCount(1);
}

ReplyLane::~ReplyLane()
{
    // A reading under way ends before the lane does; its hand-over, posted
    // to the lane, goes with it.
    m_worker.waitForDone();
}

ReplyLane::Passage ReplyLane::pass(std::function<void()> read, CancelToken cancel)
{
    auto entry = std::make_shared<Entry>();
    entry->read = std::move(read);
    entry->cancel = std::move(cancel);
    return {this, std::move(entry)};
}

bool ReplyLane::enter(std::shared_ptr<Entry> entry)
{
    // Cancelled already, or nothing to read and nothing ahead: it goes on at once.
    if (entry->cancel.isCancelled() || (!entry->read && m_queue.empty()))
        return false;
    m_queue.push_back(entry);
    entry->leaving = entry->cancel.onCancel([this, weak = std::weak_ptr<Entry>(entry)] {
        if (const std::shared_ptr<Entry> cancelled = weak.lock())
            leave(cancelled);
    });
    if (!entry->read) {
        entry->done = true;
        return true;
    }
    m_worker.start([this, entry] {
        entry->read();
        QMetaObject::invokeMethod(
            this,
            [this, entry] {
                entry->done = true;
                handOver();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ReplyLane::letGo(Entry& entry)
{
    // The token is the main thread's: its hold is dropped here, not on the
    // worker, which may hold the entry last.
    entry.leaving.reset();
    entry.cancel = CancelToken();
}

void ReplyLane::leave(const std::shared_ptr<Entry>& entry)
{
    const auto at = std::find(m_queue.begin(), m_queue.end(), entry);
    if (at == m_queue.end())
        return;
    const bool first = at == m_queue.begin();
    m_queue.erase(at);
    letGo(*entry);
    // The answers it held up go on from the event loop, not inside cancel().
    if (first && !m_queue.empty() && m_queue.front()->done)
        QMetaObject::invokeMethod(this, [this] { handOver(); }, Qt::QueuedConnection);
    // A reading under way on the worker ends there unseen.
    entry->waiting.resume();
}

void ReplyLane::handOver()
{
    // A caller resumed here may send again, or even run an event loop that
    // hands over the next ones itself: the queue is read afresh each time.
    while (!m_queue.empty() && m_queue.front()->done) {
        const std::shared_ptr<Entry> entry = std::move(m_queue.front());
        m_queue.pop_front();
        letGo(*entry);
        entry->waiting.resume();
    }
}
