#pragma once

#include <string>

#include "base/AppState.h"
#include "cli/FindingWriter.h"
#include "fls/ScanEndResult.h"

// How a scan's report ends on standard output, after its findings.
struct ScanSummary {
    const char* command = "scan";
    int rows = 0;         // the list's rows, comment rows included
    bool check = false;   // --check: the FLS was never to be rewritten
    std::string problem;  // why the scan failed (status 2), in words; told on standard error too
};

// In text: the counts line ("2 changed, 1 error.") when there was a finding and not quiet. In
// JSON: the summary object (counts, rows, the FLS and log paths, whether each was written,
// exit status). Returns status.
int EndScanReport(const FindingWriter& writer, bool quiet, const AppState& state, const ScanEndResult& result,
                  const ScanSummary& summary, int status);
