/*
 * Runs a libcurl multi handle from the Qt event loop. libcurl's socket callback creates, toggles
 * or retires a read and a write notifier per socket, kept in m_sockets. Its timer callback arms
 * one single-shot QTimer. A notifier's signal or the timer's timeout calls Act, which passes the
 * event to curl_multi_socket_action and then drains finished transfers through ReadFinished.
 */
#include "web/CurlMultiDriver.h"

#include <QSocketNotifier>
#include <algorithm>

#include "web/CurlGlobal.h"

namespace {

// A notifier may be the one whose signal is being handled: it goes quiet now and is deleted
// once the event loop is back.
void Retire(QSocketNotifier*& notifier) {
    if (notifier == nullptr)
        return;
    // Disabling first stops further activated signals before the deferred deletion, and nulling
    // the caller's field means no entry keeps a pointer to a notifier already scheduled to go.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

}  // namespace

CurlMultiDriver::CurlMultiDriver(DoneCallback done, AfterCallback after)
    : m_done(std::move(done)), m_after(std::move(after)) {
    EnsureCurlGlobalInit();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::OnSocket);
    // The static callbacks get this as self, so the driver's address must stay fixed while the
    // multi handle lives.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::OnTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_curlTimer.setSingleShot(true);
    // A timeout is reported as CURL_SOCKET_TIMEOUT with no events, which makes libcurl handle its
    // own expired timers.
    QObject::connect(&m_curlTimer, &QTimer::timeout, &m_curlTimer, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMultiDriver::~CurlMultiDriver() {
    // The kept connections close now: their notifiers go below, not through the event loop.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, static_cast<curl_socket_callback>(nullptr));
    curl_multi_cleanup(m_multi);
    for (auto& [socket, watch] : m_sockets) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMultiDriver::Add(CURL* easy) {
    // Any code other than CURLM_OK gives false, for example a handle that is already in a multi
    // handle.
    return curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

void CurlMultiDriver::Remove(CURL* easy) {
    curl_multi_remove_handle(m_multi, easy);
}

void CurlMultiDriver::ReadFinished() {
    // This weak copy is taken before any callback runs. If m_done destroys the driver, m_alive
    // loses its only owner, living expires, and the loop returns without touching a member.
    const std::weak_ptr<int> living = m_alive;
    int left = 0;
    // Each call yields one queued message, or null when the queue is empty. left counts the
    // messages still queued and is not used.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        m_done(message->easy_handle, message->data.result);
        if (living.expired())
            return;
    }
    // m_after runs once per drain, even when no transfer finished, and nothing in this method
    // follows it.
    if (m_after)
        m_after();
}

void CurlMultiDriver::Act(curl_socket_t socket, int events) {
    int running = 0;
    // running is not used: finished transfers are found through ReadFinished, not through the
    // count.
    curl_multi_socket_action(m_multi, socket, events, &running);
    ReadFinished();
}

void CurlMultiDriver::Watch(curl_socket_t socket, int what) {
    // operator[] makes an empty entry on a socket's first call.
    SocketWatch& watch = m_sockets[socket];
    // CURL_POLL_IN wants only read and CURL_POLL_INOUT wants both. A socket that moves from INOUT
    // to IN keeps both notifiers but has its write notifier disabled below.
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && watch.read == nullptr) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read);
        // The notifier is the connection's context, so the connection ends with it. socket is
        // captured by value because the lambda outlives this call.
        QObject::connect(watch.read, &QSocketNotifier::activated, watch.read,
                         [this, socket] { Act(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && watch.write == nullptr) {
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write);
        QObject::connect(watch.write, &QSocketNotifier::activated, watch.write,
                         [this, socket] { Act(socket, CURL_CSELECT_OUT); });
    }
    // Existing notifiers are reused and only toggled on or off.
    if (watch.read != nullptr)
        watch.read->setEnabled(wantRead);
    if (watch.write != nullptr)
        watch.write->setEnabled(wantWrite);
}

void CurlMultiDriver::Unwatch(curl_socket_t socket) {
    const auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return;
    Retire(it->second.read);
    Retire(it->second.write);
    m_sockets.erase(it);
}

int CurlMultiDriver::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto* driver = static_cast<CurlMultiDriver*>(self);
    // CURL_POLL_REMOVE retires the socket's notifiers. Every other value goes to Watch, and
    // CURL_POLL_NONE there disables both notifiers.
    if (what == CURL_POLL_REMOVE)
        driver->Unwatch(socket);
    else
        driver->Watch(socket, what);
    return 0;
}

// libcurl must not be called back from here: the timer runs it from the event loop.
int CurlMultiDriver::OnTimer(CURLM*, long timeoutMs, void* self) {
    auto* driver = static_cast<CurlMultiDriver*>(self);
    // A value of -1 means libcurl wants no timeout. A value of 0 starts the timer at zero delay,
    // so Act runs on the next loop pass.
    if (timeoutMs < 0)
        driver->m_curlTimer.stop();
    else
        driver->m_curlTimer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMultiDriver::LimitConnectionsPerHost(long connections) {
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
}
