// The full local scan through the real local scan panel of a shown window: every label, the
// bar, the display and the event pump as in production (offscreen unless a display is given).
//   local_panel_bench FLS WORKFOLDER [--quick]
// run-local-bench.sh times it beside md5sum over the same files; panel_vs_cli.sh under Xvfb
// beside dovrex-cli scan. Prints the scan's own wall time in milliseconds (window start-up
// left out) on standard output.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <cstdio>
#include <string>

#include "cli/BatchHost.h"
#include "gui/local/LocalScanPanel.h"
#include "gui/window/FormMain.h"
#include "gui/window/OptionsPanel.h"
#include "gui/window/ProgramFont.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Leaves the user's own settings alone.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: local_panel_bench FLS WORKFOLDER [--quick]\n");
        return 2;
    }
    ApplyProgramFont();
    BatchHost host(std::string(), true);
    FormMain form(&host);
    form.show();
    QApplication::processEvents();

    AppState& state = form.State();
    state.WorkFolder = std::string(argv[2]) + "/";
    state.FlsPath = argv[1];
    state.CheckedFlsPath = argv[1];
    form.fraOptions->checkFileSizeOnly->setChecked(argc > 3 && std::string(argv[3]) == "--quick");
    form.ShowActionPanel(1);
    QElapsedTimer timer;
    timer.start();
    // The scan runs on its worker; the window's loop runs until the panel has shown its end.
    QEventLoop loop;
    QObject::connect(form.fraLMS, &LocalScanPanel::ScanEnded, &loop, &QEventLoop::quit);
    if (form.fraLMS->StartScan())
        loop.exec();
    const LocalScanResult& r = form.fraLMS->LastResult();
    // The last labels reach the screen as well.
    QApplication::processEvents();
    const qint64 elapsed = timer.elapsed();
    std::printf("%lld\n", static_cast<long long>(elapsed));

    const LocalScanPanel& panel = *form.fraLMS;
    std::fprintf(
        stderr, "panel scan: %s, scanned%s, different%s, errors%s\n",
        panel.lblStatusLMS->text().toStdString().c_str(), panel.lblScannedLMS->text().toStdString().c_str(),
        panel.lblDiffsLMS->text().toStdString().c_str(), panel.lblErrorsLMS->text().toStdString().c_str());
    return r.outcome == ScanOutcome::Done ? 0 : 1;
}
