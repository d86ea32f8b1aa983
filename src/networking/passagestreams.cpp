// Passage streams: a move or a rewrite sent to the host, and a passage in
// progress joined, each read frame by frame as newline-delimited JSON.

#include "asidework.h"
#include "framebatch.h"
#include "linesplitter.h"
#include "nextturn.h"
#include "storyclient.h"
#include "streamreply.h"

#include <algorithm>

QCoro::Task<std::shared_ptr<StreamReply>> StoryClient::startStream(HostRequest request, CancelToken cancel) const
{
    request.timeoutMs = m_timing.streamIdleMs;
    // A stream has no length of its own; each of its lines has a cap.
    request.maxReplyBytes = 0;
    if (cancel.isCancelled())
        throw RequestCancelled();
    if (!HostEndpoint::isSecureOrLoopback(request.url))
        throw StoryClientError::unreachable(QStringLiteral("The host's address is not a secure one."));
    auto reply = std::make_shared<StreamReply>(
        request, transport::Limits{m_timing.clock, request.timeoutMs, m_timing.transferCeilingMs},
        cancel, StreamReply::Caps{m_timing.streamLineCap, m_timing.streamCap});
    transport::Transfer& transfer = reply->transfer();
    while (!transfer.hasHeaders() && !transfer.isFinished())
        co_await transfer.activity();
    if (transfer.wasCancelled())
        throw RequestCancelled();
    if (!transfer.hasHeaders()) {
        const auto failure = transfer.failure();
        throw StoryClientError::unreachable(failure ? failure->description : QStringLiteral("No answer."));
    }
    co_return reply;
}

QCoro::Task<> StoryClient::throwHostError(std::shared_ptr<StreamReply> reply, qint64 cap)
{
    transport::Transfer& transfer = reply->transfer();
    QByteArray body;
    while (true) {
        body += transfer.reply()->readAll();
        if (cap > 0 && body.size() > cap)
            throw transport::replyTooLarge();
        if (transfer.isFinished())
            break;
        co_await transfer.activity();
    }
    if (transfer.wasCancelled())
        throw RequestCancelled();
    if (const auto failure = transfer.failure())
        throw StoryClientError::unreachable(failure->description);
    // An error body spread over several lines is read as one.
    LineSplitter splitter;
    QByteArray joined;
    for (const QByteArray& line : splitter.push(body))
        joined += line;
    if (auto last = splitter.finish())
        joined += *last;
    throw hostError(reply->status(), joined);
}

QCoro::Task<std::shared_ptr<StreamReply>> StoryClient::openStream(HostRequest request, CancelToken cancel) const
{
    const qint64 cap = m_timing.jsonReplyCap;
    auto reply = co_await startStream(std::move(request), cancel);
    if (reply->status() < 200 || reply->status() > 299)
        co_await throwHostError(reply, cap);
    co_return reply;
}

QCoro::AsyncGenerator<QList<QByteArray>> StoryClient::lines(std::shared_ptr<StreamReply> reply,
                                                            CancelToken cancel)
{
    // What one step splits into lines: a read may hold the whole body of a
    // flood (tens of megabytes, hundreds of thousands of lines), which would
    // hold the window for as long as splitting it takes; the rest of a read
    // is split in later turns of the event loop.
    constexpr qsizetype splitPerStep = 256 * 1024;
    transport::Transfer& transfer = reply->transfer();
    const StreamReply::Caps caps = reply->caps();
    qint64 received = 0;
    LineSplitter splitter;
    QByteArray chunk;
    qsizetype split = 0;
    while (true) {
        if (cancel.isCancelled() || transfer.wasCancelled())
            co_return;
        if (split >= chunk.size()) {
            // A block at a time: a body read faster than it is split is
            // never joined into one buffer.
            chunk = transfer.reply()->readBlock();
            split = 0;
            // A body without end would fill memory: past the stream's cap it
            // is refused, whatever its lines.
            received += chunk.size();
            if (caps.total > 0 && received > caps.total)
                throw transport::replyTooLarge();
        }
        if (split < chunk.size()) {
            const qsizetype take = std::min(chunk.size() - split, splitPerStep);
            QList<QByteArray> complete =
                splitter.push(take == chunk.size() ? chunk : chunk.mid(split, take));
            split += take;
            if (split >= chunk.size())
                chunk = QByteArray();
            // So would a line without end: past the line cap it is refused
            // (the lines before it are delivered).
            const auto tooLong =
                std::find_if(complete.cbegin(), complete.cend(), [&](const QByteArray& line) {
                    return caps.line > 0 && line.size() > caps.line;
                });
            const bool refused = tooLong != complete.cend();
            if (refused)
                complete.erase(tooLong, complete.cend());
            if (!complete.isEmpty()) {
                co_yield complete;
                if (cancel.isCancelled())
                    co_return;
            }
            if (refused || (caps.line > 0 && splitter.pendingSize() > caps.line))
                throw transport::replyTooLarge();
            if (split < chunk.size())
                co_await nextTurn(cancel);
            continue;
        }
        if (transfer.isFinished()) {
            if (transfer.wasCancelled())
                co_return;
            // A broken or stalled read: the complete lines were delivered,
            // an unfinished last line is not. A coding this client cannot
            // undo reads no better when joined again.
            if (transfer.reply()->failure() == HttpExchange::Failure::undecodable)
                throw StoryClientError::unreadable(transfer.reply()->errorString());
            if (transfer.failure())
                throw StoryClientError::interrupted();
            if (auto last = splitter.finish()) {
                QList<QByteArray> tail{std::move(*last)};
                co_yield tail;
            }
            co_return;
        }
        co_await transfer.activity();
    }
}

