#include <curl/curl.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <list>
#include <map>

#include "web/CurlGlobal.h"
#include "web/Type4Probe.h"
#include "web/Type4Transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

// One probe on its way: the HEAD request, a GET for the headers when the server refuses HEAD,
// then, when the size table asks for it, the GET that counts the body; all of them before the
// row's time cap.
struct Probe {
    int row = -1;
    ProbeState state;
    Type4Options options;
    Clock::time_point deadline = Clock::time_point::max();
    std::unique_ptr<Type4Transfer> transfer;
};

// Statuses with which servers, CDNs and signed object-store URLs refuse a HEAD they would
// answer as a GET.
bool RefusesHead(long status) {
    return status == 403 || status == 405 || status == 501;
}

// A final status of 400 or above: the link is broken, whatever the error page's size.
bool IsLinkError(long status) {
    return status >= 400;
}

// The notifiers of one connection libcurl asked us to watch.
struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// A notifier may be the one whose signal is being handled: it goes quiet now and is deleted
// once the event loop is back.
void Retire(QSocketNotifier*& notifier) {
    if (notifier == nullptr)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

}  // namespace

struct Type4ProbePool::Impl {
    CURLM* multi = nullptr;
    // TLS sessions (and host look-ups) kept for the next connection to the same server; the
    // connections themselves are kept by the multi handle.
    CURLSH* share = nullptr;
    int maxInFlight = 1;
    FinishedCallback onFinished;
    std::list<Probe> active;
    std::vector<Type4Outcome> finished;  // not yet handed to the callback
    std::map<curl_socket_t, SocketWatch> sockets;
    QTimer curlTimer;     // libcurl's own time-outs
    QTimer stallTimer;    // the earliest silence limit of the transfers
    QTimer deliverTimer;  // probes that finished without a transfer, reported from the event loop
    bool delivering = false;
    // Gone when the pool is: a callback that destroys the pool ends the delivery loop.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    void Start(Probe& probe, Type4Transfer::Kind kind, const char* userAgent) {
        probe.transfer = std::make_unique<Type4Transfer>(kind, Type4RequestUrl(probe.state), userAgent,
                                                         probe.options, probe.deadline);
        CURL* handle = probe.transfer->Handle();
        if (handle != nullptr && share != nullptr && !probe.options.freshConnections)
            curl_easy_setopt(handle, CURLOPT_SHARE, share);
        if (handle == nullptr || curl_easy_setopt(handle, CURLOPT_PRIVATE, &probe) != CURLE_OK ||
            curl_multi_add_handle(multi, handle) != CURLM_OK) {
            probe.transfer.reset();
            probe.state.ProbeResult = kind == Type4Transfer::Kind::Get ? "0" : "ERROR";
        }
    }

    void Stop(Probe& probe) {
        if (probe.transfer)
            curl_multi_remove_handle(multi, probe.transfer->Handle());
        probe.transfer.reset();
    }

    // A transfer ended: decide the result, or go on with the next request.
    void Advance(Probe& probe) {
        const Type4Transfer& transfer = *probe.transfer;
        const Type4Transfer::Kind kind = transfer.GetKind();
        if (transfer.OverTime()) {
            probe.state.OverTime = true;
            probe.state.ProbeResult = "ERROR";
            Stop(probe);
            return;
        }
        if (kind == Type4Transfer::Kind::Get) {
            const bool broken = transfer.Succeeded() && IsLinkError(transfer.Status());
            if (broken)
                probe.state.Status = transfer.Status();
            probe.state.ProbeResult =
                broken ? "ERROR" : std::to_string(transfer.Succeeded() ? transfer.BodyBytes() : 0);
            Stop(probe);
            return;
        }
        // No response at all is "ERROR"; else the final status decides, then the size table.
        const bool answered = transfer.Succeeded() && !transfer.Headers().empty();
        probe.state.Untrusted = !answered && transfer.Untrusted();
        probe.state.RawHeaders = answered ? transfer.Headers() : std::string();
        probe.state.Status = answered ? transfer.Status() : 0;
        Stop(probe);
        if (!answered || IsLinkError(probe.state.Status)) {
            if (answered && kind == Type4Transfer::Kind::Head && RefusesHead(probe.state.Status))
                return Start(probe, Type4Transfer::Kind::GetHeaders, probe.state.UserAgent.c_str());
            probe.state.ProbeResult = "ERROR";
            return;
        }
        const Type4SizeStep step = DecideType4Size(probe.state.RawHeaders, probe.options);
        switch (step.kind) {
            case Type4SizeStep::Kind::Error:
                probe.state.ProbeResult = "ERROR";
                break;
            case Type4SizeStep::Kind::Size:
                probe.state.ProbeResult = std::to_string(step.size);
                break;
            case Type4SizeStep::Kind::Download:
                Start(probe, Type4Transfer::Kind::Get, kDownloadUserAgent);
                break;
        }
    }

    void MoveFinished() {
        for (auto it = active.begin(); it != active.end();) {
            if (it->transfer) {
                ++it;
                continue;
            }
            finished.push_back({it->row, std::move(it->state)});
            it = active.erase(it);
        }
    }

    void Collect() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Probe* probe = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &probe);
            const CURLcode code = message->data.result;
            probe->transfer->Finish(code);
            Advance(*probe);
        }
        MoveFinished();
    }

    // Transfers silent past their limit end as libcurl ends them when its progress call says so;
    // libcurl looks only at the transfers whose sockets or timers woke it.
    void EndStalled() {
        const auto now = Clock::now();
        for (Probe& probe : active) {
            if (!probe.transfer || !probe.transfer->Stalled(now))
                continue;
            curl_multi_remove_handle(multi, probe.transfer->Handle());
            probe.transfer->Finish(CURLE_ABORTED_BY_CALLBACK);
            Advance(probe);
        }
        MoveFinished();
    }

    void ArmStallTimer() {
        auto earliest = Clock::time_point::max();
        for (const Probe& probe : active)
            if (probe.transfer)
                earliest = std::min(earliest, probe.transfer->Deadline());
        if (earliest == Clock::time_point::max()) {
            stallTimer.stop();
            return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
        stallTimer.start(static_cast<int>(std::clamp<long long>(left + 1, 0, 24LL * 3600 * 1000)));
    }

    // Everything that follows libcurl's work or a stall: results out, the silence timer anew.
    void AfterAction() {
        Collect();
        EndStalled();
        ArmStallTimer();
        Deliver();
    }

    void Act(curl_socket_t socket, int events) {
        int running = 0;
        curl_multi_socket_action(multi, socket, events, &running);
        AfterAction();
    }

    void Deliver() {
        if (delivering)
            return;  // the loop below picks up what finished meanwhile
        delivering = true;
        const std::weak_ptr<int> living = alive;
        while (!finished.empty()) {
            Type4Outcome outcome = std::move(finished.front());
            finished.erase(finished.begin());
            if (onFinished)
                onFinished(std::move(outcome));
            if (living.expired())
                return;
        }
        delivering = false;
    }

    void Watch(curl_socket_t socket, int what) {
        SocketWatch& watch = sockets[socket];
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && watch.read == nullptr) {
            watch.read = new QSocketNotifier(socket, QSocketNotifier::Read);
            QObject::connect(watch.read, &QSocketNotifier::activated, watch.read,
                             [this, socket] { Act(socket, CURL_CSELECT_IN); });
        }
        if (wantWrite && watch.write == nullptr) {
            watch.write = new QSocketNotifier(socket, QSocketNotifier::Write);
            QObject::connect(watch.write, &QSocketNotifier::activated, watch.write,
                             [this, socket] { Act(socket, CURL_CSELECT_OUT); });
        }
        if (watch.read != nullptr)
            watch.read->setEnabled(wantRead);
        if (watch.write != nullptr)
            watch.write->setEnabled(wantWrite);
    }

    void Unwatch(curl_socket_t socket) {
        const auto it = sockets.find(socket);
        if (it == sockets.end())
            return;
        Retire(it->second.read);
        Retire(it->second.write);
        sockets.erase(it);
    }

    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        auto* impl = static_cast<Impl*>(self);
        if (what == CURL_POLL_REMOVE)
            impl->Unwatch(socket);
        else
            impl->Watch(socket, what);
        return 0;
    }

    // libcurl must not be called back from here: the timer runs it from the event loop.
    static int OnTimer(CURLM*, long timeoutMs, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (timeoutMs < 0)
            impl->curlTimer.stop();
        else
            impl->curlTimer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }
};

