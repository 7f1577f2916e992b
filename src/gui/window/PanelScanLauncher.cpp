/*
 * Forwards scans asked for from Main to the web or local scan panel, handing on the callback that
 * runs when the scan ends.
 */
#include "gui/window/PanelScanLauncher.h"

#include "gui/local/LocalScanPanel.h"
#include "gui/web/WebScanPanel.h"

PanelScanLauncher::PanelScanLauncher(WebScanPanel& webScan, LocalScanPanel& localScan)
    : m_webScan(webScan), m_localScan(localScan) {}

void PanelScanLauncher::StartWebScan(MainScanEnded ended) {
    m_webScan.WebScanFromMain(std::move(ended));
}

void PanelScanLauncher::StartLocalScan(MainScanEnded ended, LocalScanMode mode) {
    // AcceptAll runs an update; every other mode runs a scan, with Check passed as a flag.
    if (mode == LocalScanMode::AcceptAll)
        m_localScan.StartUpdate(std::move(ended));
    else
        m_localScan.StartScan(std::move(ended), mode == LocalScanMode::Check);
}
