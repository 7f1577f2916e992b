#pragma once

#include <QLabel>

#include "fls/ScanLauncher.h"

class LocalScanPanel;
class WindowServices;

// The scans as the Main panel's Scan command starts them. The local scan runs on its panel.
// The web scan engine is not built yet: the web scan panel reports "Error!" in its status line,
// and what a finished web scan hands back (the Main controls, ScanFromMain) is handed back at once.
class PendingScanLauncher : public ScanLauncher {
public:
    // Puts a status line into the web scan panel.
    PendingScanLauncher(WindowServices& window, QWidget* webScanPanel, LocalScanPanel& localScan);

    void StartWebScan() override;
    // Runs the local scan to its end; Main is refreshed afterwards when the scan changed what it shows.
    void StartLocalScan() override;

    QLabel* lblStatusWMS;

private:
    WindowServices& m_window;
    LocalScanPanel& m_localScan;
};
