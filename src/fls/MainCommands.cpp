/*
 * Turns the Main panel's Run button into actions: Run maps a command index to a scan, a report, an
 * edit from EditCommands or a call on the core. Scan and the Show commands share one shape: refuse
 * when busy or when the panel holds no list that passed its check, turn the controls off, then
 * hand the work to MainPanelCore. Reports are built in the job runner's body from values copied
 * beforehand. The continuation then runs on the window's thread, opens the file, and either shows
 * Done or fails the command; every continuation here turns the controls back on.
 */
#include "fls/MainCommands.h"

#include <memory>
#include <optional>
#include <string>

#include "base/AppState.h"
#include "base/AtomicFile.h"
#include "base/BusyGuard.h"
#include "base/Host.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/HistoryText.h"
#include "fls/ListJournal.h"
#include "fls/MainPanelCore.h"
#include "fls/MainWindowLink.h"
#include "fls/PickFile.h"
#include "fls/ScanLauncher.h"
#include "fls/ShowReport.h"

namespace {
constexpr int kWebScanPanel = 0;
constexpr int kLocalScanPanel = 1;
}  // namespace

MainCommands::MainCommands(MainPanelCore& core, ScanLauncher* scans)
    : m_core(core), m_scans(scans), m_edits(core) {}

// The index is cast straight to MainCommand, so the command list must keep the enum's order; a
// value that matches no case falls out of the switch and does nothing.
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
        case MainCommand::AcceptAll:
            return Scan(LocalScanMode::AcceptAll);
        case MainCommand::CheckOnly:
            return Scan(LocalScanMode::Check);
        case MainCommand::ShowHistory:
            return ShowHistory(false);
        case MainCommand::ShowFileHistory:
            return ShowHistory(true);
    }
}

// If this reread fails, the integrity becomes Error and MainPanelReady below stops the scan, so
// only a list that still reads is scanned.
void MainCommands::Scan(LocalScanMode mode) {
    // The facts and the type must describe the file on disk at this moment.
    m_core.Refresh();
    AppState& state = m_core.State();
    // Nothing has been turned off yet, so returning is enough when another operation is running.
    if (BusyGuard(state, m_core.HostSeam()))
        return;
    m_core.Model().SetStatus({});
    if (!m_core.MainPanelReady())
        return;
    const bool web = IsWebType(state.table.FlsType);
    // Accept all and Check only need a local list; the plain Scan mode passes for web lists too.
    if (mode != LocalScanMode::Scan && web) {
        m_core.HostSeam().ShowMessage(kOnlyLocalLists);
        return m_core.StatusWithBeep(kStatusError);
    }
    // The last scan log passes the integrity gate like a list (see GatePasses), so accepting into
    // it has to be stopped here.
    if (mode == LocalScanMode::AcceptAll && state.CheckedFlsPath == state.LastScanLogPath()) {
        m_core.HostSeam().ShowMessage(kLogIsNoList);
        return m_core.StatusWithBeep(kStatusError);
    }
    // Accepting rewrites the list for good: No is what a stray Enter should pick.
    if (mode == LocalScanMode::AcceptAll && !m_core.HostSeam().AskYesNo(kAskAcceptAll, DefaultAnswer::No))
        return m_core.Model().SetStatus(kStatusCanceled);
    // From here the scan owns the panel: the controls stay off until EndScanFromMain, and FlsPath
    // points at the checked list so the scan reads the file the panel shows.
    m_core.SetMainControls(false);
    state.FlsPath = state.CheckedFlsPath;
    m_core.MarkScanFromMain();
    m_core.Window().ShowActionPanel(web ? kWebScanPanel : kLocalScanPanel);
    if (m_scans == nullptr) {
        // No scan engine to hand over to: leave nothing marked as running.
        m_core.EndScanFromMain(false);
        return;
    }
    // The launcher calls this when the scan ends; with refresh true the reread turns the controls
    // back on once the list is shown, with false they come back at once.
    MainScanEnded ended = [this](bool refresh) { m_core.EndScanFromMain(refresh); };
    if (web)
        m_scans->StartWebScan(std::move(ended));
    else
        m_scans->StartLocalScan(std::move(ended), mode);
}

