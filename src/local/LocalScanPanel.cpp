/*
 * Builds the local-scan panel's labels, display and buttons, runs LocalScan on the calling thread
 * and turns its observer callbacks into widget updates. RunScan refuses while another operation
 * runs, holds an FLS lock outside quick mode for as long as it runs, and after a finished scan can
 * walk the disk for new and moved files, showing them and keeping the moved rows' values. Per-row
 * texts go through m_rowLabels, which may hold an update and shows what it holds on ShowHeld,
 * called when the rows stop and when the scan finishes. m_rowsRunning, set by OnRunning, decides
 * whether digest progress reaches the Loading label.
 */
#include "local/LocalScanPanel.h"

#include <QTextCursor>
#include <tuple>
#include <utility>

#include "base/FlsLock.h"
#include "base/ViewFile.h"
#include "base/WindowServices.h"
#include "kit/ctrl_SkinableButton.h"
#include "local/EngineSupport.h"
#include "local/FindNewFiles.h"
#include "local/KeepMoves.h"
#include "local/NewFilesWithMoves.h"
#include "local/ProgressText.h"

namespace {
// Compared with state.ShownPanel: the digest's percentage is shown only while this panel is the
// one in view.
constexpr int kLocalScanPanel = 1;
// Passed to SummariseNewFiles as the count of new files the display may list by name.
constexpr int kListedNewFiles = 10;

// Caption and value of one counter row: the caption at the left, its value beside it.
std::pair<QLabel*, QLabel*> CounterRow(QWidget* parent, const char* captionName, const char* caption,
                                       const char* valueName, int left, int top) {
    // The caption takes 92 pixels and its value starts right after it: a row at left 8 puts the
    // value at 100, 96 pixels wide.
    QLabel* captionLabel = NewLabel(parent, captionName, caption, QRect(left, top, 92, 15));
    QLabel* value = NewLabel(parent, valueName, kNotAvailableText, QRect(left + 92, top, 96, 15));
    return {captionLabel, value};
}
}  // namespace

// m_scan gets this panel as its observer before the body runs, and the m_rowLabels lambdas use
// label pointers that are set only in the body; both are fine as long as no callback arrives
// during construction.
LocalScanPanel::LocalScanPanel(QWidget* parent, WindowServices& window)
    : QGroupBox("Scan the file changes on your computer - local mode, FLS types 2 and 3", parent),
      percentsLMS(this, "LMS", QPoint(200, 78)),
      m_window(window),
      m_scan(window.State(), window.GetHost(), *this, window.Context()),
      m_rowLabels(
          {[this](int row, int rows, const std::string& folder, const std::string& name) {
               // row is 0-based, so the counter shows row + 1 of rows: row 0 of 250 reads as the
               // first of 250.
               lblScannedLMS->setText(FromBytes(ScanCounterText(row + 1, rows)));
               lblFolderLMS->setText(FromBytes(folder));
               lblFnameLMS->setText(FromBytes(name));
           },
           [this](const std::string& size) { lblFsizeLMS->setText(FromBytes(ScanSizeText(size))); },
           [this](const ScanRowProgress& progress) {
               // The bar's width and its number both come from the one percentage in the progress.
               percentsLMS.Set(ScanBarWidth(progress.percent), progress.percent);
               // Differences and errors are counted against the rows finished so far, not against
               // all rows.
               lblDiffsLMS->setText(FromBytes(ScanCounterText(progress.diffCount, progress.rowsDone)));
               lblErrorsLMS->setText(FromBytes(ScanCounterText(progress.errorCount, progress.rowsDone)));
           }}) {
    setObjectName("fraLMS");

    lblFolderLMS = NewLabel(this, "lblFolderLMS", kFolderPlaceholder, QRect(8, 20, 449, 15));
    lblFnameLMS = NewLabel(this, "lblFnameLMS", kFilePlaceholder, QRect(8, 37, 449, 15));
    // std::tie unpacks the returned pair into the caption and value members.
    std::tie(lblZero2LMS, lblLoadingLMS) =
        CounterRow(this, "lblZero2LMS", "Loading:", "lblLoadingLMS", 8, 59);
    std::tie(lblZero1LMS, lblFsizeLMS) =
        CounterRow(this, "lblZero1LMS", "Filesize in bytes:", "lblFsizeLMS", 200, 59);
    // The size value is moved to 292 (200 + 92) and widened to 165, so its right edge is at 457,
    // the same as the display's (8 + 449).
    lblFsizeLMS->setGeometry(292, 59, 165, 15);
    std::tie(lblZero3LMS, lblScannedLMS) =
        CounterRow(this, "lblZero3LMS", " Scanning files:", "lblScannedLMS", 8, 77);
    std::tie(lblZero4LMS, lblDiffsLMS) =
        CounterRow(this, "lblZero4LMS", " Different files:", "lblDiffsLMS", 8, 95);
    std::tie(lblZero5LMS, lblErrorsLMS) =
        CounterRow(this, "lblZero5LMS", " File errors:", "lblErrorsLMS", 8, 113);

    txtDisplayLMS = new QPlainTextEdit(this);
    // Tab then moves focus on instead of typing into the read-only display.
    txtDisplayLMS->setTabChangesFocus(true);
    txtDisplayLMS->setObjectName("txtDisplayLMS");
    txtDisplayLMS->setReadOnly(true);
    txtDisplayLMS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplayLMS->setGeometry(8, 134, 449, 138);

    lblStatusLMS = NewLabel(this, "lblStatusLMS", QString(), QRect(8, 284, 140, 15));
    cmdStopLMS = NewButton(this, "cmdStopLMS", "Stop", QRect(230, 280, 73, 24), false);
    cmdLogLMS = NewButton(this, "cmdLogLMS", "View log", QRect(307, 280, 73, 24), false);
    cmdOutLMS = NewButton(this, "cmdOutLMS", "View output", QRect(384, 280, 73, 24), false);
    connect(cmdStopLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::StopClicked);
    connect(cmdLogLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::ViewLogClicked);
    connect(cmdOutLMS, &ctrl_SkinableButton::Click, this, &LocalScanPanel::ViewOutputClicked);

    // The labels start out with the same texts OnReset gives them before each scan.
    ResetLocalScanLabels();
}

