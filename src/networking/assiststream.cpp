// The helper's answer stream: a question about a story, answered as
// newline-delimited JSON frames that are read forgivingly.

#include "helperevent.h"
#include "helperthread.h"
#include "storyclient.h"
#include "streamreply.h"

QCoro::Task<StoryClient::HelperStream> StoryClient::streamAssist(QString storyID, QString message,
                                                                 CancelToken cancel) const
{
    // Copied before the first suspension: a member coroutine's frame keeps only `this`, and the
    // client it points to may be gone when the reply opens.
    const StoryClient self = *this;
    const HostRequest built =
        self.request("POST", {QStringLiteral("assist")}, HostAPI::AssistRequest{std::move(storyID), std::move(message)});
    auto reply = co_await self.openStream(built, cancel);
    co_return helperEvents(std::move(reply), std::move(cancel));
}

StoryClient::HelperStream StoryClient::helperEvents(std::shared_ptr<StreamReply> reply, CancelToken cancel)
{
    auto source = lines(std::move(reply), cancel);
    auto batch = co_await source.begin();
    while (batch != source.end()) {
        HelperBatch events;
        for (const QByteArray& line : *batch) {
            if (line.isEmpty())
                continue;
            // A line that does not decode is skipped alone: of three lines, one empty and one
            // undecodable, a single event is yielded.
            if (auto event = HelperEvent::decode(line))
                events.append(std::move(*event));
        }
        if (!events.isEmpty()) {
            co_yield events;
            // The consumer may have cancelled while it held the batch; ending here avoids asking
            // the source for more.
            if (cancel.isCancelled())
                co_return;
        }
        co_await ++batch;
    }
}
