#pragma once

#include <optional>
#include <string>

#include "base/LinkParts.h"
#include "base/Result.h"

// The authority of a link (user, password, host, port), read by libcurl's URL parser, so that an
// IPv6 literal "[::1]:8080" and a "user:password@" are taken apart as every HTTP client takes them.
struct UrlAuthority {
    std::string host;      // as written; an IPv6 literal in brackets, as in a URL: "[::1]"
    std::string address;   // the host to connect to: an IPv6 literal without its brackets
    int port = -1;         // -1 when none is named (or the ":" is followed by nothing)
    std::string userInfo;  // "user:password" as written (escapes kept), "" when there is none
    std::string user;      // decoded, for the Basic credentials
    std::string password;  // decoded
};

// Parses an authority ("user:pw@host:port", "[::1]:8080", "host"; no scheme, no path).
// Nothing when it is no valid authority (a port above 65535 or not a number, a blank in the
// host, ...).
std::optional<UrlAuthority> ParseUrlAuthority(const std::string& authority);

// The value of an "Authorization: Basic" header for the credentials: base64 of "user:password".
std::string BasicCredentials(const std::string& user, const std::string& password);

// Why a link cannot be asked. Either is an error of the row, never a request sent without its
// credentials or to another place than the one written.
enum class LinkReadError {
    Unreadable,    // the URL parser cannot read the host, the port or the user part
    NotWebScheme,  // a scheme other than http or https (ftp://, file://, ...)
};

// A link read for a request: its scheme (None when it names none), the authority as libcurl's
// parser reads it (the user part split off at the last "@" before the path, see LinkParts.h), and
// the path with its query as written, without the fragment: "" or beginning with "/", "?" or "\".
struct WebLink {
    LinkScheme scheme = LinkScheme::None;
    UrlAuthority authority;
    std::string pathQuery;
};

Result<WebLink, LinkReadError> ReadWebLink(const std::string& link);
