#include <curl/curl.h>

#include <algorithm>
#include <list>

#include "web/CurlGlobal.h"
#include "web/Type4Probe.h"
#include "web/Type4Transfer.h"

namespace {

// One probe on its way: the HEAD request, then, when the size table asks for it, the GET that
// counts the body.
struct Probe {
    int row = -1;
    ProbeState state;
    Type4Options options;
    std::unique_ptr<Type4Transfer> transfer;
};

}  // namespace

struct Type4ProbePool::Impl {
    CURLM* multi = nullptr;
    int maxInFlight = 1;
    std::list<Probe> active;
    std::vector<Type4Outcome> finished;

    void Start(Probe& probe, Type4Transfer::Kind kind, const char* userAgent) {
        probe.transfer =
            std::make_unique<Type4Transfer>(kind, Type4RequestUrl(probe.state), userAgent, probe.options);
        CURL* handle = probe.transfer->Handle();
        if (handle == nullptr || curl_easy_setopt(handle, CURLOPT_PRIVATE, &probe) != CURLE_OK ||
            curl_multi_add_handle(multi, handle) != CURLM_OK) {
            probe.transfer.reset();
            probe.state.ProbeResult = kind == Type4Transfer::Kind::Head ? "ERROR" : "0";
        }
    }

    void Stop(Probe& probe) {
        if (probe.transfer)
            curl_multi_remove_handle(multi, probe.transfer->Handle());
        probe.transfer.reset();
    }

    // A transfer ended: decide the result, or go on with the body download.
    void Advance(Probe& probe) {
        const Type4Transfer& transfer = *probe.transfer;
        if (transfer.GetKind() == Type4Transfer::Kind::Get) {
            probe.state.ProbeResult = std::to_string(transfer.Succeeded() ? transfer.BodyBytes() : 0);
            Stop(probe);
            return;
        }
        // Any HTTP status with its headers is a response; no response at all is "ERROR".
        probe.state.RawHeaders = transfer.Succeeded() ? transfer.Headers() : std::string();
        Stop(probe);
        if (probe.state.RawHeaders.empty()) {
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

    std::chrono::steady_clock::time_point EarliestDeadline() const {
        auto earliest = std::chrono::steady_clock::time_point::max();
        for (const auto& probe : active) {
            if (probe.transfer)
                earliest = std::min(earliest, probe.transfer->StallDeadline());
        }
        return earliest;
    }
};

Type4ProbePool::Type4ProbePool(int maxInFlight) : m_impl(std::make_unique<Impl>()) {
    EnsureCurlGlobalInit();
    m_impl->multi = curl_multi_init();
    m_impl->maxInFlight = std::max(1, maxInFlight);
}

Type4ProbePool::~Type4ProbePool() {
    AbandonAll();
    curl_multi_cleanup(m_impl->multi);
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
    if (!PrepareType4Probe(probe.state, item)) {
        probe.state.ProbeResult = "ERROR";
        m_impl->MoveFinished();
        return;
    }
    m_impl->Start(probe, Type4Transfer::Kind::Head, probe.state.UserAgent.c_str());
    m_impl->MoveFinished();
}

std::vector<Type4Outcome> Type4ProbePool::Poll(int waitMs) {
    int running = 0;
    curl_multi_perform(m_impl->multi, &running);
    m_impl->Collect();
    if (m_impl->finished.empty() && !m_impl->active.empty()) {
        const int wait = TransferWaitMs(m_impl->multi, waitMs, m_impl->EarliestDeadline());
        curl_multi_poll(m_impl->multi, nullptr, 0, wait, nullptr);
        curl_multi_perform(m_impl->multi, &running);
        m_impl->Collect();
    }
    std::vector<Type4Outcome> done;
    done.swap(m_impl->finished);
    return done;
}

void Type4ProbePool::AbandonAll() {
    for (auto& probe : m_impl->active)
        m_impl->Stop(probe);
    m_impl->active.clear();
    m_impl->finished.clear();
}
