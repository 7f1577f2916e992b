#pragma once

#include "cli/CommandArgs.h"
#include "shell/AppState.h"

// The web branch of `dovrex-cli scan`: a type 4 FLS scanned by the web scan engine, with the
// options as flags (--jobs N, --text-sizes-off, --no-download, --yes). state holds the working
// folder and FlsPath, CheckedFlsPath set to the file. Returns the exit status.
int RunWebScan(const CommandArgs& args, AppState& state);

// Whether any option of the web branch was given.
bool HasWebScanOptions(const CommandArgs& args);
