#include "gui/local/LocalScanPanel.h"

#include <QTextCursor>
#include <cctype>
#include <tuple>
#include <utility>

#include "base/FlsLock.h"
#include "base/ViewFile.h"
#include "fls/FlsFile.h"
#include "gui/kit/ElidedLabel.h"
#include "gui/kit/KitAccessible.h"
#include "gui/kit/WindowServices.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "local/EngineSupport.h"
#include "local/FindNewFiles.h"
#include "local/KeepMoves.h"
#include "local/ListRootFolder.h"
#include "local/MovedFinding.h"
#include "local/NewFilesWithMoves.h"
#include "local/PickFolder.h"
#include "local/ProgressText.h"
#include "local/ThrottledRowLabels.h"

namespace {
constexpr int kLocalScanPanel = 1;
constexpr int kListedNewFiles = 10;

// Caption and value of one counter row: the caption at the left, its value beside it.
std::pair<QLabel*, QLabel*> CounterRow(QWidget* parent, const char* captionName, const char* caption,
                                       const char* valueName, int left, int top) {
    QLabel* captionLabel = NewLabel(parent, captionName, caption, QRect(left, top, 92, 15));
    QLabel* value = NewLabel(parent, valueName, kNotAvailableText, QRect(left + 92, top, 96, 15));
    return {captionLabel, value};
}
}  // namespace

LocalScanPanel::LocalScanPanel(QWidget* parent, WindowServices& window)
    : QGroupBox("Scan the file changes on your computer - local mode, FLS types 2 and 3", parent),
      percentsLMS(this, "LMS", QPoint(200, 78)),
      m_window(window),
      m_job(*this, window.GetHost()),
      m_update(*this, window.GetHost()) {
    setObjectName("fraLMS");

    // A long folder or name keeps both its ends, "…" where it is cut; the whole is the tooltip.
    for (auto [label, name, top] :
         {std::tuple{&lblFolderLMS, "lblFolderLMS", 20}, std::tuple{&lblFnameLMS, "lblFnameLMS", 37}}) {
        *label = new ElidedLabel(this);
        (*label)->setObjectName(name);
        (*label)->setGeometry(8, top, 449, 15);
    }
    std::tie(lblZero2LMS, lblLoadingLMS) =
        CounterRow(this, "lblZero2LMS", "Loading:", "lblLoadingLMS", 8, 59);
    std::tie(lblZero1LMS, lblFsizeLMS) =
        CounterRow(this, "lblZero1LMS", "Filesize in bytes:", "lblFsizeLMS", 200, 59);
    lblFsizeLMS->setGeometry(292, 59, 165, 15);
    std::tie(lblZero3LMS, lblScannedLMS) =
        CounterRow(this, "lblZero3LMS", " Scanning files:", "lblScannedLMS", 8, 77);
    std::tie(lblZero4LMS, lblDiffsLMS) =
        CounterRow(this, "lblZero4LMS", " Different files:", "lblDiffsLMS", 8, 95);
    std::tie(lblZero5LMS, lblErrorsLMS) =
        CounterRow(this, "lblZero5LMS", " File errors:", "lblErrorsLMS", 8, 113);

    txtDisplayLMS = new QPlainTextEdit(this);
    txtDisplayLMS->setTabChangesFocus(true);
    txtDisplayLMS->setObjectName("txtDisplayLMS");
    txtDisplayLMS->setReadOnly(true);
    txtDisplayLMS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplayLMS->setGeometry(8, 134, 449, 138);
    txtDisplayLMS->setAccessibleName("Scan output");

    lblStatusLMS = NewLabel(this, "lblStatusLMS", QString(), QRect(8, 284, 140, 15));
    SetKitStatusLine(lblStatusLMS);
    cmdStopLMS = NewButton(this, "cmdStopLMS", "Stop", QRect(230, 280, 73, 24), false);
    cmdLogLMS = NewButton(this, "cmdLogLMS", "View log", QRect(307, 280, 73, 24), false);
    cmdOutLMS = NewButton(this, "cmdOutLMS", "View output", QRect(384, 280, 73, 24), false);
    connect(cmdStopLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::StopClicked);
    connect(cmdLogLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::ViewLogClicked);
    connect(cmdOutLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::ViewOutputClicked);

    // As often as the row labels were drawn when the scan ran on this thread.
    m_rowTimer.setInterval(kRowLabelsMs);
    connect(&m_rowTimer, &QTimer::timeout, this, &LocalScanPanel::DrawRows);

    ResetLocalScanLabels();
}

