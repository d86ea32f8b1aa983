#pragma once

// Passage streams for store tests on the fake client: a FrameFeed is a stream
// the test writes frame by frame, ends, or breaks with an error, while the
// store reads it. Its reader stops when the store cancels the stream's token.
//
//     auto feed = fake.stream("streamTurn");      // the next turns request opens it
//     store.send(Domain::ActionMode::act, "Go.");
//     feed->push(frames::delta("The "));
//     feed->fail(StoryClientError::interrupted());

#include "storyclient.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

class FrameFeed {
public:
    // A stream that ends at once, with no frame.
    static std::shared_ptr<FrameFeed> empty()
    {
        auto feed = std::make_shared<FrameFeed>();
        feed->end();
        return feed;
    }

    void push(HostAPI::StreamEvent frame)
    {
        m_frames.push_back(std::move(frame));
        wake();
    }
    void end()
    {
        m_ended = true;
        wake();
    }
    template <class E>
    void fail(E error)
    {
        m_error = std::make_exception_ptr(std::move(error));
        end();
    }

    // A reader waits for the next frame.
    bool isWaiting() const { return bool(m_waiting); }
    // The reader's token stopped the stream.
    bool wasStopped() const { return m_stopped; }
    // Frames handed to the reader so far.
    int delivered() const { return m_delivered; }

    // The frames as the store reads them.
    static StoryClient::FrameStream frames(std::shared_ptr<FrameFeed> feed, CancelToken cancel)
    {
        while (true) {
            if (cancel.isCancelled()) {
                feed->m_stopped = true;
                co_return;
            }
            if (!feed->m_frames.empty()) {
                // Every frame written so far, as one batch (as a read of the body gives them).
                QList<HostAPI::StreamEvent> written(std::make_move_iterator(feed->m_frames.begin()),
                                                    std::make_move_iterator(feed->m_frames.end()));
                feed->m_frames.clear();
                feed->m_delivered += int(written.size());
                FrameBatch batch = FrameBatch::ofFrames(std::move(written));
                co_yield batch;
                continue;
            }
            if (feed->m_ended) {
                if (feed->m_error)
                    std::rethrow_exception(feed->m_error);
                co_return;
            }
            co_await Wait{feed.get(), &cancel};
        }
    }

private:
    // Waits for the test's next frame or the token. It owns nothing (GCC
    // mishandles awaiters that own things); the feed keeps the subscription.
    struct Wait {
        FrameFeed* feed;
        const CancelToken* cancel;

        bool await_ready() const { return cancel->isCancelled(); }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            feed->m_waiting = waiting;
            FrameFeed* target = feed;
            feed->m_subscription = cancel->onCancel([target] { target->wake(); });
        }
        void await_resume() const { feed->m_subscription.reset(); }
    };

    void wake()
    {
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    std::deque<HostAPI::StreamEvent> m_frames;
    bool m_ended = false;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiting;
    CancelToken::Subscription m_subscription;
    bool m_stopped = false;
    int m_delivered = 0;
};

// Frames as the host sends them.
namespace frames {

inline HostAPI::StreamEvent of(const QString& type)
{
    HostAPI::StreamEvent frame;
    frame.type = type;
    return frame;
}
inline HostAPI::StreamEvent phase(const QString& name)
{
    auto frame = of(QStringLiteral("phase"));
    frame.phase = name;
    return frame;
}
inline HostAPI::StreamEvent delta(const QString& text)
{
    auto frame = of(QStringLiteral("delta"));
    frame.delta = text;
    return frame;
}
inline HostAPI::StreamEvent notice(const QString& message)
{
    auto frame = of(QStringLiteral("notice"));
    frame.message = message;
    return frame;
}
inline HostAPI::StreamEvent done(std::optional<qint64> revision = std::nullopt)
{
    auto frame = of(QStringLiteral("done"));
    frame.revision = revision;
    return frame;
}
inline HostAPI::StreamEvent error(const QString& message, const QString& code = {})
{
    auto frame = of(QStringLiteral("error"));
    frame.error = HostAPI::ErrorResponse{code, message};
    return frame;
}

} // namespace frames
