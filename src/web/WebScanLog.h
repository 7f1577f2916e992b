#pragma once

#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "fls/FlsFile.h"

// The counters of a web scan, as its log and its labels show them.
struct WebScanCounters {
    int ErrorCount = 0;        // rows that ended as "ERROR"
    int DiffCount = 0;         // rows whose new text differs from the previous one
    int UnknownCount = 0;      // rows whose new value is a size of 0
    int AppCount = 0;          // type 1 outcomes with an application content type
    int ForcedCount = 0;       // rows that ended as "FORCED-ERROR"
    int RetryCount = 0;        // repeated type 1 requests
    std::vector<int> LogList;  // rows for the log, in the order they were added
};

// Writes the last-scan log of a web scan into the writer (opened here, made for the log's path),
// to be committed by the caller: "Type",4 for type 4, the six count records, then Item, new value
// and previous value of every row in LogList. rows is T, every row of the table. Until the commit
// the previous log stays as it was.
FlsWriteResult WriteWebScanLog(AtomicFileWriter& writer, const FlsTable& table, int rows,
                               const WebScanCounters& counters);
