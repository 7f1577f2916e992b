#pragma once

#include <curl/curl.h>

#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

// One libcurl multi handle driven by the calling thread's event loop: a socket notifier per
// connection libcurl asks to watch and a timer for its time-outs, so nothing blocks. After libcurl
// has worked, each finished transfer goes to the done callback, then the after-action callback
// runs once. Either callback may destroy the driver's owner; the driver then stops at once.
class CurlMultiDriver {
public:
    using DoneCallback = std::function<void(CURL* easy, CURLcode result)>;
    using AfterCallback = std::function<void()>;

    CurlMultiDriver(DoneCallback done, AfterCallback after = {});
    ~CurlMultiDriver();
    CurlMultiDriver(const CurlMultiDriver&) = delete;
    CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;

    // False when libcurl does not take the handle.
    bool Add(CURL* easy);
    void Remove(CURL* easy);
    // At most this many connections to one host, open or kept (0: no limit). With a shared
    // connection cache, the bound holds across every multi handle sharing it.
    void LimitConnectionsPerHost(long connections);
    // Hands out the transfers that finished without new work of libcurl's (after a transfer was
    // ended from outside), then the after-action.
    void ReadFinished();

private:
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void Act(curl_socket_t socket, int events);
    void Watch(curl_socket_t socket, int what);
    void Unwatch(curl_socket_t socket);
    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int OnTimer(CURLM*, long timeoutMs, void* self);

    CURLM* m_multi = nullptr;
    DoneCallback m_done;
    AfterCallback m_after;
    std::map<curl_socket_t, SocketWatch> m_sockets;
    QTimer m_curlTimer;  // libcurl's own time-outs
    // Gone when the driver is: a callback that destroys it ends the loop that called it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
