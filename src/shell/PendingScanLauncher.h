#pragma once

#include <QLabel>

#include "fls/ScanLauncher.h"

class WindowServices;

// Stands in for the scan engines until they are built: the chosen scan panel reports "Error!" in
// its status line, and whatever a finished scan hands back (the Main controls, ScanFromMain) is
// handed back at once. Each half goes when its engine arrives.
class PendingScanLauncher : public ScanLauncher {
public:
    // Puts a status line into each scan panel.
    PendingScanLauncher(WindowServices& window, QWidget* webScanPanel, QWidget* localScanPanel);

    void StartWebScan() override;
    void StartLocalScan() override;

    QLabel* lblStatusWMS;
    QLabel* lblStatusLMS;

private:
    WindowServices& m_window;
};
