#pragma once

#include <curl/curl.h>

#include <QCryptographicHash>
#include <memory>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "web/Type4Probe.h"

// One libcurl transfer of the type 4 probe: the HEAD request, the GET that asks once more when a
// server refuses HEAD (it ends after the headers), the GET that counts a body, or the GET of a
// page the site crawl reads (GetPage: it keeps the body of a page or style sheet up to the bound
// of keepReadableBody, and ends after the headers of anything else). It keeps the header block of
// the final response (after redirects) as CR LF lines, counts the body bytes, and ends itself
// when the peer stays silent too long or the row's time cap has passed.
class Type4Transfer {
public:
    enum class Kind { Head, GetHeaders, Get, GetPage };

    // deadline: the row's time cap (time_point::max() for none).
    Type4Transfer(
        Kind kind, const std::string& url, const std::string& userAgent, const Type4Options& options,
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    ~Type4Transfer();
    Type4Transfer(const Type4Transfer&) = delete;
    Type4Transfer& operator=(const Type4Transfer&) = delete;

    CURL* Handle() const { return m_curl; }
    Kind GetKind() const { return m_kind; }

    // The transfer's end as libcurl reports it.
    void Finish(CURLcode code) { m_result = code; }
    // The certificate of the server, or its name, failed verification.
    bool Untrusted() const;
    // A transfer that ended itself after the final headers, or at a page's bound once its size
    // was announced, succeeded too.
    bool Succeeded() const { return m_result == CURLE_OK || m_stoppedAfterHeaders || m_stoppedAtBound; }
    const std::string& Headers() const { return m_headers; }
    // The status of the final response (0 before any).
    long Status() const { return m_blockStatus; }
    // Ended by the row's time cap.
    bool OverTime() const { return m_overTime; }
    // Why a transfer that did not succeed failed: the time cap, a certificate, a redirect it
    // would not follow, a body that broke off after its headers, or else no response at all.
    LinkFaultCode Failure() const;
    std::int64_t BodyBytes() const { return m_bodyBytes; }
    // GetPage: the body kept (a page or style sheet), and whether the bound cut it.
    std::string TakeBody() { return std::move(m_body); }
    bool BodyKept() const { return m_keepBody; }
    // The body was kept and counted to its end: its byte count is its size.
    bool BodyWhole() const { return m_keepBody && !m_stoppedAtBound; }
    bool BodyCut() const { return m_bodyCut; }
    // With the options' hashBody, of a Get that succeeded: the MD5 of the final response's body,
    // 32 uppercase hex characters; empty otherwise.
    std::string BodyMd5() const;
    // The URL of the final response, after redirects.
    std::string FinalUrl() const;
    // The target of the redirect that ended the transfer (one too many, or to a scheme not
    // allowed); "" for any other end.
    std::string RedirectTarget() const;

    // When the current silence would end the transfer; time_point::max() while connecting (the
    // connect time-out is libcurl's own then).
    std::chrono::steady_clock::time_point StallDeadline() const;
    // The earlier of the silence limit and the time cap.
    std::chrono::steady_clock::time_point Deadline() const;
    // Whether the silence has lasted past its limit, or the time cap has passed, at `now`. Asked
    // by libcurl's progress calls and by the pool's timer alike, so a transfer that libcurl has no
    // reason to look at ends too.
    bool Stalled(std::chrono::steady_clock::time_point now);

private:
    enum class Phase { Connecting, Sending, Receiving };

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnPrereq(void* self, char*, char*, int, int);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // false when the transfer should end here (the final headers of a GetHeaders transfer).
    bool HeaderLine(std::string line);
    void Heard();

    Kind m_kind;
    Type4Options m_options;
    CURL* m_curl = nullptr;
    curl_slist* m_requestHeaders = nullptr;
    CURLcode m_result = CURLE_FAILED_INIT;
    std::string m_headers;
    long m_blockStatus = 0;
    bool m_blockHasLocation = false;
    std::int64_t m_bodyBytes = 0;
    Phase m_phase = Phase::Connecting;
    std::chrono::steady_clock::time_point m_lastActivity;
    long m_requestSizeAtPrereq = 0;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_overTime = false;
    bool m_stoppedAfterHeaders = false;
    bool m_keepBody = false;  // GetPage: the final answer is a page or sheet
    bool m_bodyCut = false;
    bool m_stoppedAtBound = false;
    std::string m_body;
    std::unique_ptr<QCryptographicHash> m_md5;  // a Get with hashBody: the body hashed as it comes
};
