#pragma once

#include <cstdio>
#include <string>

#include "cli/ProgressLine.h"
#include "cli/StandardOutput.h"

// One display message of a scan as a line on out, the progress line erased first. Some messages
// end with CR LF to leave an empty line in the window's display; here they do not.
inline void PrintScanMessage(ProgressLine& progress, const std::string& text, std::FILE* out = stdout) {
    progress.Clear();
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::fprintf(out, "%s\n", line.c_str());
    if (out == stdout)
        FlushStandardOutput();
}

// A failed scan's error text ("Error!", "Wrong type!") is no result: it goes to standard error,
// where the command's own line then names the cause, so the cause is not told twice.
inline void PrintScanFailure(ProgressLine& progress, const std::string& message) {
    PrintScanMessage(progress, message, stderr);
}
