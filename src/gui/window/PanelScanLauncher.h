#pragma once

#include "fls/ScanLauncher.h"

class LocalScanPanel;
class WebScanPanel;

// The scans as the Main panel's Scan command starts them: each runs on its own panel.
class PanelScanLauncher : public ScanLauncher {
public:
    PanelScanLauncher(WebScanPanel& webScan, LocalScanPanel& localScan);

    void StartWebScan(MainScanEnded ended) override;
    void StartLocalScan(MainScanEnded ended, LocalScanMode mode) override;

private:
    WebScanPanel& m_webScan;
    LocalScanPanel& m_localScan;
};
