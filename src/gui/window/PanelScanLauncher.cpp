#include "gui/window/PanelScanLauncher.h"

#include "gui/local/LocalScanPanel.h"
#include "gui/web/WebScanPanel.h"

PanelScanLauncher::PanelScanLauncher(WebScanPanel& webScan, LocalScanPanel& localScan)
    : m_webScan(webScan), m_localScan(localScan) {}

void PanelScanLauncher::StartWebScan() {
    m_webScan.WebScanFromMain();
}

void PanelScanLauncher::StartLocalScan() {
    m_localScan.StartScan();
}
