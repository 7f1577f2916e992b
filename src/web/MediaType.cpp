/*
 * Reduces a Content-Type value to its bare lower-case media type and tests it against the types
 * the site crawl reads for links.
 */
#include "web/MediaType.h"

#include <cctype>

std::string MediaTypeOf(const std::string& contentType) {
    // Without a ';', find gives npos and the whole value is kept.
    std::string type = contentType.substr(0, contentType.find(';'));
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = type.find_first_not_of(" \t");
    // An empty or all-blank type gives "".
    if (first == std::string::npos)
        return {};
    // Only spaces and tabs are trimmed, so " Text/HTML ; charset=x" gives "text/html".
    return type.substr(first, type.find_last_not_of(" \t") - first + 1);
}

bool IsPageType(const std::string& contentType) {
    const std::string type = MediaTypeOf(contentType);
    return type == "text/html" || type == "application/xhtml+xml";
}

bool IsStyleSheetType(const std::string& contentType) {
    return MediaTypeOf(contentType) == "text/css";
}

bool IsReadableType(const std::string& contentType) {
    return IsPageType(contentType) || IsStyleSheetType(contentType);
}
