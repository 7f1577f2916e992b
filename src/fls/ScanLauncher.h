#pragma once

#include <functional>

// Called once when a scan the Main panel started has ended; refresh: it ran to its end and may
// have changed the list Main shows.
using MainScanEnded = std::function<void(bool refresh)>;

// The two scans as the Main panel's Scan command starts them. The window's scan panels implement
// it. The Main controls are disabled before either call and come back through ended.
class ScanLauncher {
public:
    virtual ~ScanLauncher() = default;
    // Types 1 and 4: the call starts the scan, which goes on in socket and timer events after
    // it returns.
    virtual void StartWebScan(MainScanEnded ended) = 0;
    // Types 2 and 3: the call starts the scan, which goes on on a worker thread after it
    // returns.
    virtual void StartLocalScan(MainScanEnded ended) = 0;
};
