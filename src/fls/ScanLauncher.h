#pragma once

// The two scans as the Main panel's Scan command starts them. The local and web scan engines
// implement it. ScanFromMain is set and the Main controls are disabled before either call.
class ScanLauncher {
public:
    virtual ~ScanLauncher() = default;
    // Types 1 and 4: the call starts the scan, which goes on in socket and timer events after
    // it returns. The scan itself re-enables the Main controls and clears ScanFromMain when it
    // ends.
    virtual void StartWebScan() = 0;
    // Types 2 and 3: the call starts the scan, which goes on on a worker thread after it
    // returns, and ends as the web scan does.
    virtual void StartLocalScan() = 0;
};
