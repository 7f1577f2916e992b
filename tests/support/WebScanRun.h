#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/EventLoopRun.h"
#include "web/WebScan.h"

// Starts the scan and runs the event loop until it has ended, at most `bound`. A scan still
// running then fails the test and is stopped.
inline WebScanResult RunWebScan(WebScan& scan, const WebScanRequest& request,
                                std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    // Shared with the callback: a scan that outlives the bound must not write into a dead frame.
    auto result = std::make_shared<std::optional<WebScanResult>>();
    scan.StartWebScan(request, [result](const WebScanResult& end) { *result = end; });
    if (!RunEventsUntil([&] { return result->has_value(); }, bound)) {
        ADD_FAILURE() << "the web scan did not end within " << bound.count() << " ms";
        scan.Stop();
        RunEventsUntil([&] { return result->has_value(); }, std::chrono::seconds(5));
    }
    return result->value_or(WebScanResult());
}