LocalScanResult LocalScanPanel::RunScan() {
    // A busy window returns at once with outcome Busy: no lock is taken and m_scan is never
    // touched.
    if (m_window.BusyGuard()) {
        LocalScanResult busy;
        busy.outcome = ScanOutcome::Busy;
        return busy;
    }
    const bool quick = m_window.QuickModeChecked();
    // Held past the scan as well, for the moved files' values written after it. The scan takes the
    // list itself and says so when another process holds it.
    FlsLock lock;
    if (!quick) {
        // Only a successful take fills lock; on failure it stays empty. Either way it is released
        // when RunScan returns, after the new-files report has written the moved rows.
        if (Result<FlsLock, FlsLockError> taken = FlsLock::Take(m_window.State().FlsPath); taken)
            lock = std::move(*taken);
    }
    // The loaded values are kept only when the moved-file search can follow, which needs content
    // and so never runs in quick mode.
    m_scan.KeepLoadedValues(!quick && m_window.ReportNewFilesChecked());
    const LocalScanResult result = m_scan.Run(quick);
    // New files are looked for only after a scan that ended Done; a stopped or failed scan skips
    // the walk.
    if (result.outcome == ScanOutcome::Done && m_window.ReportNewFilesChecked())
        ReportNewFiles(result, quick);
    AppState& state = m_window.State();
    // Only an Error outcome of a scan begun from Main gives Main its controls back here and clears
    // ScanFromMain; other outcomes leave both as they are.
    if (result.outcome == ScanOutcome::Error && state.ScanFromMain) {
        m_window.SetMainControls(true);
        state.ScanFromMain = false;
    }
    if (result.refreshMain)
        m_window.RefreshMainPanel();
    return result;
}

void LocalScanPanel::ReportNewFiles(const LocalScanResult& result, bool quick) {
    AppState& state = m_window.State();
    // The walk gives the window its turns: it runs as part of the scan, so Stop ends it and
    // nothing else starts.
    RunningMark mark(state, RunningOperation::LocalScan);
    const RunContext context = m_window.Context();
    // Clears the stop left behind by the scan's rows, so the walk can be stopped on its own;
    // state.Closing goes in with it.
    context.ResetStop(state.Closing);
    // OnRunning(false) turned Stop off when the rows ended; the walk turns it on again for its own
    // run.
    cmdStopLMS->SetEnabled(true);
    lblStatusLMS->setText("Processing...");
    // Moves are told by content, which a quick check never reads.
    NewFilesSearch search;
    search.baseFolder = result.baseFolder;
    search.excludePath = state.FlsPath;
    search.moves = !quick;
    search.scanned = true;
    // Only the first result.rows rows of the table are searched against the disk.
    const NewFilesAndMovesSummary found =
        SummariseNewFiles(state.table, result.rows, search, kListedNewFiles, context);
    const NewFilesSummary& summary = found.summary;
    cmdStopLMS->SetEnabled(false);
    // The log and the FLS are written whatever happens to the walk.
    cmdLogLMS->SetEnabled(true);
    cmdOutLMS->SetEnabled(true);
    // Only Stopped returns early; Done and any other outcome end with the status Done.
    switch (summary.result.outcome) {
        case NewFilesOutcome::Stopped:
            lblStatusLMS->setText("Stopped.");
            AppendLocalDisplay("Stopped.");
            return;
        case NewFilesOutcome::Done:
            // An empty common folder leaves nothing to list or cut from the paths, so the display
            // gets no new-file lines.
            if (summary.folder.empty())
                break;
            for (const std::string& file : summary.first)
                AppendLocalDisplay("New file: " + file);
            for (const MovedFile& move : found.moves)
                AppendLocalDisplay("Moved: " + move.oldPath.substr(summary.folder.size()) + " -> " +
                                   move.newPath.substr(summary.folder.size()));
            // The closing line gets the total of new files found and how many of them were listed.
            AppendLocalDisplay(NewFilesLine(summary.result.newFiles, summary.folder,
                                            static_cast<int>(summary.first.size())));
            // Moved rows are kept only on this path, after a Done walk with a common folder.
            KeepMoves(result, found.moves);
            break;
    }
    lblStatusLMS->setText("Done.");
}

