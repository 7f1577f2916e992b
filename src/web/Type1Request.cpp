#include "web/Type1Request.h"

#include "base/PercentEncoding.h"
#include "web/Type1Text.h"
#include "web/UrlAuthority.h"

namespace {
constexpr std::int64_t kPortCeiling = 1'000'000;  // any port above 65535 is refused alike
}

Type1Target SplitType1Item(const std::string& item) {
    Type1Target target{item, 80, std::string(), std::string()};
    if (const auto slash = item.find('/'); slash != std::string::npos) {
        target.host = item.substr(0, slash);
        target.path = item.substr(slash + 1);
    }
    if (const auto parsed = ParseUrlAuthority(target.host)) {
        target.host = parsed->address;
        target.port = parsed->port >= 0 ? parsed->port : 80;
        if (!parsed->userInfo.empty())
            target.credentials = BasicCredentials(parsed->user, parsed->password);
        return target;
    }
    // A user part is never taken for the host.
    if (const auto at = target.host.rfind('@'); at != std::string::npos)
        target.host.erase(0, at + 1);
    if (const auto colon = target.host.find(':'); colon != std::string::npos) {
        std::int64_t port = 0;
        for (std::size_t i = colon + 1; i < target.host.size() && IsDigit(target.host[i]); ++i)
            port = std::min(port * 10 + (target.host[i] - '0'), kPortCeiling);
        target.port = port;
        target.host.resize(colon);
    }
    return target;
}

bool Type1UsesGet(const std::string& path, bool getMode, bool downloadHtml) {
    return getMode && downloadHtml && ContainsLower(path, ".htm");
}

std::string Type1Request(bool get, const Type1Target& target) {
    const char* crlf = "\r\n";
    std::string request = get ? "GET" : "HEAD";
    request += " /" + EscapeRequestPath(target.path) + " HTTP/1.0" + crlf;
    request += std::string("User-Agent: ") + kType1UserAgent + crlf;
    // An IPv6 literal is written in brackets, as in a URL.
    const bool literal6 = target.host.find(':') != std::string::npos;
    request += "Host: " + (literal6 ? "[" + target.host + "]" : target.host) + ":" +
               std::to_string(target.port) + crlf;
    if (!target.credentials.empty())
        request += "Authorization: Basic " + target.credentials + crlf;
    request += std::string("Connection: close") + crlf + crlf + crlf;
    return request;
}
