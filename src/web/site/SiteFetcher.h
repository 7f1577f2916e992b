#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// What one GET of the crawl gave: the final status of the one request (redirects are not
// followed here: the crawl decides which to follow), the headers it needs, and the body when it
// was wanted.
struct SiteFetchResult {
    int id = -1;
    long status = 0;          // 0: no answer (with the cause in error)
    std::string error;        // libcurl's text when no answer came, or "certificate not trusted"
    std::string contentType;  // lower case, without parameters
    std::string location;     // of a redirect
    std::string retryAfter;   // of a 429 or 503
    std::string body;         // only for a wanted body, at most the limit
    bool tooLarge = false;    // the body was cut at the limit
};

// The GETs of the crawl on one libcurl multi handle, driven by the calling thread's event loop
// as the type 4 probe pool is: a socket notifier per connection and a timer for libcurl's
// time-outs, so nothing blocks. Each result reaches the callback from the event loop.
class SiteFetcher {
public:
    using FinishedCallback = std::function<void(SiteFetchResult)>;

    // acceptAnyCertificate: no check of the certificate or the host name (--insecure). share:
    // the connection cache to use (the measuring's), with at most maxPerHost connections to one
    // host; nullptr and 0 for a cache of its own without a bound.
    SiteFetcher(std::string userAgent, bool acceptAnyCertificate, FinishedCallback finished,
                void* share = nullptr, int maxPerHost = 0);
    ~SiteFetcher();
    SiteFetcher(const SiteFetcher&) = delete;
    SiteFetcher& operator=(const SiteFetcher&) = delete;

    // readableOnly: the body is kept only when the answer is an HTML page or a style sheet,
    // otherwise the transfer ends after the headers. limit: the most of the body kept; the
    // transfer ends there.
    void Submit(int id, const std::string& url, bool readableOnly, std::size_t limit);
    int InFlight() const;
    // Drops every transfer; none of them reaches the callback.
    void AbandonAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
