#pragma once

#include <cstdint>
#include <string>

// The label texts of the web scan panel, made from the facts the web scan hands out. The panel
// shows exactly these.

inline constexpr const char* kUrlFolderPlaceholder = "<URL - Folder>";
inline constexpr const char* kUrlFilePlaceholder = "<URL - File>";

// The folder and file parts of the URL of the row just finished, as the probes split it.
struct UrlLabels {
    std::string folder;  // lblURLWMS
    std::string file;    // lblFnameWMS
};

struct WebScanLabels {
    UrlLabels url;
    std::string scanned;   // lblScannedWMS
    std::string errors;    // lblErrorsWMS
    std::string diffs;     // lblDiffsWMS
    std::string unknown;   // lblUnknownWMS
    std::string apps;      // lblAppsWMS
    std::string forced;    // lblForcedErrorsWMS
    std::string repeated;  // lblRepeatedWMS
    std::string percent;   // lblPercNumWMS
    int barTwips = 0;      // width of shpPercentsWMS
    int percentValue = 0;  // the number behind percent
};

// Type 1: the item up to and including its last "/" and the rest, each after one blank; no
// folder label when the item has no "/".
UrlLabels Type1UrlLabels(const std::string& item);

// Type 4: scheme, host, ":port" when one was named, and the path up to its last "/"; the rest of
// the path is the file.
UrlLabels Type4UrlLabels(const std::string& scheme, const std::string& host, std::uint16_t port,
                         const std::string& path);

// The labels between scans: " n/a", the URL placeholders, "0%" and an empty bar.
WebScanLabels IdleWebLabels();

// The counters behind the labels when a row has finished.
struct WebLabelCounts {
    int finishedRows = 0;
    int rows = 0;  // T: every row of the table, comment rows included
    int errorCount = 0;
    int diffCount = 0;
    int unknownCount = 0;
    int appCount = 0;
    int forcedCount = 0;
    int retryCount = 0;
};

// What the web scan hands out when a row has finished: numbers and the URL's parts.
struct WebRowProgress {
    WebLabelCounts counts;
    int percent = 0;  // finishedRows * 100 / rows, a half rounded to even
    UrlLabels url;    // of the row; a comment row repeats the URL of the row before it
    int flsType = 0;
    bool forcedErrors = false;  // type 1 in force-error mode
    bool clipboardScan = false;
};

// The labels after a row has finished. flsType 1 shows Applications; Forced errors are shown for
// type 1 in force-error mode or in a clipboard scan; a clipboard scan shows no different sizes.
WebScanLabels FinishedRowLabels(const WebRowProgress& progress);
