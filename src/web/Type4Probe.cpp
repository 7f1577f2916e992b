/*
 * Prepares one type 4 probe from an item and reads its size from response headers. SplitType4Item
 * fills the scheme, port, host, user part and HostPath; PrepareType4Probe adds the result, Secure
 * and Path; Type4RequestUrl builds the request URL from that state. On an answer, DecideType4Size
 * checks for conflicting Content-Length values, reads the length through HeaderValue and
 * LeadingNumber, and uses IsTextResponse to pick a size, a download or an error.
 */
#include "web/Type4Probe.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "base/Gcc12Restrict.h"
#include "web/UrlAuthority.h"

namespace {

// Folds byte by byte through unsigned char, as std::tolower requires; the length never changes,
// which HeaderValue relies on.
std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The leading decimal digits of text as a number; nullopt when it does not fit.
std::optional<std::int64_t> LeadingNumber(const std::string& text) {
    // An optional sign, then digits up to the first non-digit: "12abc" gives 12, while "" and
    // "abc" give 0, not nullopt.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // value*10+digit would pass kMax exactly when value exceeds (kMax-digit)/10:
        // 922337203685477580 with digit 7 gives kMax, with digit 8 nullopt.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void RemovePrefix(std::string& text, const std::string& prefix) {
    if (text.rfind(prefix, 0) == 0)
        text.erase(0, prefix.size());
}

// Controls, space, DEL and every byte from 0x80 are escaped, plus the listed punctuation; '%'
// passes, so escapes already written stay.
bool NeedsEscape(unsigned char c) {
    static const std::string kUnsafe = "\"#<>\\^`{|}";
    return c <= 0x20 || c >= 0x7f || kUnsafe.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

bool ProbeFailed(const ProbeState& state) {
    return state.ProbeResult == "ERROR";
}

void ResetProbe(ProbeState& state) {
    std::string result = std::move(state.ProbeResult);
    state = ProbeState{};
    state.ProbeResult = std::move(result);
}

bool SplitType4Item(ProbeState& state, const std::string& item) {
    // Cleared first, so a state used before keeps no port, user or fault of an earlier item.
    state.Port = 0;
    state.UserInfo.clear();
    state.ItemFault.reset();
    const auto read = ReadWebLink(item);
    if (!read) {
        // Nothing is asked; the labels still show where the row points.
        const LinkParts parts = SplitLink(item);
        if (SchemeOf(item) == LinkScheme::Https)
            state.Scheme = "https://";
        state.ItemFault = read.Error();
        state.Host = CleanHost(std::string(parts.hostPort));
        state.HostPath = std::string(parts.hostPort) + std::string(parts.pathQuery);
        return false;
    }
    if (read->scheme == LinkScheme::Https)
        state.Scheme = "https://";
    const UrlAuthority& authority = read->authority;
    // A negative port means none was named and becomes 0, which leaves the port out of the URL.
    state.Port = static_cast<std::uint16_t>(authority.port >= 0 ? authority.port : 0);
    state.UserInfo = authority.userInfo;
    state.Host = Lower(authority.host);
    state.HostPath = authority.host + read->pathQuery;
    return true;
}

bool PrepareType4Probe(ProbeState& state, const std::string& item) {
    const bool splitOk = SplitType4Item(state, item);
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    state.ProbeResult = "0";
    DOVREX_GCC12_RESTRICT_ON
    // An "https://" item is spoken over TLS on any port, 443 when it names none; the ports
    // 443 and 8443 mean TLS also without the scheme.
    state.Secure = (state.Scheme == "https://" || state.Port == 443 || state.Port == 8443) ? 1 : 0;
    // The first '/' wins, then '\', then '?': "h/a?b" gives "/a?b", "h?x" gives "/?x" keeping the
    // '?', and "h" gives "/".
    const auto slash = state.HostPath.find('/');
    const auto backslash = state.HostPath.find('\\');
    const auto query = state.HostPath.find('?');
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    if (slash != std::string::npos)
        state.Path = "/" + state.HostPath.substr(slash + 1);
    else if (backslash != std::string::npos)
        state.Path = "/" + state.HostPath.substr(backslash + 1);
    else if (query != std::string::npos)
        state.Path = "/" + state.HostPath.substr(query);
    else
        state.Path = "/";
    DOVREX_GCC12_RESTRICT_ON
    return splitOk;
}

std::string Type4RequestUrl(const ProbeState& state) {
    std::string url = state.Secure == 1 ? "https://" : "http://";
    // The user part as written: libcurl decodes it and sends it as Basic credentials.
    if (!state.UserInfo.empty())
        url += state.UserInfo + "@";
    url += state.Host;
    // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
    DOVREX_GCC12_RESTRICT_OFF
    if (state.Port != 0)
        url += ":" + std::to_string(state.Port);
    DOVREX_GCC12_RESTRICT_ON
    static const char* const kHex = "0123456789ABCDEF";
    for (const char c : state.Path) {
        const auto byte = static_cast<unsigned char>(c);
        // E.g. a space becomes "%20" and byte 0xE9 becomes "%E9": high nibble, then low, in
        // upper-case hex.
        if (NeedsEscape(byte)) {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0f];
        } else {
            url += c;
        }
    }
    return url;
}

std::string CleanHost(const std::string& text) {
    std::string host = Lower(TrimBlanks(text));
    for (const char* prefix : {"http://", "https://", "ftp://", "\\\\"})
        RemovePrefix(host, prefix);
    for (const char cut : {':', ';', '/', '\\', '*', '@', '%', ' '}) {
        const auto at = host.find(cut);
        if (at != std::string::npos)
            host.resize(at);
    }
    return host;
}

std::string HeaderValue(const std::string& headers, const std::string& name) {
    std::string key = Lower(name);
    if (key.find(':') == std::string::npos)
        key += ':';
    const std::string text = Lower(headers);
    // A header begins a line: "X-Original-Content-Length:" is no "Content-Length:".
    std::size_t at = 0;
    // Only line starts are compared: on a miss, at jumps past the next CR LF, or to the end when
    // there is none.
    while (at < text.size() && text.compare(at, key.size(), key) != 0) {
        const auto lineEnd = text.find("\r\n", at);
        at = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
    }
    if (at >= text.size())
        return {};
    const auto valueStart = at + key.size();
    // The lowered copy has the same offsets, so the value is cut from the original headers with
    // its case kept; a matching last line without CR LF gives "".
    const auto valueEnd = headers.find("\r\n", valueStart);
    if (valueEnd == std::string::npos)
        return {};
    return TrimBlanks(headers.substr(valueStart, valueEnd - valueStart));
}

bool IsTextResponse(const std::string& headers) {
    // "text" or "xml" anywhere in the type counts, e.g. "application/xhtml+xml"; so does a nosniff
    // header, whatever the type.
    const std::string type = Lower(HeaderValue(headers, "Content-Type"));
    return type.find("text") != std::string::npos || type.find("xml") != std::string::npos ||
           Lower(HeaderValue(headers, "X-Content-Type-Options")).find("nosniff") != std::string::npos;
}

bool ConflictingContentLengths(const std::string& headers) {
    static const std::string kKey = "content-length:";
    std::optional<std::string> first;
    for (std::size_t at = 0; at < headers.size();) {
        const auto lineEnd = std::min(headers.find("\r\n", at), headers.size());
        const std::string line = headers.substr(at, lineEnd - at);
        at = lineEnd + 2;
        if (Lower(line.substr(0, kKey.size())) != kKey)
            continue;
        const std::string list = line.substr(kKey.size());
        for (std::size_t from = 0; from <= list.size();) {
            const auto comma = std::min(list.find(',', from), list.size());
            // Values compare as trimmed text: "5, 5" is one size, but "5" and "05" conflict.
            const std::string value = TrimBlanks(list.substr(from, comma - from));
            from = comma + 1;
            // Empty list elements count for nothing (RFC 9110, 5.6.1).
            if (value.empty())
                continue;
            if (!first)
                first = value;
            else if (value != *first)
                return true;
        }
    }
    return false;
}

Type4SizeStep DecideType4Size(const std::string& headers, const Type4Options& options) {
    if (ConflictingContentLengths(headers))
        return {Type4SizeStep::Kind::Error, 0, LinkFaultCode::ConflictingLength};
    // An absent or non-numeric Content-Length reads as 0, so only one past 64 bits is an Error
    // here.
    const std::optional<std::int64_t> length = LeadingNumber(HeaderValue(headers, "Content-Length"));
    if (!length)
        return {Type4SizeStep::Kind::Error, 0};
    const bool text = IsTextResponse(headers);
    // A named size stands, or 0 for a text type when text sizes are hidden.
    if (*length != 0)
        return {Type4SizeStep::Kind::Size, options.hideTextSizes && text ? 0 : *length};
    // With no size, a text body is downloaded to count it when downloads are on and sizes are
    // shown; e.g. text/html with default options gives Download, an image gives Size 0.
    if (!options.hideTextSizes && options.downloadText && text)
        return {Type4SizeStep::Kind::Download, 0};
    return {Type4SizeStep::Kind::Size, 0};
}
