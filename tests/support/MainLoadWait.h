#pragma once

#include <chrono>

#include "gui/main/MainPanel.h"
#include "support/EventLoopRun.h"

// Browse and Refresh load the list off the window's thread: runs the window's events until the
// load has been shown; false when it did not end within the bound.
inline bool WaitForMainLoad(const MainPanel& main,
                            std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    return RunEventsUntil([&main] { return !main.LoadRunning(); }, bound);
}
