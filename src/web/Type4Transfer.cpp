#include "web/Type4Transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "web/CurlCertificateFailure.h"
#include "web/CurlGlobal.h"
#include "web/MediaType.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only the web is ever spoken, also where a server redirects to.
constexpr const char* kProtocols = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kReadBufferBytes = 128 * 1024;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

Type4Transfer::Type4Transfer(Kind kind, const std::string& url, const std::string& userAgent,
                             const Type4Options& options, Clock::time_point deadline)
    : m_kind(kind), m_options(options), m_lastActivity(Clock::now()), m_deadline(deadline) {
    EnsureCurlGlobalInit();
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
        return;
    // A reload: no cache between us and the server may answer for it.
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Cache-Control: no-cache");
    m_requestHeaders = curl_slist_append(m_requestHeaders, "Pragma: no-cache");

    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    if (kind == Kind::Head)
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    // Larger reads for a body download: fewer calls per megabyte, as the curl tool does.
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, kReadBufferBytes);
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_requestHeaders);
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Certificates and names are checked (libcurl's default, the system's trust store): anyone on
    // the path could otherwise answer with the old size of a file they replaced. Accepting any
    // certificate is the user's explicit choice.
    if (options.acceptAnyCertificate) {
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // Connections are kept for the next link to the same server unless a server needs each link
    // on a connection of its own.
    if (options.freshConnections) {
        curl_easy_setopt(m_curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_FORBID_REUSE, 1L);
    }

    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &Type4Transfer::OnHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Type4Transfer::OnBody);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_PREREQFUNCTION, &Type4Transfer::OnPrereq);
    curl_easy_setopt(m_curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Type4Transfer::OnProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    if (kind == Kind::Get && options.hashBody)
        m_md5 = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
}

Type4Transfer::~Type4Transfer() {
    if (m_curl != nullptr)
        curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_requestHeaders);
}

bool Type4Transfer::Untrusted() const {
    return IsCertificateFailure(m_result);
}

LinkFaultCode Type4Transfer::Failure() const {
    if (m_overTime)
        return LinkFaultCode::OverTime;
    if (Untrusted())
        return LinkFaultCode::Untrusted;
    switch (m_result) {
        case CURLE_TOO_MANY_REDIRECTS:
            return LinkFaultCode::TooManyRedirects;
        // The first URL is always http or https; only a redirect can name another scheme.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return LinkFaultCode::RedirectScheme;
        // Ended by the silence limit: the server stopped talking.
        case CURLE_ABORTED_BY_CALLBACK:
            return LinkFaultCode::NoResponse;
        default:
            break;
    }
    // The final headers came and then the body failed: cut off, or chunks that make no sense.
    const bool finalHeaders = m_blockStatus >= 200 && m_headers.size() >= 4 &&
                              m_headers.compare(m_headers.size() - 4, 4, "\r\n\r\n") == 0;
    return (m_kind == Kind::Get || m_kind == Kind::GetPage) && finalHeaders ? LinkFaultCode::BrokenBody
                                                                            : LinkFaultCode::NoResponse;
}

Clock::time_point Type4Transfer::StallDeadline() const {
    switch (m_phase) {
        case Phase::Sending:
            return m_lastActivity + m_options.sendTimeout;
        case Phase::Receiving:
            return m_lastActivity + m_options.receiveTimeout;
        case Phase::Connecting:
            break;
    }
    return Clock::time_point::max();
}

Clock::time_point Type4Transfer::Deadline() const {
    return std::min(StallDeadline(), m_deadline);
}

void Type4Transfer::Heard() {
    m_lastActivity = Clock::now();
    m_phase = Phase::Receiving;
}

