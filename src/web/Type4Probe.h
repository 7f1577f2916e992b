#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/LinkFaultCode.h"
#include "web/UrlAuthority.h"

// The type 4 link probe: one HEAD request per FLS item over libcurl, reduced to one result
// text (a decimal size, "0" or "ERROR"). Redirects are followed and the final status decides: 400
// or above is a link error. A 403, 405 or 501 to the HEAD is asked once more with a GET that stops
// after the headers (servers and object stores that refuse HEAD). Probes run through
// Type4ProbePool, one or several at once.

inline constexpr const char* kProbeUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.2; en-US; rv:1.8.1.11) Gecko/20071127 Firefox/2.0.0.11";
// The body download's own agent text.
inline constexpr const char* kDownloadUserAgent = "Dovrex download";
// The most one row may take unless told otherwise (type 4: its HEAD and its body together; type
// 1: every try), so that a server that keeps sending never holds a scan for ever.
inline constexpr std::chrono::milliseconds kLinkMaxTimeDefault{120000};

// What one probe learnt of its URL; the web scan shows Scheme, Host, Port and Path in its labels.
struct ProbeState {
    std::string Path;
    std::string Host;
    std::uint16_t Port = 0;
    std::string HostPath;
    std::string Scheme = "http://";
    std::string ProbeResult;
    std::chrono::milliseconds ConnectTimeout{30000};
    std::chrono::milliseconds SendTimeout{30000};
    std::chrono::milliseconds ReceiveTimeout{30000};
    std::string HttpVersion = "HTTP/1.1";
    std::string UserAgent = kProbeUserAgent;
    std::string RawHeaders;
    int Secure = 0;
    // Why a result is "ERROR" beyond "no response": the final HTTP status of the answer that
    // decided (0 when none came), whether the row ran past its time cap, and whether the server's
    // certificate or its name failed verification.
    long Status = 0;
    bool OverTime = false;
    bool Untrusted = false;
    // Any other cause the probe found (a redirect it would not follow, a broken body, two
    // different sizes); None when the fields above tell it.
    LinkFaultCode Fault = LinkFaultCode::None;
    // Of a redirect the probe would not follow (one too many, or to another scheme): its target.
    std::string FaultTarget;
    // "user:password" of the item, escaped for the URL parser (escapes already written kept),
    // sent as Basic credentials; never shown (the labels show Scheme, Host, Port and Path).
    std::string UserInfo;
    // Why the item could not be read as a URL; it is "ERROR" then, and nothing is sent.
    std::optional<LinkReadError> ItemFault;
    // With hashBody: the MD5 of the body counted for the size, 32 uppercase hex characters; empty
    // when no body was counted.
    std::string BodyMd5;
};

// The two web options as they stand when a row is handed out (chkWSZ is read afresh per row).
struct Type4Options {
    bool downloadText = true;    // chkHTML: download a text body whose size is not announced
    bool hideTextSizes = false;  // chkWSZ: report 0 for text files, only errors count
    // Injectable for tests; production keeps the defaults of ProbeState.
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds sendTimeout{30000};
    std::chrono::milliseconds receiveTimeout{30000};
    // The cap on the whole row from its submission, every request included; 0: no cap.
    std::chrono::milliseconds maxTime = kLinkMaxTimeDefault;
    // Each link on a connection (and TLS session) of its own, none kept for the next link.
    bool freshConnections = false;
    // Certificates and host names are checked against the system's trust store unless the user
    // chose to accept any certificate.
    bool acceptAnyCertificate = false;
    // The agent of every request of the row; empty: the probe's own, and the download's own for
    // a body download.
    std::string userAgent;
    // Above 0: the first request is a GET that keeps up to this many bytes of the body when the
    // final answer is a page or a style sheet, to be read for its links, and ends after the
    // headers otherwise. The size comes from the same answer by the same table, so a page costs
    // one request: its Content-Length, else the bytes it had.
    std::size_t keepReadableBody = 0;
    // A body downloaded to count its size is hashed too (ProbeState::BodyMd5), for a scan that
    // tells a change of content at the same size.
    bool hashBody = false;
};

