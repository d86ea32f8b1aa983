#pragma once

// This thread's libcurl multi handle, driven by its Qt event loop. Internal to
// the host client (HttpExchange).
//
// libcurl tells which sockets to watch and when to wake (the multi-socket
// interface); a QSocketNotifier per socket and direction and one single-shot
// QTimer hand those events back. libcurl's callbacks only buffer bytes and
// record what happened; the exchanges hear of it after
// curl_multi_socket_action has returned, so their slots may abort or delete
// an exchange, or start another, safely.
//
// Every exchange of a thread shares its multi handle, and so its kept
// connections; a share handle adds the DNS cache and the TLS sessions (a new
// connection to a known host resumes its session). The loop of the main
// thread lives as long as the process; that of another QThread ends with it.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <curl/curl.h>

class HttpExchange;
class QSocketNotifier;

class CurlLoop : public QObject {
public:
    // The loop of the calling thread, made on first use.
    static CurlLoop& current();

    CURLSH* share() const { return m_share; }
    // Hands `easy` to libcurl; it starts on the next turn of the event loop.
    bool add(CURL* easy);
    // Takes `easy` back (an unfinished transfer is abandoned; its connection
    // closes). Never call from inside a libcurl callback.
    void remove(CURL* easy);
    // Called from an exchange's libcurl callbacks: tell it once libcurl returns.
    void noteNews(HttpExchange* exchange);

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CurlLoop();
    ~CurlLoop() override;

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* loop, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* loop);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void deliver();

    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    QTimer m_timer;
    QHash<qintptr, Watch> m_watches;
    QList<QPointer<HttpExchange>> m_news;
};
