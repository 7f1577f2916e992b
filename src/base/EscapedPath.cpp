/*
 * Escapes line breaks, backslashes and NULs so a path prints on one line; PrintablePath prefixes
 * the mark when anything was escaped.
 */
#include "base/EscapedPath.h"

#include <string_view>

PrintedPath EscapePath(const std::string& path) {
    // The explicit length 3 keeps the NUL in the search set.
    if (path.find_first_of(std::string_view("\n\\\0", 3)) == std::string::npos)
        return {path, false};
    PrintedPath printed{{}, true};
    printed.text.reserve(path.size() + 8);
    for (const char c : path) {
        if (c == '\n')
            printed.text += "\\n";
        else if (c == '\\')
            printed.text += "\\\\";
        else if (c == '\0')
            printed.text += "\\0";
        else
            printed.text += c;
    }
    return printed;
}

std::string PrintablePath(const std::string& path) {
    PrintedPath printed = EscapePath(path);
    return printed.escaped ? "\\" + printed.text : printed.text;
}