// Whether the probe's result is a link error ("ERROR"); every reader asks this, not the text.
bool ProbeFailed(const ProbeState& state);
// Resets every field but ProbeResult to its default.
void ResetProbe(ProbeState& state);
// Fills Scheme, Port, Host, UserInfo and HostPath from an item read by ReadWebLink: the scheme in
// any letter case, the authority by libcurl's URL parser (a user part up to the last "@" before
// the path, an IPv6 literal "[::1]", a port), the fragment left out. False, with ItemFault, when
// the item cannot be read (a port above 65535, a user part or host the parser refuses, a scheme
// other than http or https): Port is then 0 and the probe reads "ERROR" without a request.
bool SplitType4Item(ProbeState& state, const std::string& item);
// Everything before the request: splits the item and sets ProbeResult ("0"), Secure, Path and
// Host. Secure is 1 for an https item and for the ports 443 and 8443. False as above.
bool PrepareType4Probe(ProbeState& state, const std::string& item);
// The URL the requests of a prepared probe go to: "https://" when Secure, else "http://", the
// user part and "@" when there is one, the host, ":" and the port when one was named, and the path
// with the bytes a URL cannot carry (blanks, controls, non-ASCII, '\' ...) percent-encoded; the
// fragment is never part of it.
std::string Type4RequestUrl(const ProbeState& state);
std::string CleanHost(const std::string& text);
// The value of the named header in a raw header block, the name matched at the start of a line
// ("" when absent or not CR LF ended).
std::string HeaderValue(const std::string& headers, const std::string& name);
bool IsTextResponse(const std::string& headers);

// What the final response's headers say, by the size table of the options: the size, a body
// to download and count, or "ERROR" (a Content-Length beyond 64 bits, or Content-Length values
// that differ: a framing no recipient may guess at). Sizes are 64-bit.
struct Type4SizeStep {
    enum class Kind { Size, Download, Error };
    Kind kind = Kind::Size;
    std::int64_t size = 0;
    LinkFaultCode fault = LinkFaultCode::None;  // ConflictingLength for the second kind of Error
};
// Whether the header block holds Content-Length values that differ, in several header lines or
// in one comma-separated list. The same value repeated is one size.
bool ConflictingContentLengths(const std::string& headers);
Type4SizeStep DecideType4Size(const std::string& headers, const Type4Options& options);

// A finished probe: the row it was submitted for and its state (ProbeResult is the result text).
struct Type4Outcome {
    int row = -1;
    ProbeState state;
    // With keepReadableBody: the page or sheet as it came (still compressed when the server
    // compressed it unasked), whether it was cut at the bound, and the URL it came from after
    // redirects.
    std::string body;
    bool bodyCut = false;
    std::string finalUrl;
};

// Up to maxInFlight probes at once on one libcurl multi handle, driven by the event loop of the
// calling thread: a socket notifier per connection and timers for libcurl's time-outs and the
// transfers' silence limits. Nothing blocks and nothing waits, so a modal box's own loop keeps the
// probes going. Each finished probe is handed to the callback from the event loop, never from
// inside Submit; the callback may submit more or abandon the rest.
typedef void CURLSH;  // libcurl's share handle

class Type4ProbePool {
public:
    using FinishedCallback = std::function<void(Type4Outcome)>;

    Type4ProbePool(int maxInFlight, FinishedCallback finished);
    ~Type4ProbePool();
    Type4ProbePool(const Type4ProbePool&) = delete;
    Type4ProbePool& operator=(const Type4ProbePool&) = delete;

    // Keeps the pool's connections in its share, for other transfers to use too (CURLOPT_SHARE
    // with the handle returned), at most maxPerHost to one host across all of them: the site
    // crawl's own GETs and its measuring then hold --jobs connections to the site, not twice as
    // many. Called before the first Submit.
    CURLSH* ShareConnections(int maxPerHost);

    bool CanSubmit() const;
    // Probes submitted and not yet handed to the callback.
    int InFlight() const;
    void Submit(int row, const std::string& item, const Type4Options& options);
    // Drops every probe in flight; none of them reaches the callback.
    void AbandonAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
