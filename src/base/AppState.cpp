/*
 * Chooses the last-scan log: LogPath when set, else one inside WorkFolder.
 */
#include "base/AppState.h"

#include "base/WorkFolder.h"

std::string AppState::LastScanLogPath() const {
    if (!LogPath.empty())
        return LogPath;
    return WorkFolder + kLastScanLogName;
}
