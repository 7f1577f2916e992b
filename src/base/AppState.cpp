#include "base/AppState.h"

#include "base/WorkFolder.h"

std::string AppState::LastScanLogPath() const {
    return WorkFolder + kLastScanLogName;
}
