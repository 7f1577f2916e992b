#include "base/MaskedUrl.h"

std::string MaskedUrl(const std::string& url) {
    // The authority begins after "://" when the scheme comes before any path, else at the start
    // (a type 1 link), and ends where the path, query or fragment begins.
    std::size_t begin = 0;
    const auto scheme = url.find("://");
    const auto firstEnd = url.find_first_of("/?#\\");
    if (scheme != std::string::npos && (firstEnd == std::string::npos || scheme < firstEnd))
        begin = scheme + 3;
    auto end = url.find_first_of("/?#\\", begin);
    if (end == std::string::npos)
        end = url.size();
    // The host follows the last "@" of the authority; the user part ends at its first ":".
    const auto at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < begin)
        return url;
    const auto colon = url.find(':', begin);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}
