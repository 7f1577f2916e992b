#pragma once

#include <string>
#include <string_view>
#include <vector>

// A link as a page or a style sheet gives it, with the line it stands on (1 for the first).
struct FoundLink {
    std::string url;
    int line = 0;
};

// The URLs a style sheet loads: every url(...) (quoted or not) and the string of each @import,
// with CSS escapes decoded, in the order they stand. Read by a tokenizer after CSS Syntax Level
// 3, so comments, strings and other functions hold no false links; the url() of an @namespace
// names no resource and is left out. Lines count from firstLine: a <style> element's text
// begins on the line of its tag.
std::vector<FoundLink> ExtractCssLinks(std::string_view css, int firstLine = 1);
