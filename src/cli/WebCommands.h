#pragma once

#include "base/AppState.h"
#include "cli/CommandArgs.h"

// The web commands need the network libraries (Qt Network, libcurl and all they load), whose
// loading would make up most of a local command's start. So they live in a program of their
// own, dovrex-cli-web, the whole command line with the network libraries linked; dovrex-cli
// hands a web command over to it with the same arguments, and links the functions below as
// hand-overs. dovrex-cli-web links them as the commands themselves.

// The web branch of `scan`, for a type 1 or 4 FLS. argv is scan's own (argv[0] is "scan");
// args and state are what scan made of it. Returns the exit status.
int RunWebScanBranch(int argc, char** argv, const CommandArgs& args, AppState& state);

// `create --site`: argv is create's own (argv[0] is "create"). Returns the exit status.
int RunCreateSite(int argc, char** argv);
// `new --site`: argv is new's own (argv[0] is "new"). Returns the exit status.
int RunNewSite(int argc, char** argv);

// `probe` and `links` are declared with the other commands in Commands.h.
