/*
 * Turns a type 1 item into a connection target and the HTTP/1.0 request for it: SplitType1Item
 * reads the host, port, path and Basic credentials, or records a fault; Type1UsesGet picks GET or
 * HEAD; Type1Request writes the request text.
 */
#include "web/Type1Request.h"

#include "base/PercentEncoding.h"
#include "web/Type1Text.h"
#include "web/UrlAuthority.h"

Type1Target SplitType1Item(const std::string& item) {
    // Port 80 is set before reading, so a faulty item still returns it beside the fault.
    Type1Target target{std::string(), 80, std::string(), std::string(), std::nullopt};
    const auto read = ReadWebLink(item);
    if (!read) {
        target.fault = read.Error();
        return target;
    }
    if (read->scheme == LinkScheme::Https) {
        target.fault = LinkReadError::Unreadable;
        return target;
    }
    const UrlAuthority& authority = read->authority;
    target.host = authority.address;
    // A negative port means none was named: "host/x" gives 80, "host:8080/x" gives 8080.
    target.port = authority.port >= 0 ? authority.port : 80;
    if (!authority.userInfo.empty())
        target.credentials = BasicCredentials(authority.user, authority.password);
    // The request line adds the "/" the path begins with.
    const std::string& path = read->pathQuery;
    // E.g. "/a?b=1" is kept as "a?b=1" and sent as "GET /a?b=1".
    target.path = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    return target;
}

bool Type1UsesGet(const std::string& path, bool getMode, bool downloadHtml) {
    return getMode && downloadHtml && ContainsLower(path, ".htm");
}

std::string Type1Request(bool get, const Type1Target& target, const std::string& userAgent) {
    const char* crlf = "\r\n";
    std::string request = get ? "GET" : "HEAD";
    request += " /" + EscapeRequestPath(target.path) + " HTTP/1.0" + crlf;
    request += "User-Agent: " + userAgent + crlf;
    // An IPv6 literal is written in brackets, as in a URL.
    const bool literal6 = target.host.find(':') != std::string::npos;
    request += "Host: " + (literal6 ? "[" + target.host + "]" : target.host) + ":" +
               std::to_string(target.port) + crlf;
    if (!target.credentials.empty())
        request += "Authorization: Basic " + target.credentials + crlf;
    // The Connection line's own CR LF plus two more: the request ends in three line ends.
    request += std::string("Connection: close") + crlf + crlf + crlf;
    return request;
}
