#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "web/UrlAuthority.h"

// Where a type 1 item (host, optional ":port", optional "/path", no scheme) is asked, and the
// exact HTTP/1.0 request sent for it.

struct Type1Target {
    std::string host;   // the host to connect to; an IPv6 literal without its brackets
    std::int64_t port;  // the port named, else 80
    std::string path;   // the item after its first "/", as it stands
    // base64 of "user:password" when the item names a user ("user:password@host"), else "".
    std::string credentials;
    // Why the item cannot be asked; nothing is sent then and the row is "ERROR".
    std::optional<LinkReadError> fault;
};

// The item is read by ReadWebLink (see LinkParts.h): the user part up to the last "@" before the
// path, so a password may hold "@", "#" or "?", then host (an IPv6 literal in brackets too) and
// port by libcurl's URL parser; the path and query follow, the fragment is never sent. A leading
// "http://" in any letter case is allowed; type 1 speaks plain HTTP only, so any other scheme, and
// anything the parser cannot read, leaves `fault` set.
Type1Target SplitType1Item(const std::string& item);

// GET only for a path holding ".htm" (in any letter case), and only when the row is re-probed for
// its body (getMode) and HTML downloads are on; HEAD otherwise.
bool Type1UsesGet(const std::string& path, bool getMode, bool downloadHtml);

inline constexpr const char* kType1UserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322)";

// The request bytes: the Host line always names the port, also 80, and the request ends with
// three line ends, as servers have been asked all along. A user in the item goes out as Basic
// credentials, never in the Host line or the request line. The path goes out with the bytes a request
// line cannot carry escaped (see EscapeRequestPath); a query and escapes already there are kept.
std::string Type1Request(bool get, const Type1Target& target, const std::string& userAgent = kType1UserAgent);
