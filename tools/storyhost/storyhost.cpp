/*
 * Runs an httplib server on a thread of its own and turns each HTTP request into a Request, which
 * serve() answers with a Response from a script or a route. On the way serve() runs arrival
 * checks, records the request and may hold it until a test lets it go; the handler made in the
 * constructor then sends the Response plainly, gzipped, streamed, late or not at all. One mutex
 * guards the routes, scripts, holds, records and log, and waiting tests are woken through its
 * condition variable. Checks, waits and route handlers run outside that mutex. Long waits watch
 * the stopping flag, so stop() can join the server's thread.
 */
#include "storyhost.h"

#include "hoststate.h"
#include "routes.h"
#include "tlsidentity.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace storyhost {

namespace {

std::unique_ptr<httplib::Server> makeServer(StoryHost::Scheme scheme)
{
    if (scheme == StoryHost::Scheme::http)
        return std::make_unique<httplib::Server>();
    // A length of -1 makes OpenSSL read up to the terminating NUL, so both PEM constants must be
    // NUL-terminated text. The BIOs only view that memory; freeing them leaves the constants
    // alone.
    BIO* certificateBytes = BIO_new_mem_buf(kTlsCertificate, -1);
    BIO* keyBytes = BIO_new_mem_buf(kTlsPrivateKey, -1);
    X509* certificate = PEM_read_bio_X509(certificateBytes, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBytes, nullptr, nullptr, nullptr);
    // The server's context takes references of its own.
    auto server = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBytes);
    BIO_free(keyBytes);
    return server;
}

// The port in host byte order, or -1 for a socket that is not IP, such as a Unix one. As -1 equals
// no real port, those descriptors drop out of the search below.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The descriptors of the host's ends of its connections on `localPort`, or
// of the one connection with `peerPort` (0: all). Tests run client and host
// in one process, so the clients' ends are here too; their ports are the
// other way round.
std::vector<int> connectionSockets(int localPort, int peerPort = 0)
{
    auto isOne = [&](int fd) {
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Listening sockets have no peer, so getpeername fails for them and only connected ones
        // pass. With the host on 8080 and a client on 50000, the host's end has local 8080 and
        // peer 50000; the client's end has local 50000 and is left out.
        return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
               getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 && portOf(local) == localPort &&
               (peerPort == 0 || portOf(peer) == peerPort);
    };
    std::vector<int> found;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            // The entries "." and ".." must be skipped by name, since atoi turns them into 0, a
            // real descriptor. The directory's own descriptor is listed too and is passed over.
            if (entry->d_name[0] != '.' && fd != dirfd(dir) && isOne(fd))
                found.push_back(fd);
        }
        closedir(dir);
        return found;
    }
    // Where /proc is not there to read, try the descriptor numbers one by one; getsockname simply
    // fails on those that are closed or not sockets.
    for (int fd = 0; fd < 4096; ++fd) {
        if (isOne(fd))
            found.push_back(fd);
    }
    return found;
}

// Ends the connection at once, in both directions; anything written after
// this never leaves.
void closeConnection(const httplib::Request& raw)
{
    // Shut down rather than closed: httplib still owns the descriptor and closes it itself.
    // Closing it here could let its number be reused before httplib does so.
    for (int fd : connectionSockets(raw.local_port, raw.remote_port))
        ::shutdown(fd, SHUT_RDWR);
}

