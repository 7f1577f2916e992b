#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter-case-blind searches over bytes, as the type 1 probe and the clipboard scan compare
// ("200 OK" in any case, "Content-Length:" in any case, "HTTP://" like "http://"). Only ASCII
// letters fold; other bytes compare as they are.

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of `lowerNeedle` (written in lower case) in `text` in any letter case, or npos.
inline std::size_t FindLower(std::string_view text, std::string_view lowerNeedle, std::size_t from = 0) {
    if (from > text.size())
        return std::string_view::npos;
    const auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), lowerNeedle.begin(),
                    lowerNeedle.end(), [](char a, char b) { return LowerAscii(a) == b; });
    return it == text.end() && !lowerNeedle.empty() ? std::string_view::npos
                                                    : static_cast<std::size_t>(it - text.begin());
}

inline bool ContainsLower(std::string_view text, std::string_view lowerNeedle) {
    return FindLower(text, lowerNeedle) != std::string_view::npos;
}

inline bool StartsWithLower(std::string_view text, std::string_view lowerNeedle) {
    return text.size() >= lowerNeedle.size() &&
           FindLower(text.substr(0, lowerNeedle.size()), lowerNeedle) == 0;
}
