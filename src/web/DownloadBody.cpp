/*
 * Fetches a URL with GET on its own multi handle, blocking the calling thread, and returns the
 * body's byte count. It returns 0 when setup fails, when stop ends the wait, or when the transfer
 * does not succeed.
 */
#include <curl/curl.h>

#include "web/Type4Probe.h"
#include "web/Type4Transfer.h"

namespace {
constexpr int kWaitSliceMs = 50;
}

std::int64_t DownloadBody(const std::string& url, const Type4Options& options,
                          const std::function<bool()>& stop) {
    Type4Transfer transfer(Type4Transfer::Kind::Get, url, kDownloadUserAgent, options);
    CURLM* multi = curl_multi_init();
    if (transfer.Handle() == nullptr || multi == nullptr ||
        curl_multi_add_handle(multi, transfer.Handle()) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return 0;
    }
    bool ended = false;
    // stop is checked once per pass. Each wait's length comes from TransferWaitMs, given the 50 ms
    // slice and the transfer's stall deadline.
    while (!ended && !(stop && stop())) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                transfer.Finish(message->data.result);
                ended = true;
            }
        }
        if (!ended)
            curl_multi_poll(multi, nullptr, 0, TransferWaitMs(multi, kWaitSliceMs, transfer.StallDeadline()),
                            nullptr);
    }
    curl_multi_remove_handle(multi, transfer.Handle());
    curl_multi_cleanup(multi);
    // A stop before completion leaves ended false, so the result is 0 even when bytes had arrived.
    return ended && transfer.Succeeded() ? transfer.BodyBytes() : 0;
}
