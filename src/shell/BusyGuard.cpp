/*
 * Tells whether an operation is already running. If one is, it shows kBusyMessage through the host
 * and returns true, so the caller can refuse to start another.
 */
#include "shell/BusyGuard.h"

#include "shell/AppState.h"
#include "shell/Host.h"

bool BusyGuard(const AppState& state, Host& host) {
    if (state.running == RunningOperation::None)
        return false;
    host.ShowMessage(kBusyMessage);
    return true;
}
