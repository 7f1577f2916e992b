#pragma once

#include <functional>

// Called once when a scan the Main panel started has ended; refresh: it ran to its end and may
// have changed the list Main shows.
using MainScanEnded = std::function<void(bool refresh)>;

// What a local scan from Main does with what it measured.
enum class LocalScanMode {
    Scan,       // the Scan command: the fresh values are written into the list when they changed
    Check,      // Check only: reported and logged, the list left as it was (scan --check)
    AcceptAll,  // Accept all changes: what the command line's update does, in one step
};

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
    virtual void StartLocalScan(MainScanEnded ended, LocalScanMode mode) = 0;
};
