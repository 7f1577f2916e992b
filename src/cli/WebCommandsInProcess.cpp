// dovrex-cli-web: the web commands run here, in this process.
#include "cli/CmdScanWeb.h"
#include "cli/WebCommands.h"

int RunWebScanBranch(int, char**, const CommandArgs& args, AppState& state) {
    return RunWebScan(args, state);
}
