/*
 * Escapes the newlines and backslashes in a path so it prints on one line, and records whether
 * anything changed.
 */
#include "cli/EscapedPath.h"

PrintedPath EscapePath(const std::string& path) {
    if (path.find_first_of("\n\\") == std::string::npos)
        return {path, false};
    PrintedPath printed{{}, true};
    printed.text.reserve(path.size() + 8);
    for (const char c : path) {
        if (c == '\n')
            printed.text += "\\n";
        else if (c == '\\')
            printed.text += "\\\\";
        else
            printed.text += c;
    }
    return printed;
}

std::string PrintablePath(const std::string& path) {
    PrintedPath printed = EscapePath(path);
    // The leading backslash marks the text as escaped, unlike a path printed as it stands.
    return printed.escaped ? "\\" + printed.text : printed.text;
}
