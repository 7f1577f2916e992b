#pragma once

#include "base/AppState.h"
#include "cli/CommandArgs.h"
#include "web/WebRowProbe.h"
#include "web/WebScanRequest.h"

// The web branch of `dovrex-cli scan`: a type 1 or 4 FLS scanned by the web scan engine, with
// the options as flags (--jobs N, --max-time SECONDS, --text-sizes-off, --no-download,
// --forced-errors, --yes). state
// holds the working folder and FlsPath, CheckedFlsPath set to the file. Returns the exit status.
int RunWebScan(const CommandArgs& args, AppState& state);

// How the findings are shown: quiet (no progress, no messages, no counts), JSON Lines, and the
// command the JSON summary names.
struct WebScanOutput {
    bool quiet = false;
    bool json = false;
    const char* command = "scan";
};

// The web scan the request asks for, with its messages on standard output and a progress line;
// SIGINT, SIGTERM and SIGHUP stop it at once. A failure's reason goes to standard error after `name`. Returns
// the exit status: 0, 1 for link errors or different sizes, 2 when the scan failed. Each link
// error, forced error and different size is a finding on standard output once every row is done.
int ScanWebFile(AppState& state, const WebScanRequest& request, const WebProbeSettings& settings,
                bool answerYes, const std::string& name, const WebScanOutput& output = {});