bool LocalScanPanel::BeginOnList(MainScanEnded& ended, ListLock lock) {
    const auto refuse = [this, &ended] {
        m_lastResult = LocalScanResult();
        m_lastResult.outcome = ScanOutcome::Busy;
        if (ended)
            ended(false);
        return false;
    };
    if (m_window.BusyGuard())
        return refuse();
    // Held past the scan as well, for the moved files' values written after it. The scan takes the
    // list itself and says so when another process holds it.
    m_heldList = FlsLock();
    if (lock == ListLock::None)
        return true;
    const std::string& path = m_window.State().FlsPath;
    Result<FlsLock, FlsLockError> taken = FlsLock::Take(path);
    if (taken) {
        m_heldList = std::move(*taken);
    } else if (lock == ListLock::Required) {
        // Another process writing the list would have its change written over by ours.
        const FlsLockError& error = taken.Error();
        m_window.GetHost().ShowMessage(error.code == FlsLockCode::InUse
                                           ? ListInUseMessage(path, error.holder)
                                           : "Cannot lock " + path + ": " + error.cause);
        lblStatusLMS->setText("Error!");
        m_lastResult = LocalScanResult();
        if (ended)
            ended(false);
        return false;
    }
    return true;
}

bool LocalScanPanel::StartScan(MainScanEnded ended, bool check) {
    // A check and a quick scan write nothing a lock would guard.
    const bool writes = !m_window.QuickModeChecked() && !check;
    if (!BeginOnList(ended, writes ? ListLock::Try : ListLock::None))
        return false;
    m_mainEnded = std::move(ended);
    AppState& state = m_window.State();
    m_quick = m_window.QuickModeChecked();
    m_check = check;
    m_updating = false;
    LocalScanRequest request;
    request.flsPath = state.FlsPath;
    request.checkedFlsPath = state.CheckedFlsPath;
    request.workFolder = state.WorkFolder;
    request.logPath = state.LogPath;
    request.quick = m_quick;
    request.keepLoadedValues = !m_quick && m_window.ReportNewFilesChecked();
    request.check = check;
    state.running = RunningOperation::LocalScan;
    // Cleared here, before the job starts: a stop (or the window closing) from now on ends it.
    const RunContext context = m_window.Context();
    context.ResetStop();
    if (!m_job.Start(request, context,
                     [this](LocalScanOutcome outcome) { ScanFinished(std::move(outcome)); })) {
        state.running = RunningOperation::None;
        m_heldList = FlsLock();
        if (MainScanEnded ended = std::exchange(m_mainEnded, {}))
            ended(false);
        return false;
    }
    m_rowTimer.start();
    return true;
}

