#include "shell/PendingScanLauncher.h"

#include "fls/MainPanelCore.h"
#include "shell/WindowServices.h"

namespace {
QLabel* MakeStatusLine(QWidget* panel, const char* name) {
    auto* label = new QLabel(panel);
    label->setObjectName(name);
    label->setGeometry(8, 289, 449, 16);
    return label;
}
}  // namespace

PendingScanLauncher::PendingScanLauncher(WindowServices& window, QWidget* webScanPanel,
                                         QWidget* localScanPanel)
    : lblStatusWMS(MakeStatusLine(webScanPanel, "lblStatusWMS")),
      lblStatusLMS(MakeStatusLine(localScanPanel, "lblStatusLMS")),
      m_window(window) {}

void PendingScanLauncher::StartWebScan() {
    lblStatusWMS->setText(kStatusError);
    // A web scan hands the Main panel back itself when it ends.
    m_window.State().ScanFromMain = false;
    m_window.SetMainControls(true);
}

void PendingScanLauncher::StartLocalScan() {
    // The Scan command hands the Main panel back after a local scan returns.
    lblStatusLMS->setText(kStatusError);
}
