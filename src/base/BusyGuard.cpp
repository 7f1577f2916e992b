/*
 * Refuses a new action while RunningOperation isn't None, telling the user through the host.
 */
#include "base/BusyGuard.h"

#include "base/AppState.h"
#include "base/Host.h"

bool BusyGuard(const AppState& state, Host& host) {
    if (state.running == RunningOperation::None)
        return false;
    host.ShowMessage(kBusyMessage);
    return true;
}
