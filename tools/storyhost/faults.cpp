/*
 * Builds responses that misbehave on purpose. Some faults are plain fields on the Response, while
 * others install a stream function that returns true to end the body properly or false to cut the
 * connection. StreamControl lets a test steer such a stream from another thread: send, end and
 * drop queue commands, and run takes them out in order on the serving side and publishes its
 * progress for the wait methods. One mutex and one condition variable cover both directions.
 */
#include "faults.h"

namespace storyhost::faults {

Response dropAfterHeaders(int status)
{
    Response r;
    r.status = status;
    r.stream = [](StreamWriter&) { return false; };
    return r;
}

Response stallBeforeAnswer(std::chrono::milliseconds duration)
{
    // Once the delay is over the client still gets a complete 200 with an empty object.
    Response r = Response::json(200, Json::object());
    r.delay = duration;
    return r;
}

Response stallAfterHeaders(int status)
{
    Response r;
    r.status = status;
    r.stream = [](StreamWriter& writer) {
        writer.pause(std::chrono::hours(1));
        return false;
    };
    return r;
}

Response drip(std::string body, size_t chunk, std::chrono::milliseconds interval, int status)
{
    Response r;
    r.status = status;
    r.stream = [body = std::move(body), chunk, interval](StreamWriter& writer) {
        // The pause comes before each piece except the first: 10 bytes in chunks of 4 go out as 4,
        // 4 and 2 with two pauses. The chunk must be at least 1, since it is the loop's step. An
        // empty body ends at once.
        for (size_t at = 0; at < body.size(); at += chunk) {
            if (at > 0 && !writer.pause(interval))
                return false;
            if (!writer.write(body.substr(at, chunk)))
                return false;
        }
        return true;
    };
    return r;
}

Response rawBody(int status, std::string body, std::string contentType)
{
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

Response chunks(std::vector<std::string> pieces, bool dropAtEnd, int status)
{
    Response r;
    r.status = status;
    r.contentType = "application/x-ndjson";
    r.stream = [pieces = std::move(pieces), dropAtEnd](StreamWriter& writer) {
        for (const auto& piece : pieces) {
            if (!writer.write(piece))
                return false;
        }
        return !dropAtEnd;
    };
    return r;
}

Response endless(std::string head, std::string piece, std::string contentType, int status)
{
    Response r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.stream = [head = std::move(head), piece = std::move(piece)](StreamWriter& writer) {
        if (!writer.write(head))
            return false;
        while (writer.write(piece)) {
        }
        return false;
    };
    return r;
}

Response dropConnection()
{
    Response r;
    r.dropConnection = true;
    return r;
}

Response closeAfterAnswer(Response answer)
{
    answer.closeAfterAnswer = true;
    return answer;
}

Response gzipped(Response answer)
{
    answer.gzip = true;
    return answer;
}

void StreamControl::push(Command command)
{
    std::lock_guard guard(m_mutex);
    m_commands.push_back(std::move(command));
    // Tests waiting for progress share this condition variable with run, so waking a single waiter
    // could miss the one that needs the command.
    m_changed.notify_all();
}

void StreamControl::send(std::string bytes)
{
    push({Kind::bytes, std::move(bytes)});
}

void StreamControl::end()
{
    push({Kind::end, {}});
}

// The drop takes its turn in the queue, so pieces sent before it are written first.
void StreamControl::drop()
{
    push({Kind::drop, {}});
}

int StreamControl::written() const
{
    std::lock_guard guard(m_mutex);
    return m_written;
}

bool StreamControl::waitWritten(int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_mutex);
    // Counts pieces, not bytes, and is true at once when n pieces have already gone out; a timeout
    // gives false.
    return m_changed.wait_for(guard, timeout, [&] { return m_written >= n; });
}

bool StreamControl::clientLeft() const
{
    std::lock_guard guard(m_mutex);
    return m_clientLeft;
}

bool StreamControl::waitClientLeft(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_mutex);
    return m_changed.wait_for(guard, timeout, [&] { return m_clientLeft; });
}

bool StreamControl::run(StreamWriter& writer)
{
    while (true) {
        Command command;
        {
            std::unique_lock guard(m_mutex);
            // Wake now and then to notice a client that went away.
            while (m_commands.empty()) {
                m_changed.wait_for(guard, std::chrono::milliseconds(10));
                // A command already queued is handled before this check. A failed pause need not
                // mean that the client left, so clientGone decides what is recorded.
                if (m_commands.empty() && !writer.pause(std::chrono::milliseconds(0))) {
                    m_clientLeft = writer.clientGone();
                    m_changed.notify_all();
                    return false;
                }
            }
            command = std::move(m_commands.front());
            m_commands.pop_front();
        }
        switch (command.kind) {
        case Kind::end:
            return true;
        case Kind::drop:
            return false;
        case Kind::bytes: {
            // Written without holding the mutex, so a slow write does not block a test that queues
            // more or reads the count.
            const bool ok = writer.write(command.bytes);
            std::lock_guard guard(m_mutex);
            if (!ok) {
                m_clientLeft = writer.clientGone();
                m_changed.notify_all();
                return false;
            }
            ++m_written;
            m_changed.notify_all();
            break;
        }
        }
    }
}

Response commanded(std::shared_ptr<StreamControl> control, int status,
                   std::vector<std::pair<std::string, std::string>> headers)
{
    Response r;
    r.status = status;
    r.contentType = "application/x-ndjson";
    r.headers = std::move(headers);
    // The lambda shares ownership, so the control stays alive for the stream even after the test
    // lets go of its own pointer.
    r.stream = [control](StreamWriter& writer) { return control->run(writer); };
    return r;
}

} // namespace storyhost::faults