bool Type4Transfer::HeaderLine(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Each response (a redirect, an interim 1xx, a proxy's CONNECT answer) begins a new block:
    // only the last one's headers count.
    if (StartsWith(line, "HTTP/")) {
        m_headers.clear();
        m_blockHasLocation = false;
        const auto blank = line.find(' ');
        m_blockStatus = blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank + 1, nullptr, 10);
    } else if (StartsWithNoCase(line, "location:")) {
        m_blockHasLocation = true;
    }
    m_headers += line;
    m_headers += "\r\n";
    if (!line.empty())
        return true;
    // A redirect's end means a new connection next, which the connect time-out governs.
    if (m_blockStatus >= 300 && m_blockStatus < 400 && m_blockHasLocation) {
        m_phase = Phase::Connecting;
        return true;
    }
    // The final headers are all a GetHeaders transfer wants: its body is never read.
    if (m_kind == Kind::GetHeaders && m_blockStatus >= 200) {
        m_stoppedAfterHeaders = true;
        return false;
    }
    // A page's body is read when it is one to read for links; else the headers say all.
    if (m_kind == Kind::GetPage && m_blockStatus >= 200) {
        m_keepBody = m_blockStatus < 300 && IsReadableType(HeaderValue(m_headers, "Content-Type"));
        if (!m_keepBody) {
            m_stoppedAfterHeaders = true;
            return false;
        }
    }
    return true;
}

std::size_t Type4Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Type4Transfer*>(self);
    transfer->Heard();
    // Any other count than the one given ends the transfer.
    return transfer->HeaderLine(std::string(data, size * count)) ? size * count : 0;
}

std::size_t Type4Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    // Counted, and kept only up to a page's bound: a body of any size costs no more memory.
    auto* transfer = static_cast<Type4Transfer*>(self);
    const std::size_t n = size * count;
    transfer->Heard();
    transfer->m_bodyBytes += static_cast<std::int64_t>(n);
    if (transfer->m_md5)
        transfer->m_md5->addData(QByteArrayView(data, static_cast<qsizetype>(n)));
    if (!transfer->m_keepBody)
        return n;
    const std::size_t bound = transfer->m_options.keepReadableBody;
    const std::size_t room = bound - std::min(bound, transfer->m_body.size());
    transfer->m_body.append(data, std::min(n, room));
    if (n > room) {
        transfer->m_bodyCut = true;
        // With its size announced the rest is not needed; without, it is counted to its end.
        if (!HeaderValue(transfer->m_headers, "Content-Length").empty()) {
            transfer->m_stoppedAtBound = true;
            return 0;
        }
    }
    return n;
}

std::string Type4Transfer::BodyMd5() const {
    if (!m_md5 || !Succeeded())
        return {};
    return m_md5->result().toHex().toUpper().toStdString();
}

std::string Type4Transfer::FinalUrl() const {
    char* url = nullptr;
    if (m_curl == nullptr || curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
        url == nullptr)
        return {};
    return url;
}

std::string Type4Transfer::RedirectTarget() const {
    char* url = nullptr;
    // One too many is not followed: libcurl keeps where it would have gone. A scheme not allowed
    // was taken as the next URL, and the request for it failed.
    const CURLINFO info = m_result == CURLE_TOO_MANY_REDIRECTS     ? CURLINFO_REDIRECT_URL
                          : m_result == CURLE_UNSUPPORTED_PROTOCOL ? CURLINFO_EFFECTIVE_URL
                                                                   : CURLINFO_NONE;
    if (m_curl == nullptr || info == CURLINFO_NONE || curl_easy_getinfo(m_curl, info, &url) != CURLE_OK ||
        url == nullptr)
        return {};
    return url;
}

int Type4Transfer::OnPrereq(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<Type4Transfer*>(self);
    transfer->m_phase = Phase::Sending;
    transfer->m_lastActivity = Clock::now();
    long sent = 0;
    curl_easy_getinfo(transfer->m_curl, CURLINFO_REQUEST_SIZE, &sent);
    transfer->m_requestSizeAtPrereq = sent;
    return CURL_PREREQFUNC_OK;
}

int Type4Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Type4Transfer*>(self)->Stalled(Clock::now()) ? 1 : 0;
}

bool Type4Transfer::Stalled(Clock::time_point now) {
    if (now > m_deadline) {
        m_overTime = true;
        return true;
    }
    if (m_phase == Phase::Sending) {
        long sent = 0;
        curl_easy_getinfo(m_curl, CURLINFO_REQUEST_SIZE, &sent);
        if (sent > m_requestSizeAtPrereq) {
            // The request is out; from now on the silence is the server's.
            m_phase = Phase::Receiving;
            m_lastActivity = now;
        }
    }
    return now > StallDeadline();
}
