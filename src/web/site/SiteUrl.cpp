/*
 * Parses and resolves http and https URLs into a canonical SiteUrl, so that one resource gives one
 * text. Input first passes CleanReference, which drops tabs and line breaks, trims blanks and cuts
 * the fragment. SplitReference then splits it into scheme, authority, path and query. SetAuthority
 * fills user info, host and port, and Finish normalises the percent-encoding of path and query and
 * resolves dot segments. ResolveSiteUrl applies the RFC 3986 merge cases against a base URL, and
 * SameSite and UnderStartPath compare finished URLs by host and by path prefix.
 */
#include "web/site/SiteUrl.h"

#include <cctype>
#include <vector>

#include "base/LinkParts.h"
#include "base/PercentEncoding.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives the value of one hex digit in either case, or -1, so that callers can test both digits of
// a "%XX" before decoding it.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Writes a byte as "%XX" in upper case, with the high nibble giving the first digit: 0x20 gives
// "%20" and 0xE9 gives "%E9".
void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// A path in the form a list made from a folder writes: each byte that a segment carries as it is
// stays literal (also when it came escaped), every other one is "%XX"; the "/" stay separators.
std::string NormalisePathEncoding(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    std::string segment;  // decoded, encoded again as a whole at its end
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/') {
            out += EncodePathSegment(segment);
            segment.clear();
            out += '/';
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(path[i]);
        // A "%" followed by two hex digits becomes its byte, so "%7e" and "~" reach
        // EncodePathSegment alike. Only a raw "/" ends a segment, so a decoded "%2F" joins the
        // segment instead of splitting it.
        if (byte == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
            byte = static_cast<unsigned char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        }
        segment += static_cast<char>(byte);
    }
    // The last segment has no "/" after it to flush it, so it is encoded here.
    out += EncodePathSegment(segment);
    return out;
}

// The query keeps its escapes (only their hex digits in upper case); bytes a request line
// cannot carry are escaped.
std::string NormaliseQueryEncoding(const std::string& query) {
    std::string out;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const auto byte = static_cast<unsigned char>(query[i]);
        // A valid escape keeps its bytes and only upper-cases its digits: "%2f" becomes "%2F".
        if (byte == '%' && i + 2 < query.size() && HexValue(query[i + 1]) >= 0 &&
            HexValue(query[i + 2]) >= 0) {
            out += '%';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(query[i + 1])));
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(query[i + 2])));
            i += 2;
        } else if (byte <= 0x20 || byte >= 0x7F || byte == '%' || byte == '"' || byte == '<' || byte == '>') {
            AppendEscaped(out, byte);
        } else {
            out += query[i];
        }
    }
    return out;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    std::size_t start = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute)
        start = 1;
    bool endsInFolder = false;
    // The "<=" lets the empty segment after a final "/" be read and kept, so "/a/b/../c/" yields
    // segments a, c and "" and gives "/a/c/".
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        if (segment == ".") {
            endsInFolder = last;
        } else if (segment == "..") {
            // A ".." at the top has nothing to remove and is dropped, so "/../x" gives "/x".
            if (!kept.empty())
                kept.pop_back();
            endsInFolder = last;
        } else {
            kept.push_back(segment);
            endsInFolder = false;
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += '/';
        out += kept[i];
    }
    // Restores the trailing "/" that a final "." or ".." stands for: "/a/b/.." keeps only "a" and
    // gives "/a/".
    if (endsInFolder && !kept.empty())
        out += '/';
    return out;
}

// A reference split as RFC 3986, appendix B does; the fragment is gone already.
struct Reference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
};

Reference SplitReference(const std::string& text) {
    Reference ref;
    std::string rest = text;
    std::size_t i = 0;
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '+' ||
                               rest[i] == '-' || rest[i] == '.'))
        ++i;
    // A scheme needs a letter first and a ":" right after its run of scheme characters. In "./a:b"
    // the run stops at "/", so the whole text stays a path.
    if (i > 0 && i < rest.size() && rest[i] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        ref.scheme = Lower(rest.substr(0, i));
        rest = rest.substr(i + 1);
    }
    if (rest.rfind("//", 0) == 0) {
        // Read as every link is (LinkParts.h): a password may hold "@", "?" or "#".
        const std::size_t length = AuthorityLength(std::string_view(rest).substr(2));
        ref.authority = rest.substr(2, length);
        rest = rest.substr(2 + length);
    }
    // The path runs to the first "?". The query keeps its "?", so a bare "?" can be told from no
    // query at all.
    const auto question = rest.find('?');
    ref.path = rest.substr(0, question);
    if (question != std::string::npos)
        ref.query = rest.substr(question);
    return ref;
}

// Returns false when the host is empty or holds a blank or delimiter, or when the port is not a
// number up to 65535 in at most five digits. The url may already be partly filled when it fails.
bool SetAuthority(SiteUrl& url, const std::string& authority) {
    std::string hostPort = authority;
    // The last "@" ends the user info, so an "@" inside a password stays with it.
    const auto at = hostPort.rfind('@');
    if (at != std::string::npos) {
        // Escaped, so that the URL's text reads back the same and a request carries it whole.
        url.userInfo = EncodeUserInfo(hostPort.substr(0, at));
        hostPort = hostPort.substr(at + 1);
    }
    std::string port;
    const auto bracket = hostPort.rfind(']');
    const auto colon = hostPort.rfind(':');
    // A colon counts as the port separator only when it comes after any "]": "[::1]" keeps its
    // colons, while "[::1]:8080" gives port 8080. An empty port, as in "host:", is accepted as the
    // default.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        port = hostPort.substr(colon + 1);
        hostPort = hostPort.substr(0, colon);
    }
    if (hostPort.empty() || hostPort.find_first_of(" \t<>\"\\^`{|}%") != std::string::npos)
        return false;
    url.host = Lower(hostPort);
    if (port.empty())
        return true;
    // The length check keeps stol within range before the 65535 test.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long number = std::stol(port);
    if (number > 65535)
        return false;
    const long standard = url.scheme == "https" ? 443 : 80;
    url.port = number == standard ? std::string() : std::to_string(number);
    return true;
}

