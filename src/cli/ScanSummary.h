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

// In text, unless quiet: the counts line ("2 changed, 1 error.") when there was a finding, then
// the list's SHA-256 as `sha256sum --tag` writes it. In JSON: the summary object (counts, rows,
// the FLS and log paths, the list's SHA-256, whether each was written, exit status). Returns
// status.
// "SHA256 (PATH) = HEX": the line `sha256sum -c` checks.
std::string ListDigestLine(const std::string& path, const std::string& sha256);

int EndScanReport(const FindingWriter& writer, bool quiet, const AppState& state, const ScanEndResult& result,
                  const ScanSummary& summary, int status);
