/*
 * Runs the crawl's GET requests as libcurl easy handles on a CurlMultiDriver, each paired with a
 * Transfer in Impl::active that holds its options and the result its header and body callbacks
 * fill. Submit configures a handle with no redirect following, time-outs and callbacks pointing at
 * its Transfer. The driver calls Impl::Done when a handle ends; Done turns a libcurl error into
 * SiteFetchResult::error, frees the handle, drops the Transfer and hands the result to the
 * callback. A handle the driver refuses is reported through a zero-delay timer, so that case also
 * arrives from the event loop rather than from inside Submit.
 */
#include "web/site/SiteFetcher.h"

#include <curl/curl.h>

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <list>

#include "web/CurlCertificateFailure.h"
#include "web/CurlMultiDriver.h"
#include "web/MediaType.h"

namespace {

// 30 s to connect; with kLowSpeedSeconds and kTotalTimeoutMs these are set on every handle in
// Submit.
constexpr long kConnectTimeoutMs = 30000;
// A server that stops sending for this long, or a page that takes this long, is given up.
constexpr long kLowSpeedSeconds = 30;
constexpr long kTotalTimeoutMs = 120000;

std::string Lower(std::string text) {
    // Goes through unsigned char because std::tolower on a negative char value is undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Example: "  text/html \r\n" has first 2 and last 10, so substr(2, 9) gives "text/html".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Per-request state that libcurl passes back to the static callbacks through HEADERDATA, WRITEDATA
// and PRIVATE.
struct Transfer {
    CURL* curl = nullptr;
    SiteFetchResult result;
    bool readableOnly = false;
    std::size_t limit = 0;
    bool endedOnPurpose = false;  // after the headers of a body not wanted, or at the limit

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::string line(data, size * count);
        // A status line opens each response's headers; clearing the three fields means that, when
        // more than one status line arrives, the fields belong to the last one. Example: "HTTP/1.1
        // 301 Moved" is parsed from just after the first space, giving 301.
        if (line.rfind("HTTP/", 0) == 0) {
            const auto blank = line.find(' ');
            t->result.status =
                blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank + 1, nullptr, 10);
            t->result.contentType.clear();
            t->result.location.clear();
            t->result.retryAfter.clear();
            // Every path returns the full size; returning less would make libcurl abort the
            // transfer.
            return size * count;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return size * count;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "content-type")
            t->result.contentType = Lower(Trim(value.substr(0, value.find(';'))));
        else if (name == "location")
            t->result.location = value;
        else if (name == "retry-after")
            t->result.retryAfter = value;
        return size * count;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        // Non-2xx bodies, and unreadable types when readableOnly is set, are refused; returning 0
        // makes libcurl stop with a write error, which Done accepts because endedOnPurpose is set.
        const bool wanted = t->result.status >= 200 && t->result.status < 300 &&
                            (!t->readableOnly || IsReadableType(t->result.contentType));
        if (!wanted) {
            t->endedOnPurpose = true;
            return 0;
        }
        // body never exceeds limit, so room cannot underflow. Example: limit 10, body 8, chunk of
        // 5 gives room 2; two bytes are kept, tooLarge is set and the transfer stops.
        const std::size_t room = t->limit - t->result.body.size();
        t->result.body.append(data, std::min(n, room));
        if (n > room) {
            t->result.tooLarge = true;
            t->endedOnPurpose = true;
            return 0;
        }
        return n;
    }
};

}  // namespace

struct SiteFetcher::Impl {
    std::unique_ptr<CurlMultiDriver> driver;
    std::string userAgent;
    bool acceptAnyCertificate = false;
    CURLSH* share = nullptr;
    FinishedCallback onFinished;
    std::list<Transfer> active;
    // The QObject serves as the timer's context, so a pending singleShot is dropped when the
    // fetcher, and with it Impl, is destroyed.
    QObject context;  // of the results reported from the event loop

