#pragma once

#include <functional>
#include <string>

#include "fls/ScanEnding.h"
#include "web/LinkFault.h"
#include "web/WebLabels.h"
#include "web/WebScanLog.h"

struct WebScanResult : ScanEndResult {
    int rows = 0;  // T, comment rows included
    int flsType = 0;
    WebScanCounters counters;
    int contentChanged = 0;  // rows whose content changed at the same size
};

// Called once at the end of a web scan with its result.
using WebScanFinished = std::function<void(const WebScanResult&)>;

// What a web scan reports while it runs; every call has an empty default. Its messages, status
// word ("Scanning...", "Done.", "Stopped.", "Canceled.", "Error!") and running state (true when the
// rows start: Stop on, View buttons and the force-error and download boxes off) come through
// ScanEndSink.
class WebScanObserver : public ScanEndSink {
public:
    // The scan starts: display emptied, labels back to their idle texts.
    virtual void OnReset() {}
    // A row has finished: the counters, the percent and the row's URL.
    virtual void OnRowFinished(const WebRowProgress& /*progress*/) {}
    // Row row's link is a link error ("ERROR" in the FLS and the log), for this cause (code None
    // when the probe knows none). The item is as it stands in the FLS: a password in it is masked
    // wherever it is shown.
    virtual void OnLinkError(int /*row*/, const std::string& /*item*/, const LinkFault& /*fault*/) {}
    // Row row's link has the same size as before and another content (a scan that watches
    // contents): its ETag, Last-Modified or body's MD5 differ from those the journal kept.
    virtual void OnContentChanged(int /*row*/, const std::string& /*item*/) {}
    // The scan is over; View log and View output come on when the outcome is Done.
    virtual void OnFinished(const WebScanResult& /*result*/) {}
};
