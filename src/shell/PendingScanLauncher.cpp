#include "shell/PendingScanLauncher.h"

#include "fls/MainPanelCore.h"
#include "local/LocalScanPanel.h"
#include "shell/WindowServices.h"

PendingScanLauncher::PendingScanLauncher(WindowServices& window, QWidget* webScanPanel,
                                         LocalScanPanel& localScan)
    : lblStatusWMS(new QLabel(webScanPanel)), m_window(window), m_localScan(localScan) {
    lblStatusWMS->setObjectName("lblStatusWMS");
    lblStatusWMS->setGeometry(8, 289, 449, 16);
}

void PendingScanLauncher::StartWebScan() {
    lblStatusWMS->setText(kStatusError);
    // A web scan hands the Main panel back itself when it ends.
    m_window.State().ScanFromMain = false;
    m_window.SetMainControls(true);
}

void PendingScanLauncher::StartLocalScan() {
    // The Scan command hands the Main panel back after a local scan returns.
    m_localScan.RunScan();
}
