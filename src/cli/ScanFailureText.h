#pragma once

#include <string>

#include "fls/ScanEndResult.h"

// What tells the local and the web scan's failure lines apart.
struct ScanFailureWords {
    const char* erroredItems;  // "files had file errors", "links had link errors"
    const char* wrongType;     // which FLS files this scan takes
    bool needsBaseFolder;      // a type 3 file is scanned against --base FOLDER
};

// The one line on standard error for a scan that ended without its result. rows and errorCount
// are the scan's counts; the cause of a file that could not be read or written (missing, not an
// FLS and which line, permission denied, the disk full) is named where there is one.
std::string ScanFailureText(const ScanEndResult& result, int rows, int errorCount, const std::string& fls,
                            const std::string& logPath, const ScanFailureWords& words);