StoryClient::FrameStream StoryClient::events(std::shared_ptr<StreamReply> reply, CancelToken cancel)
{
    // A line of megabytes (a delta of a whole chapter) takes longer to
    // decode than a frame of the window lasts: it is decoded on a worker
    // while the window goes on, the lines before it handed over first.
    constexpr qsizetype decodedAsideFrom = 256 * 1024;
    auto source = lines(std::move(reply), cancel);
    auto batch = co_await source.begin();
    while (batch != source.end()) {
        QList<QByteArray> read = std::move(*batch);
        QList<QByteArray> small;
        for (QByteArray& line : read) {
            if (line.size() < decodedAsideFrom) {
                small.append(std::move(line));
                continue;
            }
            if (!small.isEmpty()) {
                FrameBatch frames = FrameBatch::ofLines(std::exchange(small, {}));
                co_yield frames;
                if (cancel.isCancelled())
                    co_return;
            }
            // Named, not a temporary of the co_await: what a co_await's own
            // temporaries hold is not kept safely across its pause.
            const QByteArray whole = std::exchange(line, {});
            auto decoding = aside(
                [whole] {
                    FrameBatch one = FrameBatch::ofLines({whole});
                    QList<HostAPI::StreamEvent> frames;
                    if (std::optional<HostAPI::StreamEvent> frame = one.next())
                        frames.append(std::move(*frame));
                    return FrameBatch::ofFrames(std::move(frames));
                },
                cancel);
            std::optional<FrameBatch> decoded = co_await decoding;
            if (!decoded || cancel.isCancelled())
                co_return;
            co_yield *decoded;
            if (cancel.isCancelled())
                co_return;
        }
        if (!small.isEmpty()) {
            FrameBatch frames = FrameBatch::ofLines(std::move(small));
            co_yield frames;
            if (cancel.isCancelled())
                co_return;
        }
        co_await ++batch;
    }
}

QCoro::Task<StoryClient::FrameStream> StoryClient::streamTurn(QString storyID, HostAPI::TurnRequest body,
                                                              CancelToken cancel) const
{
    const HostRequest built =
        request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("turns")}, body, pagedQuery());
    auto reply = co_await openStream(built, cancel);
    co_return events(std::move(reply), cancel);
}

QCoro::Task<StoryClient::FrameStream> StoryClient::streamRetry(QString storyID, HostAPI::RetryRequest body,
                                                               CancelToken cancel) const
{
    const HostRequest built =
        request("POST", {QStringLiteral("stories"), storyID, QStringLiteral("retry")}, body, pagedQuery());
    auto reply = co_await openStream(built, cancel);
    co_return events(std::move(reply), cancel);
}

QCoro::Task<std::optional<StoryClient::LivePassage>> StoryClient::liveStream(QString storyID,
                                                                             std::optional<qint64> after,
                                                                             CancelToken cancel) const
{
    QList<QueryItem> query;
    if (after)
        query.append({QStringLiteral("after"), QString::number(*after)});
    HostRequest built = get({QStringLiteral("stories"), storyID, QStringLiteral("live")}, true, query);
    built = addingQuery(pagedQuery(), std::move(built));
    const qint64 cap = m_timing.jsonReplyCap;
    auto reply = co_await startStream(std::move(built), cancel);
    const int status = reply->status();
    // Nothing is being written. Checked before the success range: 204 is one.
    if (status == 204 || status == 404)
        co_return std::nullopt;
    if (status < 200 || status > 299)
        co_await throwHostError(reply, cap);
    LivePassage live;
    live.isRetry = reply->header("X-Quillmere-Live") == "retry";
    live.events = events(std::move(reply), cancel);
    co_return live;
}
