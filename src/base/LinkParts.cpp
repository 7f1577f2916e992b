#include "base/LinkParts.h"

#include <cstring>

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The length of the scheme before "://" at the start of the link; 0 when there is none.
std::size_t SchemeLength(std::string_view link) {
    if (link.empty() || !IsAsciiLetter(link[0]))
        return 0;
    std::size_t i = 1;
    while (i < link.size() && (IsAsciiLetter(link[i]) || (link[i] >= '0' && link[i] <= '9') ||
                               link[i] == '+' || link[i] == '-' || link[i] == '.'))
        ++i;
    return link.substr(i, 3) == "://" ? i : 0;
}

bool EqualsNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

std::size_t FindFrom(std::string_view text, const char* any, std::size_t from) {
    const auto at = text.find_first_of(any, from);
    return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

std::size_t AuthorityLength(std::string_view text) {
    const std::size_t pathStart = FindFrom(text, "/\\", 0);
    const auto at = text.substr(0, pathStart).rfind('@');
    return FindFrom(text, "/?#\\", at == std::string_view::npos ? 0 : at + 1);
}

LinkParts SplitLink(std::string_view link) {
    LinkParts parts;
    const std::size_t schemeLength = SchemeLength(link);
    const std::size_t authority = schemeLength == 0 ? 0 : schemeLength + 3;
    const std::size_t hostEnd = authority + AuthorityLength(link.substr(authority));
    std::size_t host = authority;
    if (const auto at = link.substr(0, hostEnd).rfind('@'); at != std::string_view::npos && at >= authority) {
        parts.hasUserInfo = true;
        parts.userInfo = link.substr(authority, at - authority);
        host = at + 1;
    }
    parts.hostBegin = host;
    parts.hostPort = link.substr(host, hostEnd - host);
    parts.pathQuery = link.substr(hostEnd, FindFrom(link, "#", hostEnd) - hostEnd);
    return parts;
}

LinkScheme SchemeOf(std::string_view link) {
    const std::string_view scheme = link.substr(0, SchemeLength(link));
    if (scheme.empty())
        return LinkScheme::None;
    if (EqualsNoCase(scheme, "http"))
        return LinkScheme::Http;
    if (EqualsNoCase(scheme, "https"))
        return LinkScheme::Https;
    return LinkScheme::Other;
}

bool HasWebScheme(std::string_view link) {
    const LinkScheme scheme = SchemeOf(link);
    return scheme == LinkScheme::Http || scheme == LinkScheme::Https;
}

std::string EncodeUserInfo(std::string_view userInfo) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(userInfo.size());
    for (std::size_t i = 0; i < userInfo.size(); ++i) {
        const char c = userInfo[i];
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = IsAsciiLetter(c) || (c >= '0' && c <= '9') ||
                          (c != '\0' && std::strchr("-._~!$&'()*+,;=:", c) != nullptr) ||
                          (c == '%' && i + 2 < userInfo.size() && IsHexDigit(userInfo[i + 1]) &&
                           IsHexDigit(userInfo[i + 2]));
        if (kept) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}
