#include "web/UrlAuthority.h"

#include <curl/curl.h>

#include <QByteArray>

#include <memory>

#include "web/CurlGlobal.h"

namespace {

// Lets unique_ptr free the parsed URL handle on each early return as well as at the end.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL; nothing when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    // The text libcurl hands out is its own allocation: it is copied, then released with
    // curl_free.
    std::string value(text);
    curl_free(text);
    return value;
}

}  // namespace

std::optional<UrlAuthority> ParseUrlAuthority(const std::string& authority) {
    // Only an authority is given: anything that would begin a path makes it none.
    if (authority.empty() || authority.find_first_of("/?#\\") != std::string::npos)
        return std::nullopt;
    EnsureCurlGlobalInit();
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return std::nullopt;
    const std::string text = "http://" + authority + "/";
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlAuthority parts;
    const auto host = Part(url.get(), CURLUPART_HOST);
    if (!host || host->empty())
        return std::nullopt;
    parts.host = *host;
    parts.address = parts.host;
    // Example: host "[::1]" (5 characters) gives address "::1"; a host without brackets is used as
    // it is.
    if (parts.address.size() > 2 && parts.address.front() == '[' && parts.address.back() == ']')
        parts.address = parts.address.substr(1, parts.address.size() - 2);
    // With no port in the text the part is absent, and port keeps its -1.
    if (const auto port = Part(url.get(), CURLUPART_PORT))
        parts.port = std::stoi(*port);  // the parser took digits up to 65535 only
    if (const auto user = Part(url.get(), CURLUPART_USER)) {
        parts.userInfo = *user;
        // userInfo keeps the escapes as written; the decoded user falls back to the raw text when
        // decoding fails.
        parts.user = Part(url.get(), CURLUPART_USER, CURLU_URLDECODE).value_or(*user);
        if (const auto password = Part(url.get(), CURLUPART_PASSWORD)) {
            parts.userInfo += ":" + *password;
            parts.password = Part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE).value_or(*password);
        }
    }
    return parts;
}

std::string BasicCredentials(const std::string& user, const std::string& password) {
    const std::string pair = user + ":" + password;
    return QByteArray(pair.data(), static_cast<qsizetype>(pair.size())).toBase64().toStdString();
}

Result<WebLink, LinkReadError> ReadWebLink(const std::string& link) {
    WebLink read;
    read.scheme = SchemeOf(link);
    if (read.scheme == LinkScheme::Other)
        return MakeUnexpected(LinkReadError::NotWebScheme);
    const LinkParts parts = SplitLink(link);
    // The user part goes to the parser escaped, so an "@", "#" or "?" in a password stays in it.
    std::string authority(parts.hostPort);
    if (parts.hasUserInfo)
        authority = EncodeUserInfo(parts.userInfo) + "@" + authority;
    std::optional<UrlAuthority> parsed = ParseUrlAuthority(authority);
    if (!parsed)
        return MakeUnexpected(LinkReadError::Unreadable);
    read.authority = std::move(*parsed);
    read.pathQuery = std::string(parts.pathQuery);
    return read;
}