std::optional<SiteUrl> Finish(SiteUrl url, const std::string& path, const std::string& query) {
    url.path = RemoveDotSegments(NormalisePathEncoding(path.empty() ? "/" : path));
    // RemoveDotSegments returns "" for "a/.." (nothing kept, no slash), so a leading "/" is forced
    // here.
    if (url.path.empty() || url.path[0] != '/')
        url.path.insert(url.path.begin(), '/');
    url.query = query == "?" ? std::string() : NormaliseQueryEncoding(query);
    return url;
}

// Blanks around a link are not part of it, and line breaks and tabs inside it are dropped, as
// browsers do; the fragment names a place in the page, not a resource.
std::string CleanReference(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    const auto first = out.find_first_not_of(" \f");
    if (first == std::string::npos)
        return {};
    out = out.substr(first, out.find_last_not_of(" \f") - first + 1);
    // The fragment begins at the first "#" after the authority: one in a password is no fragment.
    std::size_t authorityEnd = 0;
    // The "//" opens an authority only when it comes before any other "/", "?" or "#" and stands
    // at the start or right after ":". In "/a//b" the first "/" comes earlier, so no authority is
    // skipped and the search for "#" begins at 0.
    if (const auto slashes = out.find("//"); slashes != std::string::npos &&
                                             out.find_first_of("/?#") == slashes &&
                                             (slashes == 0 || out.compare(slashes - 1, 1, ":") == 0))
        authorityEnd = slashes + 2 + AuthorityLength(std::string_view(out).substr(slashes + 2));
    const auto hash = out.find('#', authorityEnd);
    if (hash != std::string::npos)
        out.resize(hash);
    return out;
}

bool WebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

}  // namespace

// The user info is part of the origin text, so two URLs that differ only in it give different
// texts.
std::string SiteUrl::Origin() const {
    return scheme + "://" + (userInfo.empty() ? "" : userInfo + "@") + host +
           (port.empty() ? "" : ":" + port);
}

std::string SiteUrl::Text() const {
    return Origin() + path + query;
}

std::optional<SiteUrl> ParseSiteUrl(const std::string& text) {
    const Reference ref = SplitReference(CleanReference(text));
    if (!ref.scheme || !WebScheme(*ref.scheme) || !ref.authority)
        return std::nullopt;
    SiteUrl url;
    url.scheme = *ref.scheme;
    if (!SetAuthority(url, *ref.authority))
        return std::nullopt;
    return Finish(url, ref.path, ref.query.value_or(""));
}

std::optional<SiteUrl> ResolveSiteUrl(const SiteUrl& base, const std::string& reference) {
    const std::string cleaned = CleanReference(reference);
    const Reference ref = SplitReference(cleaned);
    if (ref.scheme) {
        // Schemes such as mailto: or javascript: end the resolution here.
        if (!WebScheme(*ref.scheme))
            return std::nullopt;
        // "http:page.html" is the page's own scheme with a relative path (RFC 3986, 5.2.2,
        // the non-strict reading).
        if (ref.authority || *ref.scheme != base.scheme)
            return ParseSiteUrl(cleaned);
    }
    SiteUrl url;
    url.scheme = base.scheme;
    // A reference starting with "//host" takes only the scheme from the base.
    if (ref.authority) {
        if (!SetAuthority(url, *ref.authority))
            return std::nullopt;
        return Finish(url, ref.path, ref.query.value_or(""));
    }
    url.userInfo = base.userInfo;
    url.host = base.host;
    url.port = base.port;
    // An empty path keeps the base path. The query comes from the reference if it has one, else
    // from the base, so "" gives back the base page and "?x" only swaps the query.
    if (ref.path.empty())
        return Finish(url, base.path, ref.query ? *ref.query : base.query);
    if (ref.path[0] == '/')
        return Finish(url, ref.path, ref.query.value_or(""));
    // A relative path joins the base's folder: base "/docs/a.html" and "img/b.png" give
    // "/docs/img/b.png" before dot removal.
    const std::string folder = base.path.substr(0, base.path.rfind('/') + 1);
    return Finish(url, folder + ref.path, ref.query.value_or(""));
}

std::string NormaliseSiteUrl(const std::string& text) {
    const std::optional<SiteUrl> url = ParseSiteUrl(text);
    return url ? url->Text() : std::string();
}

// Only the host is compared; scheme, port and user info play no part.
bool SameSite(const SiteUrl& a, const SiteUrl& b) {
    return a.host == b.host;
}

// A plain prefix test on the path text. Start "/docs/index.html" gives folder "/docs/", so
// "/docs/x" lies under it and "/docsx" does not; a start path of "/" takes every path.
bool UnderStartPath(const SiteUrl& start, const SiteUrl& url) {
    const std::string folder = start.path.substr(0, start.path.rfind('/') + 1);
    return url.path.rfind(folder, 0) == 0;
}
