/*
 * Gives the path of the last scan's log: WorkFolder followed directly by kLastScanLogName.
 */
#include "shell/AppState.h"

#include "shell/WorkFolder.h"

std::string AppState::LastScanLogPath() const {
    return WorkFolder + kLastScanLogName;
}
