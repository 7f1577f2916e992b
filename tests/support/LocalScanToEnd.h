#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "gui/local/LocalScanPanel.h"
#include "support/EventLoopRun.h"

// Runs start (which starts the panel's scan, itself or through a command) and then the window's
// events until the panel says the scan has ended; false when it did not within the bound.
inline bool LocalScanEndsAfter(LocalScanPanel& panel, const std::function<bool()>& start) {
    bool ended = false;
    const QMetaObject::Connection connection =
        QObject::connect(&panel, &LocalScanPanel::ScanEnded, [&ended] { ended = true; });
    const bool started = start();
    const bool done = started && RunEventsUntil([&ended] { return ended; }, std::chrono::minutes(2));
    QObject::disconnect(connection);
    return done;
}

// The panel's scan run to its end (a scan that cannot start ends at once); the outcome it left.
inline LocalScanResult LocalScanToEnd(LocalScanPanel& panel) {
    bool started = false;
    const bool ended = LocalScanEndsAfter(panel, [&] { return started = panel.StartScan(); });
    EXPECT_EQ(ended, started);
    return panel.LastResult();
}
