#pragma once

#include <functional>
#include <string>

#include "fls/ScanEnding.h"
#include "web/WebLabels.h"
#include "web/WebScanLog.h"

struct WebScanResult : ScanEndResult {
    int rows = 0;  // T, comment rows included
    int flsType = 0;
    WebScanCounters counters;
};

// Called once at the end of a web scan with its result.
using WebScanFinished = std::function<void(const WebScanResult&)>;

// What a web scan reports while it runs; every call has an empty default. Its messages, status
// word ("Scanning...", "Done.", "Stopped.", "Canceled.", "Error!") and running state (true when the
// rows start: Stop on, View buttons and the force-error and download boxes off) come through
// ScanEndSink.
class WebScanObserver : public ScanEndSink {
public:
    // The scan starts: display emptied.
    virtual void OnReset() {}
    // Every label of the panel, with the exact texts to show.
    virtual void OnLabels(const WebScanLabels& /*labels*/) {}
    // The scan is over; View log and View output come on when the outcome is Done.
    virtual void OnFinished(const WebScanResult& /*result*/) {}
};
