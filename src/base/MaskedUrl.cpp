#include "base/MaskedUrl.h"

#include "base/LinkParts.h"

std::string MaskedUrl(const std::string& url) {
    // A comment row's "#" is no part of the link behind it.
    const std::size_t begin = url.find_first_not_of('#');
    if (begin == std::string::npos)
        return url;
    const LinkParts parts = SplitLink(std::string_view(url).substr(begin));
    if (!parts.hasUserInfo)
        return url;
    const auto colon = parts.userInfo.find(':');
    if (colon == std::string_view::npos)
        return url;
    // The user part ends right before the host, its "@" at hostBegin - 1.
    const std::size_t passwordBegin = begin + (parts.hostBegin - 1 - parts.userInfo.size()) + colon + 1;
    return url.substr(0, passwordBegin) + "***" + url.substr(begin + parts.hostBegin - 1);
}
