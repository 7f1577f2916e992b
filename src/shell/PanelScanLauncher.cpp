/*
 * Starts scans by forwarding each request to its panel: a web scan goes to WebScanFromMain on the
 * web scan panel, and a local scan to StartScan on the local scan panel. Both panels are held by
 * reference, so they must outlive the launcher.
 */
#include "shell/PanelScanLauncher.h"

#include "local/LocalScanPanel.h"
#include "web/WebScanPanel.h"

PanelScanLauncher::PanelScanLauncher(WebScanPanel& webScan, LocalScanPanel& localScan)
    : m_webScan(webScan), m_localScan(localScan) {}

void PanelScanLauncher::StartWebScan() {
    m_webScan.WebScanFromMain();
}

void PanelScanLauncher::StartLocalScan() {
    m_localScan.StartScan();
}