Type4ProbePool::Type4ProbePool(int maxInFlight, FinishedCallback finished)
    : m_impl(std::make_unique<Impl>()) {
    EnsureCurlGlobalInit();
    Impl& impl = *m_impl;
    impl.multi = curl_multi_init();
    impl.share = curl_share_init();
    if (impl.share != nullptr) {
        curl_share_setopt(impl.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(impl.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    impl.maxInFlight = std::max(1, maxInFlight);
    impl.onFinished = std::move(finished);
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETFUNCTION, &Impl::OnSocket);
    curl_multi_setopt(impl.multi, CURLMOPT_SOCKETDATA, &impl);
    curl_multi_setopt(impl.multi, CURLMOPT_TIMERFUNCTION, &Impl::OnTimer);
    curl_multi_setopt(impl.multi, CURLMOPT_TIMERDATA, &impl);
    for (QTimer* timer : {&impl.curlTimer, &impl.stallTimer, &impl.deliverTimer})
        timer->setSingleShot(true);
    QObject::connect(&impl.curlTimer, &QTimer::timeout, &impl.curlTimer,
                     [&impl] { impl.Act(CURL_SOCKET_TIMEOUT, 0); });
    QObject::connect(&impl.stallTimer, &QTimer::timeout, &impl.stallTimer, [&impl] { impl.AfterAction(); });
    QObject::connect(&impl.deliverTimer, &QTimer::timeout, &impl.deliverTimer, [&impl] { impl.Deliver(); });
}

Type4ProbePool::~Type4ProbePool() {
    AbandonAll();
    // The kept connections close now: their notifiers go below, not through the event loop.
    curl_multi_setopt(m_impl->multi, CURLMOPT_SOCKETFUNCTION, static_cast<curl_socket_callback>(nullptr));
    curl_multi_cleanup(m_impl->multi);
    if (m_impl->share != nullptr)
        curl_share_cleanup(m_impl->share);
    for (auto& [socket, watch] : m_impl->sockets) {
        delete watch.read;
        delete watch.write;
    }
}

bool Type4ProbePool::CanSubmit() const {
    return InFlight() < m_impl->maxInFlight;
}

int Type4ProbePool::InFlight() const {
    return static_cast<int>(m_impl->active.size() + m_impl->finished.size());
}

void Type4ProbePool::Submit(int row, const std::string& item, const Type4Options& options) {
    Probe& probe = m_impl->active.emplace_back();
    probe.row = row;
    probe.options = options;
    ResetProbe(probe.state);
    probe.state.ConnectTimeout = options.connectTimeout;
    probe.state.SendTimeout = options.sendTimeout;
    probe.state.ReceiveTimeout = options.receiveTimeout;
    if (options.maxTime.count() > 0)
        probe.deadline = Clock::now() + options.maxTime;
    if (!PrepareType4Probe(probe.state, item))
        probe.state.ProbeResult = "ERROR";
    else
        m_impl->Start(probe, Type4Transfer::Kind::Head, probe.state.UserAgent.c_str());
    m_impl->MoveFinished();
    // Reported from the event loop: the caller may be handing out rows in a loop right now.
    if (!m_impl->finished.empty() && !m_impl->delivering)
        m_impl->deliverTimer.start(0);
}

void Type4ProbePool::AbandonAll() {
    for (auto& probe : m_impl->active)
        m_impl->Stop(probe);
    m_impl->active.clear();
    m_impl->finished.clear();
    m_impl->stallTimer.stop();
    m_impl->deliverTimer.stop();
}
