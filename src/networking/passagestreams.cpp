// Passage streams: a move or a rewrite sent to the host, and a passage in
// progress joined, each read frame by frame as newline-delimited JSON.

#include "linesplitter.h"
#include "storyclient.h"
#include "streamreply.h"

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
        request, transport::Limits{m_timing.clock, request.timeoutMs, m_timing.transferCeilingMs}, cancel,
        m_timing.streamLineCap);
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

QCoro::AsyncGenerator<QByteArray> StoryClient::lines(std::shared_ptr<StreamReply> reply, CancelToken cancel)
{
    transport::Transfer& transfer = reply->transfer();
    const qint64 cap = reply->lineCap();
    LineSplitter splitter;
    while (true) {
        if (cancel.isCancelled() || transfer.wasCancelled())
            co_return;
        const QByteArray chunk = transfer.reply()->readAll();
        if (!chunk.isEmpty()) {
            QList<QByteArray> complete = splitter.push(chunk);
            // A line without end would fill memory: past the cap it is refused
            // (the lines before it were delivered).
            for (QByteArray& line : complete) {
                if (cap > 0 && line.size() > cap)
                    throw transport::replyTooLarge();
                co_yield line;
                if (cancel.isCancelled())
                    co_return;
            }
            if (cap > 0 && splitter.pendingSize() > cap)
                throw transport::replyTooLarge();
            continue;
        }
        if (transfer.isFinished()) {
            if (transfer.wasCancelled())
                co_return;
            // A broken or stalled read: the complete lines were delivered,
            // an unfinished last line is not.
            if (transfer.failure())
                throw StoryClientError::interrupted();
            if (auto last = splitter.finish()) {
                QByteArray tail = std::move(*last);
                co_yield tail;
            }
            co_return;
        }
        co_await transfer.activity();
    }
}

StoryClient::FrameStream StoryClient::events(std::shared_ptr<StreamReply> reply, CancelToken cancel)
{
    auto source = lines(std::move(reply), cancel);
    auto line = co_await source.begin();
    while (line != source.end()) {
        if (!(*line).isEmpty()) {
            HostAPI::StreamEvent frame = [&] {
                try {
                    return JsonDecoder::quorlin().decode<HostAPI::StreamEvent>(*line);
                } catch (const wire::DecodeError& e) {
                    throw StoryClientError::unreadable(e.message());
                }
            }();
            co_yield frame;
            if (cancel.isCancelled())
                co_return;
        }
        co_await ++line;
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
