#pragma once

#include "fls/ScanLauncher.h"

class LocalScanPanel;
class WebScanPanel;

// The scans as the Main panel's Scan command starts them: each runs on its own panel.
class PanelScanLauncher : public ScanLauncher {
public:
    PanelScanLauncher(WebScanPanel& webScan, LocalScanPanel& localScan);

    // Starts the web scan; when it ends, it refreshes Main and hands its controls back itself.
    void StartWebScan() override;
    // Starts the local scan; when it ends, it refreshes Main and hands its controls back itself.
    void StartLocalScan() override;

private:
    WebScanPanel& m_webScan;
    LocalScanPanel& m_localScan;
};