void MainCommands::ShowReport(ReportKind kind) {
    if (m_core.RefuseWhenBusy())
        return;
    MainPanelModel& model = m_core.Model();
    model.SetStatus({});
    if (!m_core.MainPanelReady())
        return;
    m_core.BeginCommand();
    // The report is read and written on the job runner, from the counts shown now.
    auto shown = std::make_shared<MainPanelModel>(model);
    shown->SetObserver(nullptr);
    const bool started =
        m_core.StartReload([this, kind, shown, workFolder = m_core.State().WorkFolder](
                               FlsTable& table, const FlsResult& read) -> std::function<void()> {
            const auto fail = [this] { m_core.FailCommand(); };
            if (!read)
                return fail;
            // When the chosen kind has nothing to show for this list, its status is beeped and no
            // report is written.
            if (std::optional<std::string> nothing = NothingToShowStatus(kind, *shown, table.FlsType)) {
                return [this, nothing = std::move(*nothing)] {
                    m_core.StatusWithBeep(nothing);
                    m_core.SetMainControls(true);
                };
            }
            std::string path = ShowReportPath(workFolder);
            if (path.empty())
                return fail;
            EnsureWorkFolder(workFolder);
            DeleteShowReport(workFolder);
            if (!WriteFileAtomically(path, ShowReportText(kind, *shown, table, *read)))
                return fail;
            return [this, path = std::move(path)] {
                // A report nothing could open has not been shown: the user was told, and it is no "Done.".
                if (!ViewFile(m_core.HostSeam(), path))
                    return m_core.FailCommand();
                m_core.SetMainControls(true);
                m_core.Model().SetStatus(kStatusDone);
            };
        });
    // StartReload returns false when the gate refuses the checked list; PrepareRead has already
    // beeped, and FailCommand sets the error status and turns back on the controls that
    // BeginCommand turned off.
    if (!started)
        m_core.FailCommand();
}

void MainCommands::ShowHistory(bool oneFile) {
    if (m_core.RefuseWhenBusy())
        return;
    m_core.Model().SetStatus({});
    if (!m_core.MainPanelReady())
        return;
    std::string file;
    // Cancelling the dialog ends the command before BeginCommand, so no controls were turned off.
    if (oneFile) {
        file = PickFile(m_core.HostSeam(), FileDialogMode::Open, kPickHistoryFileTitle);
        if (file.empty())
            return;
    }
    const std::string workFolder = m_core.State().WorkFolder;
    const std::string list = m_core.State().CheckedFlsPath;
    m_core.BeginCommand();
    // The journal is read and the report written on the job runner.
    m_core.RunOnTable([this, file, workFolder, list](FlsTable&) -> std::function<void()> {
        const std::string journalPath = ListJournal::PathFor(list);
        auto journal = ListJournal::Open(journalPath, JournalAccess::Read);
        // A missing journal gets advice on how to make one and the No history status; other open
        // errors go to the general failure path below.
        if (!journal && journal.Error().code == JournalErrorCode::Missing) {
            return [this, list, journalPath] {
                m_core.HostSeam().ShowMessage(list + " has no journal (" + journalPath +
                                              "); Accept all changes, or a scan that accepts on the command "
                                              "line, makes one.");
                m_core.StatusWithBeep(kNoHistory);
                m_core.SetMainControls(true);
            };
        }
        // An open error other than Missing is rewrapped as the History call's result type, so one
        // check below reports both kinds of failure.
        auto entries = journal
                           ? (*journal)->History({}, 0)
                           : Result<std::vector<HistoryEntry>, JournalError>(MakeUnexpected(journal.Error()));
        if (!entries) {
            return [this, why = JournalErrorText(journalPath, entries.Error())] {
                m_core.HostSeam().ShowMessage("Cannot show the history: " + why + ".");
                m_core.FailCommand();
            };
        }
        std::string path = ShowReportPath(workFolder);
        if (path.empty())
            return [this] { m_core.FailCommand(); };
        EnsureWorkFolder(workFolder);
        DeleteShowReport(workFolder);
        if (!WriteFileAtomically(path, HistoryReportText(list, file, *entries)))
            return [this] { m_core.FailCommand(); };
        return [this, path = std::move(path)] {
            if (!ViewFile(m_core.HostSeam(), path))
                return m_core.FailCommand();
            m_core.SetMainControls(true);
            m_core.Model().SetStatus(kStatusDone);
        };
    });
}
