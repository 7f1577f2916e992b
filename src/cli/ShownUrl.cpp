#include "cli/ShownUrl.h"

std::string ShownUrl(const std::string& url) {
    // The user information ends at the last "@" before the path; its password follows the first ":".
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t pathStart = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < start)
        return url;
    const std::size_t colon = url.find(':', start);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}