void LocalScanPanel::KeepMoves(const LocalScanResult& result, const std::vector<MovedFile>& moves) {
    AppState& state = m_window.State();
    // The rows stay ERROR but keep the values that tell their files, for the next scan.
    const KeptMoves kept = ::KeepMoves(
        state.table, result.rows, moves,
        {state.FlsPath, result.baseFolder, false, true, state.LastScanLogPath()}, m_window.Context());
    // Only a failed write is reported; every other code passes silently.
    if (kept.code == KeptMovesCode::WriteFailed)
        AppendLocalDisplay("Cannot keep the moved files' values in " + state.FlsPath + ": " + kept.cause);
}

void LocalScanPanel::ResetLocalScanLabels() {
    // The five counters go back to the not-available text; the folder and file labels get their
    // own placeholders next.
    for (QLabel* label : {lblScannedLMS, lblFsizeLMS, lblDiffsLMS, lblErrorsLMS, lblLoadingLMS})
        label->setText(kNotAvailableText);
    lblFolderLMS->setText(kFolderPlaceholder);
    lblFnameLMS->setText(kFilePlaceholder);
    percentsLMS.Reset();
}

void LocalScanPanel::AppendLocalDisplay(const std::string& text) {
    QTextCursor cursor = txtDisplayLMS->textCursor();
    cursor.movePosition(QTextCursor::End);
    // The line break goes before the text, so the display never ends in an empty line.
    cursor.insertText("\r\n" + FromBytes(text));
    cursor.movePosition(QTextCursor::End);
    txtDisplayLMS->setTextCursor(cursor);
    // Scrolls so the line just added is in view.
    txtDisplayLMS->ensureCursorVisible();
}

void LocalScanPanel::DisableViewButtons() {
    cmdLogLMS->SetEnabled(false);
    cmdOutLMS->SetEnabled(false);
}

void LocalScanPanel::StopClicked() {
    // The buttons go grey at once; the engine sees the stop only at its next test of the token.
    cmdStopLMS->SetEnabled(false);
    DisableViewButtons();
    // The engine reports the stop (status, display, quick-mode box) while its rows run.
    m_scan.Stop();
}

// A button is grey while its viewer starts and once the file is open; after a failure it stays
// usable, for another try.
void LocalScanPanel::ViewLogClicked() {
    // Grey while the viewer starts, so a second click cannot start another.
    cmdLogLMS->SetEnabled(false);
    const bool opened = ViewFile(m_window.GetHost(), m_window.State().LastScanLogPath());
    // Usable again only when opening failed.
    cmdLogLMS->SetEnabled(!opened);
    if (!opened)
        lblStatusLMS->setText("Error!");
}

void LocalScanPanel::ViewOutputClicked() {
    cmdOutLMS->SetEnabled(false);
    const bool opened = ViewFile(m_window.GetHost(), m_window.State().FlsPath);
    cmdOutLMS->SetEnabled(!opened);
    if (!opened)
        lblStatusLMS->setText("Error!");
}

void LocalScanPanel::OnReset() {
    // Drops whatever the throttle still holds from an earlier scan before the labels go back to
    // their start texts.
    m_rowLabels.Restart();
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
    // Shows the held row before the running flag falls, so the labels end on the last row
    // measured.
    if (!running)
        m_rowLabels.ShowHeld();
    m_rowsRunning = running;
    cmdStopLMS->SetEnabled(running);
    if (running)
        DisableViewButtons();
    // The quick-mode box is locked while the rows run and freed again when they stop.
    m_window.SetQuickModeEnabled(!running);
}

void LocalScanPanel::OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) {
    // The flag is true only for the first and the last row: with 5 rows, for rows 0 and 4.
    m_rowLabels.Row(row, rows, row == 0 || row + 1 == rows, folder, name);
}

void LocalScanPanel::OnFileSize(const std::string& size) {
    m_rowLabels.Size(size);
}

void LocalScanPanel::OnRowDone(const ScanRowProgress& progress) {
    m_rowLabels.Done(progress);
}

void LocalScanPanel::OnFinished(const LocalScanResult& result) {
    // Shows what is held whatever the outcome; only Done turns the view buttons on.
    m_rowLabels.ShowHeld();
    if (result.outcome != ScanOutcome::Done)
        return;
    cmdLogLMS->SetEnabled(true);
    cmdOutLMS->SetEnabled(true);
}

void LocalScanPanel::OnDigestProgress(int percent) {
    // Only the panel in view shows the digest, and only while its scan runs.
    if (m_rowsRunning && m_window.State().ShownPanel == kLocalScanPanel)
        lblLoadingLMS->setText(FromBytes(PercentText(percent)));
}
