#pragma once

// Scripted misbehaviour of the host for tests: hand any of these to
// StoryHost::script() (or return it from a route).

#include "storyhost.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace storyhost::faults {

// Status line and headers, then the connection closes with no body.
Response dropAfterHeaders(int status = 200);
// Nothing at all for `duration` (the host thread waits; a stopping host ends it).
Response stallBeforeAnswer(std::chrono::milliseconds duration);
// Status and headers, then silence until the client goes away.
Response stallAfterHeaders(int status = 200);
// `body` in pieces of `chunk` bytes with `interval` between them, then the end.
Response drip(std::string body, size_t chunk, std::chrono::milliseconds interval, int status = 200);
// Exactly these bytes with this status and content type.
Response rawBody(int status, std::string body, std::string contentType = "application/json");
// These byte chunks as a streamed body, as given (the test writes the line
// ends), then the end, or a dropped connection when `dropAtEnd`.
Response chunks(std::vector<std::string> pieces, bool dropAtEnd = false, int status = 200);
// A streamed body that never ends: `head` once, then `piece` again and again
// until the client goes away.
Response endless(std::string head, std::string piece, std::string contentType = "application/json", int status = 200);
// The connection closes as soon as the request has arrived: not a byte of answer.
Response dropConnection();
// `answer` as it is, then the connection closes although the answer keeps it.
Response closeAfterAnswer(Response answer);
// `answer` with its body gzip-encoded for a client that accepts gzip.
Response gzipped(Response answer);

// A streamed body written on the test's command, piece by piece.
class StreamControl {
public:
    void send(std::string bytes);
    // Ends the body normally.
    void end();
    // Closes the connection without ending the body.
    void drop();

    // Pieces written so far.
    int written() const;
    bool waitWritten(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // The client went away while the stream was open.
    bool clientLeft() const;
    bool waitClientLeft(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    friend Response commanded(std::shared_ptr<StreamControl>, int, std::vector<std::pair<std::string, std::string>>);
    enum class Kind { bytes, end, drop };
    struct Command {
        Kind kind;
        std::string bytes;
    };
    bool run(StreamWriter& writer);
    void push(Command command);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Command> m_commands;
    int m_written = 0;
    bool m_clientLeft = false;
};

Response commanded(std::shared_ptr<StreamControl> control, int status = 200,
                   std::vector<std::pair<std::string, std::string>> headers = {});

} // namespace storyhost::faults
