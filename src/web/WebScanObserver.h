#pragma once

#include <string>

#include "local/LocalScan.h"
#include "web/WebLabels.h"
#include "web/WebScanLog.h"

struct WebScanResult {
    ScanOutcome outcome = ScanOutcome::Error;
    std::string errorMessage;  // the message of an error end
    int rows = 0;              // T, comment rows included
    int flsType = 0;
    WebScanCounters counters;
    bool logWritten = false;
    bool flsRewritten = false;
    // A scan started from the Main panel has changed what Main shows: run its Refresh action.
    bool refreshMain = false;
};

// What a web scan reports while it runs; every call has an empty default.
class WebScanObserver {
public:
    virtual ~WebScanObserver() = default;
    // The scan starts: display emptied.
    virtual void OnReset() {}
    // Every label of the panel, with the exact texts to show.
    virtual void OnLabels(const WebScanLabels& /*labels*/) {}
    // One display message, exactly the scan's own text; some end with CR LF.
    virtual void OnMessage(const std::string& /*text*/) {}
    // "Scanning...", "Done.", "Stopped.", "Canceled.", "Error!".
    virtual void OnStatus(const std::string& /*status*/) {}
    // true when the rows start (Stop on, View buttons and the force-error and download boxes
    // off), false when the scan is no longer running.
    virtual void OnRunning(bool /*running*/) {}
    // The scan is over; View log and View output come on when the outcome is Done.
    virtual void OnFinished(const WebScanResult& /*result*/) {}
};
