#pragma once

#include <string>

// A path as the command line prints it. As md5sum does, a path holding a line break or a
// backslash is escaped ("\n" and "\\") and marked by one backslash in front, so that every path
// stays on one line and a script can tell the escaped ones and read them back. A NUL byte, which
// a row of a hand-edited list may hold, is written "\0".
struct PrintedPath {
    std::string text;      // the path, escaped when it had to be, without the mark
    bool escaped = false;  // the line (or the path in a message) takes the mark in front
};

PrintedPath EscapePath(const std::string& path);

// The path with its mark in front when escaped: for a path on a line of its own or in a message.
std::string PrintablePath(const std::string& path);
