#pragma once

// A stand-in for the hosted story service, bound to 127.0.0.1. Tests start it
// in-process and talk to it over real HTTP; scripts/run starts it as a program.
//
// Its JSON is written from the host's literal keys, never from the app's own
// record types, so a key the app spells wrong fails a test.
//
// Routing works on the raw request target: a pattern such as
// "/v1/stories/:id/turns" matches one undecoded path segment per parameter, and
// the parameter's value is that segment percent-decoded, so an id holding an
// encoded "/" stays one parameter.

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class DataSink;
}

namespace storyhost {

struct HostState;

using Json = nlohmann::ordered_json;

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct Request {
    std::string method;
    std::string target;  // as sent: path and undecoded query
    std::string path;    // raw (undecoded) path
    std::string query;   // raw (undecoded) query, without "?"
    Headers headers;
    std::string body;
    std::map<std::string, std::string> params;  // decoded path parameters of the matched route
    int peerPort = 0;  // the client's end of the connection: requests on one connection share it

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;
    // Decoded query items in order; "+" is kept as a plus sign.
    std::vector<std::pair<std::string, std::string>> queryItems() const;
    std::optional<std::string> queryValue(const std::string& name) const;
    // The body as JSON; a body that is not JSON gives a discarded value.
    nlohmann::json json() const;
};

// Writes the body of a streamed answer piece by piece. Runs on the server's
// thread; every call returns false once the client has gone away.
class StreamWriter {
public:
    explicit StreamWriter(httplib::DataSink& sink, const std::atomic<bool>& stopping);
    bool write(const std::string& bytes);
    bool writeLine(const Json& frame);  // one frame and "\n"
    // Waits without writing; returns false when the client went away or the host stops.
    bool pause(std::chrono::milliseconds duration);
    bool clientGone() const;

private:
    httplib::DataSink& m_sink;
    const std::atomic<bool>& m_stopping;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the body is streamed (chunked) by this function instead.
    // Returning false ends the connection abruptly, as a dropped stream.
    std::function<bool(StreamWriter&)> stream;
    // Answer nothing at all: the connection is closed without a byte of response.
    bool dropConnection = false;
    // Answer, then close the connection although the answer says it is kept.
    bool closeAfterAnswer = false;
    // Send the body gzip-encoded when the request accepts gzip. (No other
    // answer is compressed, whatever the request accepts.)
    bool gzip = false;
    // Hold the answer back this long before sending anything.
    std::chrono::milliseconds delay{0};

    static Response json(int status, const Json& body);
    static Response error(int status, const std::string& code, const std::string& message);
};

using Handler = std::function<Response(const Request&)>;

// An answer held back until the test releases it (StoryHost::hold): matching
// requests are recorded as they arrive, then wait; once released they are
// answered as usual (a script or the route, as the host stands then).
class HeldAnswer {
public:
    // Lets every held request (and any later match) be answered.
    void release();
    // Matching requests that have arrived so far.
    int arrived() const;

private:
    friend class StoryHost;
    void arrive();
    // Waits on the host's thread until released or the host stops.
    void wait(const std::atomic<bool>& stopping);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
};

class StoryHost {
public:
    enum class Scheme { http, https };

    // Over https the host shows certificateAuthority(), which clients must trust.
    explicit StoryHost(Scheme scheme = Scheme::http);
    ~StoryHost();
    StoryHost(const StoryHost&) = delete;
    StoryHost& operator=(const StoryHost&) = delete;

    // Binds 127.0.0.1 on `port` (0: any free port) and serves on a thread of its own.
    bool start(int port = 0);
    void stop();
    int port() const { return m_port; }
    std::string origin() const;   // "http://127.0.0.1:PORT" (https when so made)
    std::string baseUrl() const;  // origin + "/v1"

    // Adds or replaces the handler of method + pattern.
    void route(const std::string& method, const std::string& pattern, Handler handler);
    // The next `times` requests matching method + pattern get `answer` instead of the route's.
    void script(const std::string& method, const std::string& pattern, Response answer, int times = 1);
    void clearScripts();
    // The next `times` requests matching method + pattern wait for the test's release.
    std::shared_ptr<HeldAnswer> hold(const std::string& method, const std::string& pattern, int times = 1);
    // Runs `check` on the host's thread as each request matching method +
    // pattern arrives, before it is counted, held or answered (to see the
    // client's state at that instant).
    void onArrival(const std::string& method, const std::string& pattern, std::function<void(const Request&)> check);
    void clearArrivalChecks();

    // Every request received, in order of arrival.
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& method, const std::string& pattern) const;
    int count(const std::string& method, const std::string& pattern) const;
    void clearRequests();
    // Waits up to `timeout` until `count(method, pattern)` reaches `n`.
    bool waitForCount(const std::string& method, const std::string& pattern, int n,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Streams that ended because the client closed the connection.
    int disconnects() const;
    bool waitForDisconnects(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // The PEM certificate of the https host, to be trusted as an authority.
    static std::string certificateAuthority();

    // Shared state of the route files (hoststate.h); guard with `lock()`.
    HostState& state() { return *m_state; }
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(m_stateMutex); }

    // Where the host's console lines go (the program prints them; tests may read them).
    void log(const std::string& line);
    std::vector<std::string> logLines() const;

private:
    struct Route;
    struct Script;
    struct Hold;
    struct ArrivalCheck {
        std::string method;
        std::string pattern;
        std::function<void(const Request&)> check;
    };
    static bool matches(const std::string& pattern, const std::string& rawPath,
                        std::map<std::string, std::string>* params);
    void serve(const Request& request, Response& answer);

    Scheme m_scheme;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;  // routes, scripts, requests, log
    mutable std::condition_variable m_changed;
    std::vector<Route> m_routes;
    std::vector<Script> m_scripts;
    std::vector<Hold> m_holds;
    std::vector<ArrivalCheck> m_arrivalChecks;
    std::vector<Request> m_requests;
    std::vector<std::string> m_log;
    int m_disconnects = 0;

    mutable std::mutex m_stateMutex;
    std::unique_ptr<HostState> m_state;

    friend void installRoutes(StoryHost& host);
};

// Percent-decodes one path segment or query component ("+" stays "+").
std::string percentDecode(const std::string& text);

} // namespace storyhost