bool LocalScanPanel::StartUpdate(MainScanEnded ended) {
    if (!BeginOnList(ended, ListLock::Required))
        return false;
    AppState& state = m_window.State();
    LocalUpdateRequest request;
    request.flsPath = state.FlsPath;
    request.workFolder = state.WorkFolder;
    request.logPath = state.LogPath;
    const FlsResult type = DetectFlsType(state.FlsPath, kAnyType);
    const int flsType = type ? *type : 0;
    if (flsType == 3) {
        // Asked before the job, as the scan asks it between its steps.
        request.baseFolder = PickFolder(m_window.GetHost(), kBaseFolderTitle, std::string());
        if (request.baseFolder.empty()) {
            m_heldList = FlsLock();
            lblStatusLMS->setText("Canceled.");
            m_lastResult = LocalScanResult();
            m_lastResult.outcome = ScanOutcome::Canceled;
            if (ended)
                ended(false);
            return false;
        }
    }
    const RootFolderLookup root = LookUpListRootFolder(state.FlsPath, flsType, request.baseFolder);
    m_updateNote.clear();
    switch (root.state) {
        case RootFolderState::Found:
            request.newFilesFolder = root.folder;
            break;
        case RootFolderState::NotKept:
            m_updateNote =
                "The list keeps no folder it was made from, so no new files were looked for or added.";
            break;
        case RootFolderState::NotAFolder:
            m_updateNote =
                "No new files were looked for: the list's folder " + root.folder + " is not a folder.";
            break;
    }
    m_mainEnded = std::move(ended);
    m_quick = false;
    m_check = false;
    m_updating = true;
    state.running = RunningOperation::LocalScan;
    const RunContext context = m_window.Context();
    context.ResetStop();
    if (!m_update.Start(request, context,
                        [this](LocalUpdateOutcome outcome) { UpdateFinished(std::move(outcome)); })) {
        state.running = RunningOperation::None;
        m_heldList = FlsLock();
        if (MainScanEnded then = std::exchange(m_mainEnded, {}))
            then(false);
        return false;
    }
    m_rowTimer.start();
    return true;
}

void LocalScanPanel::UpdateFinished(LocalUpdateOutcome outcome) {
    m_rowTimer.stop();
    AppState& state = m_window.State();
    state.table = std::move(outcome.table);
    state.running = RunningOperation::None;
    const UpdateListOutcome& update = outcome.update;
    // A scan that ended otherwise (refused, stopped, failed) has told why on its own.
    m_refreshMain = update.code != UpdateListCode::ScanEnded;
    if (m_refreshMain) {
        ListFindings(outcome.findings);
        AppendLocalDisplay(FindingCountsText(outcome.findings.counts));
        if (!m_updateNote.empty())
            AppendLocalDisplay(m_updateNote);
        if (std::string failure = UpdateListFailure(update, state.FlsPath); !failure.empty()) {
            failure[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(failure[0])));
            AppendLocalDisplay(failure + ".");
            lblStatusLMS->setText(update.code == UpdateListCode::Stopped ? "Stopped." : "Error!");
        } else {
            AppendLocalDisplay(kAcceptedBaselineText);
            lblStatusLMS->setText("Done.");
        }
    }
    m_updating = false;
    EndScan(update.scan);
}

void LocalScanPanel::ScanFinished(LocalScanOutcome outcome) {
    m_rowTimer.stop();
    AppState& state = m_window.State();
    state.table = std::move(outcome.table);
    state.running = RunningOperation::None;
    LocalScanResult& result = outcome.result;
    // A quick check writes nothing Main shows; what follows the scan does not change that.
    m_refreshMain = result.outcome == ScanOutcome::Done && !m_quick && !m_check;
    if (result.outcome == ScanOutcome::Done && m_window.ReportNewFilesChecked())
        return ReportNewFiles(std::make_shared<LocalScanOutcome>(std::move(outcome)));
    // A scan that ended otherwise has told why; its findings so far would read as its result.
    if (result.outcome == ScanOutcome::Done)
        ListFindings(outcome.findings);
    if (result.flsRewritten)
        AppendLocalDisplay(kBaselineText);
    EndScan(std::move(result));
}

void LocalScanPanel::EndScan(LocalScanResult result) {
    m_heldList = FlsLock();
    if (MainScanEnded ended = std::exchange(m_mainEnded, {}))
        ended(m_refreshMain);
    m_lastResult = std::move(result);
    emit ScanEnded();
}

