#include "replylane.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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

ReplyLane::Passage ReplyLane::pass(std::function<void()> read)
{
    auto entry = std::make_shared<Entry>();
    entry->read = std::move(read);
    return {this, std::move(entry)};
}

bool ReplyLane::enter(std::shared_ptr<Entry> entry)
{
    m_queue.push_back(entry);
    if (!entry->read) {
        entry->done = true;
        if (m_queue.front() == entry) {
            // Nothing ahead of it: it goes on at once.
            m_queue.pop_front();
            return false;
        }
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

void ReplyLane::handOver()
{
    // A caller resumed here may send again, or even run an event loop that
    // hands over the next ones itself: the queue is read afresh each time.
    while (!m_queue.empty() && m_queue.front()->done) {
        const std::shared_ptr<Entry> entry = std::move(m_queue.front());
        m_queue.pop_front();
        entry->waiting.resume();
    }
}