// Lower-cased first, as the names of content codings are case-insensitive.
bool acceptsGzip(const Request& request)
{
    std::string accepted = request.header("Accept-Encoding");
    std::transform(accepted.begin(), accepted.end(), accepted.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return accepted.find("gzip") != std::string::npos;
}

std::string gzipped(const std::string& bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own;
    // 15 is the largest window.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings above, so it comes after the init. A buffer of that
    // size lets the single Z_FINISH call below take in the whole input, and the string is then cut
    // to the bytes really written.
    std::string out(deflateBound(&stream, uLong(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

// Kept in order of registration; serve() takes the first one that matches.
struct StoryHost::Route {
    std::string method;
    std::string pattern;
    Handler handler;
};

// An answer that stands in for a route's. `remaining` counts down with each match, and the entry
// is erased when it reaches 0.
struct StoryHost::Script {
    std::string method;
    std::string pattern;
    Response answer;
    int remaining;
};

// Shares its HeldAnswer with the test and with the requests waiting on it, so erasing the spent
// entry does not end their wait.
struct StoryHost::Hold {
    std::string method;
    std::string pattern;
    std::shared_ptr<HeldAnswer> answer;
    int remaining;
};

// ---- HeldAnswer ------------------------------------------------------------

void HeldAnswer::release()
{
    std::lock_guard guard(m_mutex);
    m_released = true;
    // The flag is never set back, so a request that matches after the release passes through
    // wait() without pausing.
    m_changed.notify_all();
}

int HeldAnswer::arrived() const
{
    std::lock_guard guard(m_mutex);
    return m_arrived;
}

// serve() calls this while it holds the host's mutex, so the order is host first, then this one.
// Code holding m_mutex here must not call into the host.
void HeldAnswer::arrive()
{
    std::lock_guard guard(m_mutex);
    ++m_arrived;
}

void HeldAnswer::wait(const std::atomic<bool>& stopping)
{
    std::unique_lock guard(m_mutex);
    // Wakes every 10 ms because stop() only sets the flag and does not notify this condition
    // variable; with a plain wait, a hold never released would block the host's shutdown.
    while (!m_released && !stopping)
        m_changed.wait_for(guard, std::chrono::milliseconds(10));
}

// Orders names by their lower-case form, so "content-type" and "Content-Type" are one key in
// Headers. The casts matter: tolower is undefined for negative char values.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::string percentDecode(const std::string& text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow the "%". In "a%2Fb" the digits give 2 * 16 + 15 = 47,
        // which is "/". An incomplete or non-hex escape, such as "%4" at the end or "%zz", is
        // copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// ---- Request ------------------------------------------------------------

bool Request::hasHeader(const std::string& name) const
{
    return headers.find(name) != headers.end();
}

// An absent header and an empty one both give an empty string; hasHeader() tells them apart.
std::string Request::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::pair<std::string, std::string>> Request::queryItems() const
{
    std::vector<std::pair<std::string, std::string>> items;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        // Split first and decode afterwards, so an encoded "&" or "=" stays inside its value. Only
        // the first "=" divides: "a=1=2&&b" gives a with "1=2", then b with an empty value, and
        // the empty item between is skipped.
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos)
                items.emplace_back(percentDecode(item), std::string());
            else
                items.emplace_back(percentDecode(item.substr(0, eq)), percentDecode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

// The first item of that name wins; an item without "=" gives an empty string, not none.
std::optional<std::string> Request::queryValue(const std::string& name) const
{
    for (const auto& [key, value] : queryItems()) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

nlohmann::json Request::json() const
{
    // The false turns off the parser's exceptions, so callers must check is_discarded() before
    // they use the value.
    return nlohmann::json::parse(body, nullptr, false);
}

// ---- Response -----------------------------------------------------------

Response Response::json(int status, const Json& body)
{
    Response r;
    r.status = status;
    // dump() throws on a string that is not valid UTF-8, so text put into an answer must be valid.
    r.body = body.dump();
    return r;
}

Response Response::error(int status, const std::string& code, const std::string& message)
{
    return json(status, Json{{"code", code}, {"message", message}});
}

// ---- StreamWriter -------------------------------------------------------

StreamWriter::StreamWriter(httplib::DataSink& sink, const std::atomic<bool>& stopping)
    : m_sink(sink), m_stopping(stopping)
{
}

bool StreamWriter::write(const std::string& bytes)
{
    if (m_stopping || !m_sink.is_writable())
        return false;
    return m_sink.write(bytes.data(), bytes.size());
}

bool StreamWriter::writeLine(const Json& frame)
{
    return write(frame.dump() + "\n");
}

bool StreamWriter::pause(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (m_stopping || clientGone())
            return false;
        // Sleeps in steps of at most 10 ms, so a stop or a lost client is noticed soon. The cast
        // rounds down, so with 0.4 ms left it gives 0; the added millisecond keeps the loop from
        // spinning through the last fraction.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(10),
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()) +
                std::chrono::milliseconds(1)));
    }
    return !m_stopping;
}

bool StreamWriter::clientGone() const
{
    return !m_sink.is_writable();
}

// ---- StoryHost ----------------------------------------------------------

StoryHost::StoryHost(Scheme scheme)
    : m_scheme(scheme), m_server(makeServer(scheme)), m_state(std::make_unique<HostState>())
{
    // A connection keeps its worker thread while it is open, held or paused, so with 32 of them
    // busy a further connection waits for a free one.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    m_server->set_keep_alive_max_count(100);
    // Without it a kept connection waits out Nagle's delay on every answer.
    m_server->set_tcp_nodelay(true);
    // A client under the sanitizers on a busy machine may take a while over
    // a burst of many thousand frames before it reads again; a host gives it
    // longer than httplib's five seconds before it counts it as gone.
    m_server->set_write_timeout(60, 0);
    // Likewise a client sending a large body: the app's uploads are driven by
    // its event loop, which such a machine may hold for several seconds (a
    // megabyte being laid out), and httplib's five seconds would cut the
    // request off halfway, never to arrive.
    m_server->set_read_timeout(60, 0);
    // Every method goes to one handler that routes on the raw target. (A
    // pre-routing handler would run before a request's body is read.)
    auto handle = [this](const httplib::Request& raw, httplib::Response& res) {
        Request request;
        request.method = raw.method;
        request.target = raw.target;
        const size_t q = raw.target.find('?');
        // Without a "?" q is npos, and substr then takes the whole target.
        request.path = raw.target.substr(0, q);
        request.query = q == std::string::npos ? std::string() : raw.target.substr(q + 1);
        // Copied before Accept-Encoding is erased from httplib's request below; acceptsGzip() and
        // the recorded requests depend on this copy.
        for (const auto& [name, value] : raw.headers)
            request.headers.emplace(name, value);
        request.body = raw.body;
        request.peerPort = raw.remote_port;
        // httplib compresses some answers by itself when the request accepts
        // it, and holds a streamed one back until its end while it does: the
        // stand-in compresses only what a test asks for. (The request object
        // is httplib's own, not a constant, so this is well defined.)
        const_cast<httplib::Request&>(raw).headers.erase("Accept-Encoding");

        Response answer;
        serve(request, answer);

        // The delay comes after serve(), so the request is already recorded and its handler has
        // run while the client still waits. Short naps let stop() cut it short.
        if (answer.delay.count() > 0) {
            const auto until = std::chrono::steady_clock::now() + answer.delay;
            while (!m_stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (answer.dropConnection) {
            closeConnection(raw);
            return;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            res.set_header(name, value);
        // Done before the body is handed over below, so that a closeAfterAnswer body is the
        // compressed one and its length agrees with the header.
        if (answer.gzip && acceptsGzip(request)) {
            answer.body = gzipped(answer.body);
            res.set_header("Content-Encoding", "gzip");
            res.set_header("Vary", "Accept-Encoding");
        }
        if (answer.closeAfterAnswer) {
            // The provider runs after this handler has returned and `answer` is gone, so it shares
            // ownership of the body.
            auto body = std::make_shared<std::string>(answer.body);
            res.set_content_provider(body->size(), answer.contentType,
                                     [body, &raw](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body->data() + offset, length);
                                         closeConnection(raw);
                                         return true;
                                     });
        } else if (answer.stream) {
            // Copied for the same reason: the provider outlives `answer`.
            auto stream = answer.stream;
            res.set_chunked_content_provider(answer.contentType, [this, stream](size_t, httplib::DataSink& sink) {
                StreamWriter writer(sink, m_stopping);
                const bool finished = stream(writer);
                if (writer.clientGone()) {
                    std::lock_guard guard(m_mutex);
                    ++m_disconnects;
                    m_changed.notify_all();
                }
                // Returning false without done() leaves out the final chunk, so the client sees a
                // broken stream and not a complete one.
                if (!finished)
                    return false;
                sink.done();
                return true;
            });
        } else {
            res.set_content(answer.body, answer.contentType.c_str());
        }
    };
    m_server->Get(".*", handle);
    m_server->Post(".*", handle);
    m_server->Put(".*", handle);
    m_server->Patch(".*", handle);
    m_server->Delete(".*", handle);
    m_server->Options(".*", handle);
    // Routes are installed before start() can be called, so the first request already finds them.
    installRoutes(*this);
}

StoryHost::~StoryHost()
{
    stop();
}

// When the host already runs, this returns true and keeps the present port, whatever `port` asks
// for. When binding fails, no thread is started and port() gives -1.
bool StoryHost::start(int port)
{
    if (m_thread.joinable())
        return true;
    m_stopping = false;
    // The library's own options add SO_REUSEPORT, with which a second host on
    // a taken port binds too and the kernel splits the connections between
    // the two: each client then meets two hosts that know different keys and
    // stories. A taken port must fail here instead.
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returns only once the server is running, so that a stop() straight afterwards has a running
    // server to end.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void StoryHost::stop()
{
    // Set first, so that held, delayed and paused answers give up and free their threads before
    // the join waits for them. A second call finds no joinable thread and does nothing more, which
    // lets the destructor follow an explicit stop().
    m_stopping = true;
    if (m_thread.joinable()) {
        m_server->stop();
        // Kept connections would hold their threads until the keep-alive wait runs out.
        for (int fd : connectionSockets(m_port))
            ::shutdown(fd, SHUT_RDWR);
        m_thread.join();
    }
}

// Made from the bound port, so ask for it after start() has succeeded.
std::string StoryHost::origin() const
{
    return std::string(m_scheme == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::string StoryHost::certificateAuthority()
{
    return kTlsCertificate;
}

std::string StoryHost::baseUrl() const
{
    return origin() + "/v1";
}

void StoryHost::route(const std::string& method, const std::string& pattern, Handler handler)
{
    std::lock_guard guard(m_mutex);
    // Patterns are compared as text, and a replaced handler keeps its place. "/x/:id" and
    // "/x/:name" are therefore two routes, and the one added first answers; likewise a literal
    // "/x/new" must be added before "/x/:id" to be reached.
    for (auto& r : m_routes) {
        if (r.method == method && r.pattern == pattern) {
            r.handler = std::move(handler);
            return;
        }
    }
    m_routes.push_back({method, pattern, std::move(handler)});
}

// Scripts of the same pattern queue up: with one for 2 requests and then another for 1, the first
// answers requests one and two and the second answers the third.
void StoryHost::script(const std::string& method, const std::string& pattern, Response answer, int times)
{
    std::lock_guard guard(m_mutex);
    m_scripts.push_back({method, pattern, std::move(answer), times});
}

void StoryHost::clearScripts()
{
    std::lock_guard guard(m_mutex);
    m_scripts.clear();
}

std::shared_ptr<HeldAnswer> StoryHost::hold(const std::string& method, const std::string& pattern, int times)
{
    auto held = std::make_shared<HeldAnswer>();
    std::lock_guard guard(m_mutex);
    m_holds.push_back({method, pattern, held, times});
    return held;
}

void StoryHost::onArrival(const std::string& method, const std::string& pattern,
                          std::function<void(const Request&)> check)
{
    std::lock_guard guard(m_mutex);
    m_arrivalChecks.push_back({method, pattern, std::move(check)});
}

void StoryHost::clearArrivalChecks()
{
    std::lock_guard guard(m_mutex);
    m_arrivalChecks.clear();
}

// Compares segment by segment, with literal ones undecoded. "/v1/stories/a%2Fb" splits into "",
// "v1", "stories" and "a%2Fb", so ":id" becomes "a/b". A trailing slash adds an empty segment,
// which makes the counts differ, and a parameter never takes an empty one. `params` is written
// only on a match.
bool StoryHost::matches(const std::string& pattern, const std::string& rawPath,
                        std::map<std::string, std::string>* params)
{
    auto split = [](const std::string& s) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            const size_t slash = s.find('/', start);
            parts.push_back(s.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return parts;
    };
    const auto want = split(pattern), have = split(rawPath);
    if (want.size() != have.size())
        return false;
    std::map<std::string, std::string> found;
    for (size_t i = 0; i < want.size(); ++i) {
        if (!want[i].empty() && want[i][0] == ':') {
            if (have[i].empty())
                return false;
            found[want[i].substr(1)] = percentDecode(have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    if (params)
        *params = std::move(found);
    return true;
}

void StoryHost::serve(const Request& incoming, Response& answer)
{
    // A copy, because the match below fills in its path parameters.
    Request request = incoming;
    Handler handler;
    std::optional<Response> scripted;
    std::shared_ptr<HeldAnswer> held;
    // The arrival checks run first, before the request is counted, held or
    // recorded: a test that waits for any of those then reads what its check
    // saw. They run unlocked, as they may read files or ask the host.
    std::vector<std::function<void(const Request&)>> checks;
    {
        std::lock_guard guard(m_mutex);
        for (const auto& arrival : m_arrivalChecks) {
            if (arrival.method == request.method && matches(arrival.pattern, request.path, nullptr))
                checks.push_back(arrival.check);
        }
    }
    for (const auto& check : checks)
        check(request);
    {
        std::lock_guard guard(m_mutex);
        for (const auto& r : m_routes) {
            if (r.method == request.method && matches(r.pattern, request.path, &request.params)) {
                handler = r.handler;
                break;
            }
        }
        for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
            if (it->method == request.method && matches(it->pattern, request.path, nullptr)) {
                // A script may match a path that has no route; its own pattern then supplies the
                // parameters. Otherwise the route's names stay.
                if (!handler)
                    matches(it->pattern, request.path, &request.params);
                // Copied before the erase, which destroys the entry. The script is chosen here, on
                // arrival, so one added while the request is held does not change its answer.
                scripted = it->answer;
                if (--it->remaining <= 0)
                    m_scripts.erase(it);
                break;
            }
        }
        // Holds are looked up apart from scripts, so one request can use up one of each: it waits
        // first and then gets the scripted answer.
        for (auto it = m_holds.begin(); it != m_holds.end(); ++it) {
            if (it->method == request.method && matches(it->pattern, request.path, nullptr)) {
                held = it->answer;
                held->arrive();
                if (--it->remaining <= 0)
                    m_holds.erase(it);
                break;
            }
        }
        // Recorded once the parameters are set and the hold has counted it, so a test woken by
        // waitForCount() finds both in place.
        m_requests.push_back(request);
        m_changed.notify_all();
    }
    // Waits without the mutex; under it, one held request would block every other request and the
    // test's own calls.
    if (held)
        held->wait(m_stopping);
    // A script wins over the route. The handler runs only after the release, so it sees the state
    // as it is then, and it runs unlocked because it may call log() or route(), which take the
    // same non-recursive mutex.
    if (scripted)
        answer = *scripted;
    else if (handler)
        answer = handler(request);
    else
        answer = Response::error(404, "not_found", "Nothing is here.");
}

std::vector<Request> StoryHost::requests() const
{
    std::lock_guard guard(m_mutex);
    return m_requests;
}

// Patterns are matched against the raw path, so the query plays no part. The result is a copy and
// stays valid after clearRequests().
std::vector<Request> StoryHost::requests(const std::string& method, const std::string& pattern) const
{
    std::lock_guard guard(m_mutex);
    std::vector<Request> found;
    for (const auto& r : m_requests) {
        if (r.method == method && matches(pattern, r.path, nullptr))
            found.push_back(r);
    }
    return found;
}

int StoryHost::count(const std::string& method, const std::string& pattern) const
{
    return int(requests(method, pattern).size());
}

// Leaves the disconnect count and the arrivals of held answers as they are.
void StoryHost::clearRequests()
{
    std::lock_guard guard(m_mutex);
    m_requests.clear();
}

bool StoryHost::waitForCount(const std::string& method, const std::string& pattern, int n,
                             std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_mutex);
    // Counts here instead of calling count(), which would lock the mutex already held. Requests
    // recorded before the call count too, so it returns at once when n is already reached; clear
    // the records first to wait for new ones.
    return m_changed.wait_for(guard, timeout, [&] {
        int found = 0;
        for (const auto& r : m_requests) {
            if (r.method == method && matches(pattern, r.path, nullptr))
                ++found;
        }
        return found >= n;
    });
}

int StoryHost::disconnects() const
{
    std::lock_guard guard(m_mutex);
    return m_disconnects;
}

// The count runs over the host's whole life. To wait for one more, read disconnects() beforehand
// and pass that number plus 1.
bool StoryHost::waitForDisconnects(int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_mutex);
    return m_changed.wait_for(guard, timeout, [&] { return m_disconnects >= n; });
}

// Takes m_mutex, not the state's mutex, so a route file may log while it holds lock().
void StoryHost::log(const std::string& line)
{
    std::lock_guard guard(m_mutex);
    m_log.push_back(line);
}

std::vector<std::string> StoryHost::logLines() const
{
    std::lock_guard guard(m_mutex);
    return m_log;
}

} // namespace storyhost
