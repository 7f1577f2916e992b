#include <curl/curl.h>

#include <QTimer>
#include <algorithm>
#include <list>

#include "web/CurlMultiDriver.h"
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
    std::string body;  // of a page or sheet the crawl reads
    bool bodyCut = false;
    std::string finalUrl;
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

}  // namespace

struct Type4ProbePool::Impl {
    std::unique_ptr<CurlMultiDriver> driver;
    // TLS sessions (and host look-ups) kept for the next connection to the same server; the
    // connections themselves are kept by the multi handle.
    CURLSH* share = nullptr;
    int maxInFlight = 1;
    FinishedCallback onFinished;
    std::list<Probe> active;
    std::vector<Type4Outcome> finished;  // not yet handed to the callback
    QTimer stallTimer;                   // the earliest silence limit of the transfers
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
            !driver->Add(handle)) {
            probe.transfer.reset();
            probe.state.ProbeResult = kind == Type4Transfer::Kind::Get ? "0" : "ERROR";
        }
    }

    void Stop(Probe& probe) {
        if (probe.transfer)
            driver->Remove(probe.transfer->Handle());
        probe.transfer.reset();
    }

    // A transfer ended: decide the result, or go on with the next request.
    void Advance(Probe& probe) {
        Type4Transfer& transfer = *probe.transfer;
        const Type4Transfer::Kind kind = transfer.GetKind();
        if (transfer.OverTime()) {
            probe.state.OverTime = true;
            probe.state.ProbeResult = "ERROR";
            Stop(probe);
            return;
        }
        if (kind == Type4Transfer::Kind::Get) {
            // A body that did not come whole has no size: its bytes so far are no measurement.
            if (!transfer.Succeeded()) {
                probe.state.Fault = transfer.Failure();
                probe.state.FaultTarget = transfer.RedirectTarget();
                probe.state.ProbeResult = "ERROR";
            } else if (IsLinkError(transfer.Status())) {
                probe.state.Status = transfer.Status();
                probe.state.ProbeResult = "ERROR";
            } else {
                probe.state.ProbeResult = std::to_string(transfer.BodyBytes());
                probe.state.BodyMd5 = transfer.BodyMd5();
            }
            Stop(probe);
            return;
        }
        // No response at all is "ERROR"; else the final status decides, then the size table.
        const bool answered = transfer.Succeeded() && !transfer.Headers().empty();
        probe.state.Untrusted = !answered && transfer.Untrusted();
        probe.state.Fault = answered ? LinkFaultCode::None : transfer.Failure();
        probe.state.FaultTarget = answered ? std::string() : transfer.RedirectTarget();
        probe.state.RawHeaders = answered ? transfer.Headers() : std::string();
        probe.state.Status = answered ? transfer.Status() : 0;
        const bool bodyWhole = answered && transfer.BodyWhole();
        const std::int64_t bodyBytes = transfer.BodyBytes();
        if (answered && transfer.BodyKept()) {
            probe.body = transfer.TakeBody();
            probe.bodyCut = transfer.BodyCut();
            probe.finalUrl = transfer.FinalUrl();
        }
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
                probe.state.Fault = step.fault;
                probe.state.ProbeResult = "ERROR";
                break;
            case Type4SizeStep::Kind::Size:
                probe.state.ProbeResult = std::to_string(step.size);
                break;
            case Type4SizeStep::Kind::Download:
                // A page read whole has had its bytes counted already.
                if (bodyWhole)
                    probe.state.ProbeResult = std::to_string(bodyBytes);
                else
                    Start(probe, Type4Transfer::Kind::Get,
                          probe.options.userAgent.empty() ? kDownloadUserAgent
                                                          : probe.options.userAgent.c_str());
                break;
        }
    }

    void MoveFinished() {
        for (auto it = active.begin(); it != active.end();) {
            if (it->transfer) {
                ++it;
                continue;
            }
            finished.push_back(
                {it->row, std::move(it->state), std::move(it->body), it->bodyCut, std::move(it->finalUrl)});
            it = active.erase(it);
        }
    }

    void Done(CURL* easy, CURLcode code) {
        Probe* probe = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &probe);
        probe->transfer->Finish(code);
        Advance(*probe);
    }

    // Transfers silent past their limit end as libcurl ends them when its progress call says so;
    // libcurl looks only at the transfers whose sockets or timers woke it.
    void EndStalled() {
        const auto now = Clock::now();
        for (Probe& probe : active) {
            if (!probe.transfer || !probe.transfer->Stalled(now))
                continue;
            driver->Remove(probe.transfer->Handle());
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
        MoveFinished();
        EndStalled();
        ArmStallTimer();
        Deliver();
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
};

Type4ProbePool::Type4ProbePool(int maxInFlight, FinishedCallback finished)
    : m_impl(std::make_unique<Impl>()) {
    Impl& impl = *m_impl;
    impl.driver = std::make_unique<CurlMultiDriver>(
        [&impl](CURL* easy, CURLcode code) { impl.Done(easy, code); }, [&impl] { impl.AfterAction(); });
    impl.share = curl_share_init();
    if (impl.share != nullptr) {
        curl_share_setopt(impl.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(impl.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    impl.maxInFlight = std::max(1, maxInFlight);
    impl.onFinished = std::move(finished);
    for (QTimer* timer : {&impl.stallTimer, &impl.deliverTimer})
        timer->setSingleShot(true);
    // A stall first takes what libcurl has finished, as after any of its work.
    QObject::connect(&impl.stallTimer, &QTimer::timeout, &impl.stallTimer,
                     [&impl] { impl.driver->ReadFinished(); });
    QObject::connect(&impl.deliverTimer, &QTimer::timeout, &impl.deliverTimer, [&impl] { impl.Deliver(); });
}

Type4ProbePool::~Type4ProbePool() {
    AbandonAll();
    // The multi handle with its kept connections goes before the share they used.
    m_impl->driver.reset();
    if (m_impl->share != nullptr)
        curl_share_cleanup(m_impl->share);
}

CURLSH* Type4ProbePool::ShareConnections(int maxPerHost) {
    if (m_impl->share == nullptr)
        return nullptr;
    curl_share_setopt(m_impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    m_impl->driver->LimitConnectionsPerHost(maxPerHost);
    return m_impl->share;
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
    if (!options.userAgent.empty())
        probe.state.UserAgent = options.userAgent;
    probe.state.ConnectTimeout = options.connectTimeout;
    probe.state.SendTimeout = options.sendTimeout;
    probe.state.ReceiveTimeout = options.receiveTimeout;
    if (options.maxTime.count() > 0)
        probe.deadline = Clock::now() + options.maxTime;
    if (!PrepareType4Probe(probe.state, item))
        probe.state.ProbeResult = "ERROR";
    else
        m_impl->Start(probe,
                      options.keepReadableBody > 0 ? Type4Transfer::Kind::GetPage : Type4Transfer::Kind::Head,
                      probe.state.UserAgent.c_str());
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