void LocalScanPanel::ReportNewFiles(const std::shared_ptr<LocalScanOutcome>& scan) {
    const LocalScanResult& result = scan->result;
    AppState& state = m_window.State();
    // The walk runs as part of the scan: Stop ends it and nothing else starts.
    state.running = RunningOperation::LocalScan;
    const RunContext context = m_window.Context();
    context.ResetStop();
    cmdStopLMS->SetEnabled(true);
    lblStatusLMS->setText("Processing...");
    NewFilesSearch search;
    search.baseFolder = result.baseFolder;
    search.excludePath = state.FlsPath;
    // Moves are told by content, which a quick check never reads.
    search.moves = !m_quick;
    search.scanned = true;
    // The rows stay ERROR but keep the values that tell their files, for the next scan.
    const KeepMovesRequest keep{state.FlsPath, result.baseFolder, false, true, state.LastScanLogPath()};
    const int rows = result.rows;
    auto table = std::make_shared<FlsTable>(std::move(state.table));
    const RunContext worker = context;
    m_newFilesJob.Start(
        [table, rows, search, keep, worker, check = m_check] {
            NewFilesStep step;
            // A check leaves the list as it was: the moves are told, their values not kept.
            step.found = SummariseNewFiles(*table, rows, search, kListedNewFiles, worker);
            if (step.found.summary.result.outcome == NewFilesOutcome::Done &&
                !step.found.summary.folder.empty() && !check)
                step.kept = KeepMoves(*table, rows, step.found.moves, keep);
            step.table = std::move(*table);
            return step;
        },
        [this, scan](NewFilesStep step) {
            AppState& shared = m_window.State();
            shared.table = std::move(step.table);
            shared.running = RunningOperation::None;
            ShowNewFiles(step, *scan);
            EndScan(std::move(scan->result));
        });
}

void LocalScanPanel::ShowNewFiles(const NewFilesStep& step, LocalScanOutcome& scan) {
    const NewFilesSummary& summary = step.found.summary;
    const bool walked = summary.result.outcome == NewFilesOutcome::Done && !summary.folder.empty();
    // The files still missing are errors, after the scan's other findings, as the command line
    // tells them; the moved ones are told as moves below.
    for (const Finding& finding :
         NotMoved(scan.heldMissing, walked ? step.found.moves : std::vector<MovedFile>()))
        scan.findings.Add(finding);
    ListFindings(scan.findings);
    if (scan.result.flsRewritten)
        AppendLocalDisplay(kBaselineText);
    cmdStopLMS->SetEnabled(false);
    // The log and the FLS are written whatever happens to the walk.
    cmdLogLMS->SetEnabled(true);
    cmdOutLMS->SetEnabled(true);
    switch (summary.result.outcome) {
        case NewFilesOutcome::Stopped:
            lblStatusLMS->setText("Stopped.");
            AppendLocalDisplay("Stopped.");
            return;
        case NewFilesOutcome::Done:
            if (summary.folder.empty())
                break;
            for (const std::string& file : summary.first)
                AppendLocalDisplay(FindingText(
                    NewFileFinding(summary.folder + file, m_window.State().table.Settings.RecordsLinks())));
            for (const MovedFile& move : step.found.moves)
                AppendLocalDisplay(FindingText(MovedFinding(move)));
            AppendLocalDisplay(NewFilesLine(summary.result.newFiles, summary.folder,
                                            static_cast<int>(summary.first.size())));
            // Either way the list is as it was; the cause names the list's journal when that failed.
            if (step.kept.code == KeptMovesCode::WriteFailed ||
                step.kept.code == KeptMovesCode::JournalNotWritten)
                AppendLocalDisplay("Cannot keep the moved files' values in " + m_window.State().FlsPath +
                                   ": " + step.kept.cause);
            break;
    }
    lblStatusLMS->setText("Done.");
}

void LocalScanPanel::ListFindings(const FindingLines& findings) {
    for (const std::string& line : findings.first)
        AppendLocalDisplay(line);
    if (findings.more > 0)
        AppendLocalDisplay("... and " + std::to_string(findings.more) +
                           " more findings; the log holds every row.");
}

void LocalScanPanel::ResetLocalScanLabels() {
    for (QLabel* label : {lblScannedLMS, lblFsizeLMS, lblDiffsLMS, lblErrorsLMS, lblLoadingLMS})
        label->setText(kNotAvailableText);
    lblFolderLMS->SetWholeText(kFolderPlaceholder);
    lblFnameLMS->SetWholeText(kFilePlaceholder);
    percentsLMS.Reset();
}

