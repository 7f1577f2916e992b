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

// The web scan the request asks for, with its messages on standard output and a progress line;
// SIGINT, SIGTERM and SIGHUP stop it at once. A failure's reason goes to standard error after `name`. Returns
// the exit status: 0, 1 for link errors or different sizes, 2 when the scan failed. Quiet shows
// no progress and no counts.
int ScanWebFile(AppState& state, const WebScanRequest& request, const WebProbeSettings& settings,
                bool answerYes, const std::string& name, bool quiet = false);
