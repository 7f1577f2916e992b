#pragma once

#include <string>
#include <vector>

// The links of an HTML page as its elements give them, in document order: a href, area href,
// link href, img src, script src, source src, iframe src, frame src; and the href of the first
// <base>, which the links resolve against. Read by libxml2's HTML parser, which recovers from
// broken markup as browsers do.
struct HtmlLinks {
    std::string base;  // "" without a <base href>
    std::vector<std::string> links;
};

HtmlLinks ExtractHtmlLinks(const std::string& html);