void LocalScanPanel::AppendLocalDisplay(const std::string& text) {
    QTextCursor cursor = txtDisplayLMS->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("\r\n" + FromBytes(text));
    cursor.movePosition(QTextCursor::End);
    txtDisplayLMS->setTextCursor(cursor);
    txtDisplayLMS->ensureCursorVisible();
}

void LocalScanPanel::DisableViewButtons() {
    cmdLogLMS->SetEnabled(false);
    cmdOutLMS->SetEnabled(false);
}

void LocalScanPanel::StopClicked() {
    cmdStopLMS->SetEnabled(false);
    DisableViewButtons();
    // The scan reports the stop (status, display, quick-mode box) at its next test; the walk for
    // new files after it stops on the same token.
    m_window.Context().RequestStop();
}

void LocalScanPanel::ViewLogClicked() {
    View(cmdLogLMS, m_window.State().LastScanLogPath());
}

void LocalScanPanel::ViewOutputClicked() {
    View(cmdOutLMS, m_window.State().FlsPath);
}

// A button is grey while its viewer starts, then usable again: the viewer runs on its own and
// nothing tells when it closes. "Error!" stands only while the last try failed.
void LocalScanPanel::View(ctrl_SkinableButton* button, const std::string& path) {
    button->SetEnabled(false);
    const bool opened = ViewFile(m_window.GetHost(), path);
    button->SetEnabled(true);
    m_viewStatus.Show(lblStatusLMS, opened);
}

void LocalScanPanel::OnReset() {
    m_drawnRows = LocalScanRows();
    txtDisplayLMS->clear();
    m_window.DisableScanViewButtons();
    ResetLocalScanLabels();
}

void LocalScanPanel::OnMessage(const std::string& text) {
    AppendLocalDisplay(text);
}

void LocalScanPanel::OnStatus(const std::string& status) {
    lblStatusLMS->setText(FromBytes(status));
}

void LocalScanPanel::OnRunning(bool running) {
    // The rows end drawn as the scan left them, its last digest percent included.
    if (!running)
        DrawRows();
    m_rowsRunning = running;
    cmdStopLMS->SetEnabled(running);
    if (running)
        DisableViewButtons();
    m_window.SetQuickModeEnabled(!running);
}

void LocalScanPanel::DrawRows() {
    // Drawn only after the reset and while the rows run: before, the labels show their start texts.
    LocalScanRows& rows = m_drawnRows;
    if (!m_rowsRunning || !(m_updating ? m_update.Rows() : m_job.Rows()).Take(rows))
        return;
    if (rows.row >= 0) {
        lblScannedLMS->setText(FromBytes(ScanCounterText(rows.row + 1, rows.rows)));
        lblFolderLMS->SetWholeText(FromBytes(rows.folder));
        lblFnameLMS->SetWholeText(FromBytes(rows.name));
    }
    if (rows.sized)
        lblFsizeLMS->setText(FromBytes(ScanSizeText(rows.size)));
    if (rows.done) {
        const ScanRowProgress& progress = rows.progress;
        percentsLMS.Set(ScanBarWidth(progress.percent), progress.percent);
        lblDiffsLMS->setText(FromBytes(ScanCounterText(progress.diffCount, progress.rowsDone)));
        lblErrorsLMS->setText(FromBytes(ScanCounterText(progress.errorCount, progress.rowsDone)));
    }
    // Only the panel in view shows the digest.
    if (rows.digestPercent >= 0 && m_window.ShownPanel() == kLocalScanPanel)
        lblLoadingLMS->setText(FromBytes(PercentText(rows.digestPercent)));
}

void LocalScanPanel::OnFinished(const LocalScanResult& result) {
    if (result.outcome != ScanOutcome::Done)
        return;
    cmdLogLMS->SetEnabled(true);
    cmdOutLMS->SetEnabled(true);
}
