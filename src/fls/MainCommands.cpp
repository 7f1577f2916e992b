#include "fls/MainCommands.h"

#include <optional>
#include <string>

#include "base/AppState.h"
#include "base/AtomicFile.h"
#include "base/BusyGuard.h"
#include "base/Host.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/MainPanelCore.h"
#include "fls/MainWindowLink.h"
#include "fls/ScanLauncher.h"
#include "fls/ShowReport.h"

namespace {
constexpr int kWebScanPanel = 0;
constexpr int kLocalScanPanel = 1;
}  // namespace

MainCommands::MainCommands(MainPanelCore& core, ScanLauncher* scans)
    : m_core(core), m_scans(scans), m_edits(core) {}

void MainCommands::Run(int index) {
    switch (static_cast<MainCommand>(index)) {
        case MainCommand::Scan:
            return Scan();
        case MainCommand::ShowDifferences:
            return ShowReport(ReportKind::Differences);
        case MainCommand::ShowErrors:
            return ShowReport(ReportKind::Errors);
        case MainCommand::ShowComments:
            return ShowReport(ReportKind::Comments);
        case MainCommand::ShowZeroSizes:
            return ShowReport(ReportKind::ZeroSizes);
        case MainCommand::ShowForcedErrors:
            return ShowReport(ReportKind::ForcedErrors);
        case MainCommand::Swap:
            return m_edits.Swap();
        case MainCommand::RemoveDuplicates:
            return m_edits.RemoveDuplicates();
        case MainCommand::AddFls:
            return m_edits.AddFls();
        case MainCommand::RemoveErrorRows:
            return m_edits.RemoveErrorRows();
        case MainCommand::LoadLastLog:
            return m_core.LoadLastLog();
    }
}

void MainCommands::Scan() {
    // The facts and the type must describe the file on disk at this moment.
    m_core.Refresh();
    AppState& state = m_core.State();
    if (BusyGuard(state, m_core.HostSeam()))
        return;
    m_core.Model().SetStatus({});
    if (!m_core.MainPanelReady())
        return;
    m_core.SetMainControls(false);
    state.FlsPath = state.CheckedFlsPath;
    state.ScanFromMain = true;
    const bool web = IsWebType(state.table.FlsType);
    m_core.Window().ShowActionPanel(web ? kWebScanPanel : kLocalScanPanel);
    if (m_scans == nullptr) {
        // No scan engine to hand over to: leave nothing marked as running.
        state.ScanFromMain = false;
        m_core.SetMainControls(true);
        return;
    }
    // Either scan hands the Main controls back and clears ScanFromMain when it ends.
    if (web)
        m_scans->StartWebScan();
    else
        m_scans->StartLocalScan();
}

void MainCommands::ShowReport(ReportKind kind) {
    if (m_core.RefuseWhenBusy())
        return;
    MainPanelModel& model = m_core.Model();
    model.SetStatus({});
    if (!m_core.MainPanelReady())
        return;
    m_core.BeginCommand();
    const FlsResult read = m_core.OpenFls(FlsSource::ReloadChecked(), 0);
    if (!read)
        return m_core.FailCommand();
    const int rows = *read;

    AppState& state = m_core.State();
    if (const std::optional<std::string> nothing = NothingToShowStatus(kind, model, state.table.FlsType)) {
        m_core.StatusWithBeep(*nothing);
        m_core.SetMainControls(true);
        return;
    }

    const std::string path = ShowReportPath(state.WorkFolder);
    if (path.empty())
        return m_core.FailCommand();
    EnsureWorkFolder(state.WorkFolder);
    DeleteShowReport(state.WorkFolder);
    if (!WriteFileAtomically(path, ShowReportText(kind, model, state.table, rows)))
        return m_core.FailCommand();
    // A report nothing could open has not been shown: the user was told, and it is no "Done.".
    if (!ViewFile(m_core.HostSeam(), path))
        return m_core.FailCommand();
    m_core.SetMainControls(true);
    model.SetStatus(kStatusDone);
}
