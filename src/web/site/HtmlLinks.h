#pragma once

#include <string>
#include <vector>

#include "web/site/CssLinks.h"

// The links of an HTML page as its elements give them, in document order, each with its line:
// a href, area href, link href, img src and every srcset candidate, source src and srcset,
// script src, iframe src, frame src, embed src, object data, video src and poster, audio src,
// track src, input src; the URL of a <meta http-equiv=refresh>; the url()s and @imports of
// <style> elements and style attributes (see ExtractCssLinks); and the href of the first <base>,
// which the links resolve against. Read by a tokenizer after HTML's own, tags only: text,
// comments and the text of script-like elements hold no links, markup left open costs nothing,
// and no tree is built, so a page costs little more memory than its text. The links keep
// their fragments.
struct HtmlLinks {
    std::string base;  // "" without a <base href>
    std::vector<FoundLink> links;
    // The anchors a fragment may name: every element's id and every <a>'s name, in document order.
    std::vector<std::string> anchors;
};

// The links' bytes are read in the charset the HTTP header names (headerCharset), else the one
// a <meta> in the first 1024 bytes names, else kept as they stand (see PageCharset).
HtmlLinks ExtractHtmlLinks(const std::string& html, const std::string& headerCharset = {});

// The URLs of a srcset attribute: each candidate's URL, without its width or density.
std::vector<std::string> SrcsetUrls(const std::string& srcset);

// The URL of a refresh's content ("5; url=next.html"), or "" when it names none.
std::string RefreshUrl(const std::string& content);
