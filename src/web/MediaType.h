#pragma once

#include <string>

// The media type of a Content-Type value: lower case, without its parameters and blanks
// ("Text/HTML; charset=utf-8" gives "text/html").
std::string MediaTypeOf(const std::string& contentType);

// An HTML page (text/html or application/xhtml+xml), read by the site crawl for its links.
bool IsPageType(const std::string& contentType);
// A style sheet (text/css), read by the site crawl for its url() and @import.
bool IsStyleSheetType(const std::string& contentType);
// Either: what the site crawl reads for links.
bool IsReadableType(const std::string& contentType);
