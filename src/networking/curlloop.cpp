#include "curlloop.h"

#include "httpexchange.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <mutex>

namespace {

// At most this many connections to one host at a time (HTTP/1.1); further
// transfers wait in libcurl's queue, and their idle wait only starts once
// they are sent. Over HTTP/2 they share one connection instead.
constexpr long kConnectionsPerHost = 6;

thread_local CurlLoop* t_loop = nullptr;

} // namespace

CurlLoop& CurlLoop::current()
{
    if (!t_loop) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        t_loop = new CurlLoop;
        QThread* thread = QThread::currentThread();
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && thread != app->thread()) {
            QObject::connect(thread, &QThread::finished, thread, [loop = t_loop] {
                if (t_loop == loop)
                    t_loop = nullptr;
                delete loop;
            }, Qt::DirectConnection);
        }
    }
    return *t_loop;
}

CurlLoop::CurlLoop()
{
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);

    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlLoop::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlLoop::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
    curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlLoop::~CurlLoop()
{
    // Exchanges still running hold easy handles of this multi handle; they
    // are abandoned with it.
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_share);
    for (const Watch& w : std::as_const(m_watches)) {
        delete w.read;
        delete w.write;
    }
}

bool CurlLoop::add(CURL* easy)
{
    return curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

void CurlLoop::remove(CURL* easy)
{
    curl_multi_remove_handle(m_multi, easy);
}

void CurlLoop::noteNews(HttpExchange* exchange)
{
    for (const auto& pending : std::as_const(m_news)) {
        if (pending == exchange)
            return;
    }
    m_news.append(exchange);
}

int CurlLoop::onSocket(CURL*, curl_socket_t socket, int what, void* loop, void*)
{
    static_cast<CurlLoop*>(loop)->watch(socket, what);
    return 0;
}

int CurlLoop::onTimer(CURLM*, long timeoutMs, void* loop)
{
    auto* self = static_cast<CurlLoop*>(loop);
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlLoop::watch(curl_socket_t socket, int what)
{
    // A notifier that stops is disabled at once and deleted later: libcurl
    // may close the socket, and a new one may take its number, before the
    // event loop comes round again, and the old notifier may be the one
    // whose signal is running now.
    auto retire = [](QSocketNotifier*& notifier) {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    };
    const qintptr key = qintptr(socket);
    if (what == CURL_POLL_REMOVE) {
        auto it = m_watches.find(key);
        if (it != m_watches.end()) {
            retire(it->read);
            retire(it->write);
            m_watches.erase(it);
        }
        return;
    }
    Watch& w = m_watches[key];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(key, QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
    } else if (!wantRead) {
        retire(w.read);
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(key, QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
    } else if (!wantWrite) {
        retire(w.write);
    }
}

void CurlLoop::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (auto* exchange = reinterpret_cast<HttpExchange*>(owner)) {
            exchange->noteDone(message->data.result);
            noteNews(exchange);
        }
    }
    deliver();
}

void CurlLoop::deliver()
{
    // Slots may abort or delete exchanges, start new ones, or run a nested
    // event loop that delivers news of its own: work on a taken copy.
    const QList<QPointer<HttpExchange>> news = std::exchange(m_news, {});
    for (const QPointer<HttpExchange>& exchange : news) {
        if (exchange)
            exchange->deliverNews();
    }
}