    void Remove(Transfer& t) {
        // Detached from the driver before cleanup; the null curl marks the Transfer for removal
        // from active.
        driver->Remove(t.curl);
        curl_easy_cleanup(t.curl);
        t.curl = nullptr;
    }

    void Done(CURL* easy, CURLcode code) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        // A write error after endedOnPurpose was the callbacks' own stop and counts as a normal
        // end; any other failure gives an error text and status 0.
        if (code != CURLE_OK && !(t->endedOnPurpose && code == CURLE_WRITE_ERROR)) {
            t->result.error =
                IsCertificateFailure(code) ? "certificate not trusted" : curl_easy_strerror(code);
            // An answer that broke off in the body is no answer.
            t->result.status = 0;
        }
        // Moved out before Remove and remove_if destroy the Transfer; by the time the callback
        // runs, InFlight no longer counts this request.
        SiteFetchResult result = std::move(t->result);
        Remove(*t);
        active.remove_if([](const Transfer& each) { return each.curl == nullptr; });
        if (onFinished)
            onFinished(std::move(result));
    }
};

SiteFetcher::SiteFetcher(std::string userAgent, bool acceptAnyCertificate, FinishedCallback finished,
                         void* share, int maxPerHost)
    : m_impl(std::make_unique<Impl>()) {
    Impl& impl = *m_impl;
    // The lambda keeps a reference to impl, which sits behind m_impl, so its address stays fixed
    // for the driver's lifetime.
    impl.driver =
        std::make_unique<CurlMultiDriver>([&impl](CURL* easy, CURLcode code) { impl.Done(easy, code); });
    impl.userAgent = std::move(userAgent);
    impl.acceptAnyCertificate = acceptAnyCertificate;
    impl.onFinished = std::move(finished);
    impl.share = share;
    // Zero or a negative value sets no per-host bound.
    if (maxPerHost > 0)
        impl.driver->LimitConnectionsPerHost(maxPerHost);
}

SiteFetcher::~SiteFetcher() {
    AbandonAll();
}

void SiteFetcher::Submit(int id, const std::string& url, bool readableOnly, std::size_t limit) {
    // std::list keeps this Transfer's address, handed to libcurl below, valid while other
    // Transfers are added or removed.
    Transfer& t = m_impl->active.emplace_back();
    t.result.id = id;
    t.readableOnly = readableOnly;
    t.limit = limit;
    t.curl = curl_easy_init();
    CURL* curl = t.curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_impl->userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are the crawl's to judge: one within the site is followed, one away is not.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // A compressed page is unpacked by libcurl; a .gz file stays as it is.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Checked against the system's trust store as the measuring checks them, unless told not to.
    if (m_impl->acceptAnyCertificate) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    // Together with LOW_SPEED_TIME: less than one byte per second for kLowSpeedSeconds ends the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, &t);
    if (m_impl->share != nullptr)
        curl_easy_setopt(curl, CURLOPT_SHARE, m_impl->share);
    if (!m_impl->driver->Add(curl)) {
        // Reported from the event loop as any other end.
        t.result.error = "cannot start the request";
        // The Transfer is popped so InFlight does not count a request that never started; the
        // lambda keeps its own copy of the result and, being mutable, moves it on.
        SiteFetchResult result = std::move(t.result);
        curl_easy_cleanup(curl);
        m_impl->active.pop_back();
        QTimer::singleShot(0, &m_impl->context, [this, result]() mutable {
            if (m_impl->onFinished)
                m_impl->onFinished(std::move(result));
        });
    }
}

int SiteFetcher::InFlight() const {
    return static_cast<int>(m_impl->active.size());
}

void SiteFetcher::AbandonAll() {
    // Each still-attached handle is detached and freed before clearing, so libcurl keeps no
    // pointer into a destroyed Transfer.
    for (Transfer& t : m_impl->active) {
        if (t.curl != nullptr)
            m_impl->Remove(t);
    }
    m_impl->active.clear();
}
