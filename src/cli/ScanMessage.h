#pragma once

#include <cstdio>
#include <string>

#include "cli/ProgressLine.h"

// One display message of a scan as a line on standard output, the progress line erased first.
// Some messages end with CR LF to leave an empty line in the window's display; here they do not.
inline void PrintScanMessage(ProgressLine& progress, const std::string& text) {
    progress.Clear();
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
