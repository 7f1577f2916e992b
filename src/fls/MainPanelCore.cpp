/*
 * Loads a list into the Main panel, analyses it, shows the results in MainPanelModel, and lends
 * the loaded table to longer jobs. PrepareRead picks the path (reread through the integrity gate,
 * given, or picked), AnalyseFlsFile reads and counts the file, and ShowAnalysis either fills the
 * facts with integrity SeemsOk or blanks them with Error. The Start methods set m_state.running,
 * move the table to the job runner's body, and move it back in the continuation on the window's
 * thread, which clears running. CheckedFlsPath, set only after a successful analysis, is the path
 * later rereads and commands use.
 */
#include "fls/MainPanelCore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/AppState.h"
#include "base/BusyGuard.h"
#include "base/FileSize.h"
#include "base/Host.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/HistoryText.h"
#include "fls/ListJournal.h"
#include "fls/MainWindowLink.h"
#include "fls/MarkDuplicates.h"
#include "fls/PickFile.h"

namespace {
// Above this many rows the analysis leaves duplicates to the command that removes them.
constexpr int kMaxRowsForDuplicateCount = 1000;
// As many scans as the description line has room for.
constexpr int kShownScans = 3;

// The journal's last scans into the analysis; a list without a journal has none to show.
void ReadLastScans(FlsAnalysis& analysis, const std::string& flsPath) {
    // A missing journal leaves both fields empty, so the description shows no scans; any other
    // open or read error is kept as text and replaces the scans in the description.
    const std::string path = ListJournal::PathFor(flsPath);
    auto journal = ListJournal::Open(path, JournalAccess::Read);
    if (!journal) {
        if (journal.Error().code != JournalErrorCode::Missing)
            analysis.journalProblem = JournalErrorText(path, journal.Error());
        return;
    }
    auto scans = (*journal)->LastScans(kShownScans);
    if (!scans)
        analysis.journalProblem = JournalErrorText(path, scans.Error());
    else
        analysis.lastScans = std::move(*scans);
}

std::string LastModifiedText(const std::string& path) {
    // The path goes to Qt and back in the local 8-bit encoding; a missing file or an invalid date
    // gives kNotApplicable, anything else the system locale's short format.
    const QFileInfo info(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid())
        return kNotApplicable;
    return QLocale::system().toString(modified, QLocale::ShortFormat).toLocal8Bit().toStdString();
}

bool IsRegularFile(const std::string& path) {
    // The error_code overload does not throw: a path that cannot be examined counts as no regular
    // file.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}
}  // namespace

MainPanelCore::MainPanelCore(AppState& state, Host& host, MainPanelModel& model, MainWindowLink& window)
    : m_state(state), m_host(host), m_model(model), m_window(window) {}

// Three ways through: a list that seemed OK at its last analysis, the last scan log, or any list
// while a scan started from Main is marked.
bool MainPanelCore::GatePasses() const {
    if (m_model.IntegrityState() == Integrity::SeemsOk)
        return true;
    // The last-scan log goes through whatever the panel shows; without a working folder
    // there is no log to recognise.
    if (!m_state.WorkFolder.empty() && m_state.CheckedFlsPath == m_state.LastScanLogPath())
        return true;
    return m_scanFromMain;
}

void MainPanelCore::EndScanFromMain(bool refresh) {
    // The refresh passes the gate on the list the scan has just read, before the mark goes; it
    // hands the controls back once it has shown the list.
    if (refresh)
        StartRefresh();
    // The gate is checked inside PrepareRead before StartRefresh returns, so clearing the mark
    // after it is enough even when the reread itself runs later on the worker.
    m_scanFromMain = false;
    if (!refresh)
        SetMainControls(true);
}

// Takes the table by value and returns it inside the analysis, so the caller must move it back
// into AppState. A throwing read is kept as readFailure and ends the work, a failed read returns
// with no counts filled in, and any later exception becomes failure text.
FlsAnalysis AnalyseFlsFile(FlsTable table, const std::string& path) {
    FlsAnalysis analysis;
    analysis.table = std::move(table);
    try {
        // The Main panel never compares with the values at load: only the scans do, on their own read.
        analysis.read = ReadFls(analysis.table, path, 0, kAnyType, TableColumns::WithoutCopies);
    } catch (...) {
        analysis.readFailure = std::current_exception();
        return analysis;
    }
    if (!analysis.read)
        return analysis;
    try {
        const int rows = *analysis.read;
        analysis.counts = CountFlsRows(analysis.table, rows, analysis.table.FlsType);
        // Above 1000 rows duplicates stays empty and the panel shows kUseCommandToRemove; exactly
        // 1000 rows are still counted.
        if (rows <= kMaxRowsForDuplicateCount) {
            // A copy of the column is its cells alone: the texts stay in the table's arena.
            TextColumn items = analysis.table.Item;
            // MarkDuplicates gets the copy, so whatever it does to its column leaves the table's
            // Item column as read.
            analysis.duplicates = MarkDuplicates(items, rows);
        }
        ReadLastScans(analysis, path);
    } catch (const std::exception& e) {
        // Out of memory or the like: the analysis fails like an unreadable file.
        analysis.failure = e.what();
    }
    return analysis;
}

// Returns 0 on success. A cancelled dialog or an empty chosen path leaves FlsPath empty, and
// callers stop quietly on that; a refused gate beeps and leaves FlsPath as it was, so callers go
// on to show the refusal as a failure.
FlsResult MainPanelCore::PrepareRead(const FlsSource& source) {
    const auto notChosen = [] { return MakeUnexpected(FlsError{FlsErrorCode::NotChosen, {}}); };
    if (source.reloadChecked) {
        if (!GatePasses()) {
            StatusWithBeep(kIntegrityNotOk);
            return notChosen();
        }
        m_state.FlsPath = m_state.CheckedFlsPath;
    } else if (!source.path.empty()) {
        m_state.FlsPath = source.path;
    } else {
        m_state.FlsPath = PickFile(m_host, FileDialogMode::Open, source.title);
    }
    if (m_state.FlsPath.empty())
        return notChosen();
    // Picking the file to append must not replace the facts of the file it goes into.
    if (source.title != kPickSecondFlsTitle)
        FillFileFacts(m_state.FlsPath);
    return 0;
}

FlsResult MainPanelCore::OpenFls(const FlsSource& source, int startRow, ExpectedFlsType expected) {
    if (FlsResult prepared = PrepareRead(source); !prepared)
        return prepared;
    // The checked list is reread whatever its type, so the caller's expected type only limits new
    // files.
    if (source.reloadChecked)
        expected = kAnyType;
    // The Main panel never compares with the values at load: only the scans do, on their own read.
    return ReadFls(m_state.table, m_state.FlsPath, startRow, expected, TableColumns::WithoutCopies);
}

// Splits at the last '/': "/data/a.fls" gives folder "/data/" and name "a.fls"; a path without '/'
// gives an empty folder and the whole path as name.
void MainPanelCore::FillFileFacts(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    m_model.SetFact(MainFact::Folder, path.substr(0, nameStart));
    m_model.SetFact(MainFact::FileName, path.substr(nameStart));
    m_model.SetFact(MainFact::Size, std::to_string(FileSize64(path)));
    m_model.SetFact(MainFact::LastModified, LastModifiedText(path));
}

// Runs on the calling thread. Returns false without touching the panel when no path was chosen; a
// read that threw is rethrown only after the table is back in AppState.
bool MainPanelCore::AnalyseFls(const FlsSource& source) {
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    const FlsResult prepared = PrepareRead(source);
    if (m_state.FlsPath.empty())
        return false;
    FlsAnalysis analysis;
    if (prepared) {
        analysis = AnalyseFlsFile(std::move(m_state.table), m_state.FlsPath);
    } else {
        analysis.table = std::move(m_state.table);
        analysis.read = prepared;
    }
    if (analysis.readFailure) {
        m_state.table = std::move(analysis.table);
        std::rethrow_exception(analysis.readFailure);
    }
    return ShowAnalysis(analysis);
}

bool MainPanelCore::ShowAnalysis(FlsAnalysis& analysis) {
    m_state.table = std::move(analysis.table);
    // Failure text wins over a read error's cause; a refused gate carries an empty cause, so it
    // gets no message box, only the beep PrepareRead gave.
    const std::string why = !analysis.failure.empty() ? analysis.failure
                            : analysis.read           ? std::string()
                                                      : analysis.read.Error().cause;
    m_model.SetIntegrity(Integrity::Processing);
    if (analysis.read && analysis.failure.empty()) {
        ShowRows(analysis);
        return true;
    }
    ShowAnalysisFailure();
    if (!why.empty())
        m_host.ShowMessage("Cannot analyse " + m_state.FlsPath + ": " + why);
    return false;
}

void MainPanelCore::ShowRows(const FlsAnalysis& analysis) {
    // Only reached after a successful read, so the result holds the row count.
    const int rows = *analysis.read;
    const FlsRowCounts& counts = analysis.counts;
    m_model.SetFact(MainFact::Rows, std::to_string(rows));
    m_model.RowCount = rows;
    m_model.SetFact(MainFact::Type, FlsTypeLabel(m_state.table.FlsType));
    m_model.SetFact(MainFact::Rules, WalkChoicesText(m_state.table.Settings));
    m_model.ZeroSizeCount = counts.zeroSizes;
    m_model.ForcedErrorCount = counts.forcedErrors;
    m_model.DifferenceCount = counts.differences;
    m_model.ErrorCount = counts.errors;
    m_model.CommentCount = counts.comments;
    m_model.SetFact(MainFact::Differences, std::to_string(counts.differences));
    m_model.SetFact(MainFact::Errors, std::to_string(counts.errors));
    m_model.SetFact(MainFact::Comments, std::to_string(counts.comments));
    m_model.SetFact(MainFact::Duplicates,
                    analysis.duplicates ? std::to_string(*analysis.duplicates) : kUseCommandToRemove);
    m_model.SetDescription(!analysis.journalProblem.empty()
                               ? "The list's journal cannot be read: " + analysis.journalProblem + "."
                               : LastScansText(analysis.lastScans));
    m_model.SetIntegrity(Integrity::SeemsOk);
    // Only now does the path become the checked one; a failed load keeps the previous
    // CheckedFlsPath for later rereads.
    m_state.CheckedFlsPath = m_state.FlsPath;
}

void MainPanelCore::ShowAnalysisFailure() {
    // With Integrity::Error, MainPanelReady refuses every command until a load succeeds.
    m_state.table.FlsType = -1;
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    m_model.RowCount = m_model.ErrorCount = m_model.DifferenceCount = m_model.CommentCount = 0;
    for (MainFact fact : {MainFact::Rows, MainFact::Type, MainFact::Differences, MainFact::Errors,
                          MainFact::Comments, MainFact::Duplicates})
        m_model.SetFact(fact, kNotApplicableCount);
    m_model.SetFact(MainFact::Rules, {});
    m_model.SetIntegrity(Integrity::Error);
    m_model.SetStatus(kStatusError);
}

bool MainPanelCore::MainPanelReady() {
    if (!m_window.MainPanelVisible()) {
        m_host.ShowMessage(kMainNotVisible);
        return false;
    }
    if (m_model.IntegrityState() == Integrity::SeemsOk)
        return true;
    // Before the first list a newcomer needs to know what to do, not that nothing passed.
    StatusWithBeep(m_state.CheckedFlsPath.empty() ? kNoListLoaded : kIntegrityNotOk);
    return false;
}

void MainPanelCore::SetMainControls(bool enabled) {
    m_model.SetControlsEnabled(enabled);
}

void MainPanelCore::Browse() {
    AnalyseNow(FlsSource::Picked(kPickFlsTitle));
}

void MainPanelCore::Refresh() {
    AnalyseNow(FlsSource::ReloadChecked());
}

// Synchronous: the window waits until the panel is filled; with controls off meanwhile.
void MainPanelCore::AnalyseNow(const FlsSource& source) {
    SetMainControls(false);
    m_model.SetStatus({});
    AnalyseFls(source);
    SetMainControls(true);
}

void MainPanelCore::StartBrowse() {
    StartAnalysis(FlsSource::Picked(kPickFlsTitle));
}

void MainPanelCore::StartRefresh() {
    StartAnalysis(FlsSource::ReloadChecked());
}

void MainPanelCore::StartLoad(const std::string& path) {
    StartAnalysis(FlsSource::Given(path));
}

void MainPanelCore::StartAnalysis(const FlsSource& source) {
    // Another operation owns the table until it ends: nothing may replace it behind its back.
    if (m_state.running != RunningOperation::None)
        return AnalyseNow(source);
    SetMainControls(false);
    m_model.SetStatus({});
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    const FlsResult prepared = PrepareRead(source);
    if (m_state.FlsPath.empty())
        return SetMainControls(true);
    // The gate refused: the panel shows the failure at once and no job starts.
    if (!prepared) {
        FlsAnalysis refused;
        refused.table = std::move(m_state.table);
        refused.read = prepared;
        ShowAnalysis(refused);
        return SetMainControls(true);
    }
    // The table goes with the job and comes back with its outcome; until then every other
    // start is refused as busy.
    m_state.running = RunningOperation::MainPanelLoad;
    // The shared pointer lets the lambda be copied into std::function while one table travels to
    // the body and back; the path is captured by value because the body must not read AppState.
    auto table = std::make_shared<FlsTable>(std::move(m_state.table));
    m_runner->Run([this, table, path = m_state.FlsPath]() -> std::function<void()> {
        auto analysis = std::make_shared<FlsAnalysis>(AnalyseFlsFile(std::move(*table), path));
        return [this, analysis] {
            m_state.running = RunningOperation::None;
            if (analysis->readFailure) {
                // As a button's work that throws: the command ends as a failed one.
                m_state.table = std::move(analysis->table);
                return FailCommand();
            }
            ShowAnalysis(*analysis);
            SetMainControls(true);
        };
    });
}

// Sets running without looking at it, so callers must have refused when busy first, as ShowReport
// and ShowHistory do. The continuation puts the table back before calling then, so then finds it
// in AppState.
void MainPanelCore::RunOnTable(TableWork work) {
    m_state.running = RunningOperation::MainPanelLoad;
    auto table = std::make_shared<FlsTable>(std::move(m_state.table));
    m_runner->Run([this, table, work = std::move(work)]() -> std::function<void()> {
        std::function<void()> then;
        try {
            then = work(*table);
        } catch (...) {
            // Out of memory or the like: as a button's work that throws.
            then = [this] { FailCommand(); };
        }
        return [this, table, then = std::move(then)] {
            m_state.running = RunningOperation::None;
            m_state.table = std::move(*table);
            then();
        };
    });
}

// Returns false only when the gate refuses the checked list; a failed reread still reaches work,
// whose read argument carries the error.
bool MainPanelCore::StartReload(ReloadWork work) {
    if (const FlsResult prepared = PrepareRead(FlsSource::ReloadChecked()); !prepared)
        return false;
    RunOnTable([work = std::move(work), path = m_state.FlsPath](FlsTable& table) {
        // The Main panel never compares with the values at load.
        const FlsResult read = ReadFls(table, path, 0, kAnyType, TableColumns::WithoutCopies);
        return work(table, read);
    });
    return true;
}

// Reads the list, lets work write it, then analyses the written file afresh; shown gets the
// outcome on the window's thread. After a successful write the table travels on inside
// rewrite->analysis and has to be moved back by whatever shown calls, as ShowReanalysis does
// through ShowAnalysis; after a failed read or write the continuation restores it itself.
void MainPanelCore::StartRewrite(RewriteWork work, std::function<void(FlsRewrite&)> shown) {
    if (const FlsResult prepared = PrepareRead(FlsSource::ReloadChecked()); !prepared)
        return FailCommand();
    m_state.running = RunningOperation::MainPanelLoad;
    auto table = std::make_shared<FlsTable>(std::move(m_state.table));
    m_runner->Run([this, table, work = std::move(work), shown = std::move(shown),
                   path = m_state.FlsPath]() -> std::function<void()> {
        auto rewrite = std::make_shared<FlsRewrite>();
        try {
            // The Main panel never compares with the values at load.
            rewrite->read = ReadFls(*table, path, 0, kAnyType, TableColumns::WithoutCopies);
            if (rewrite->read) {
                rewrite->written = work(*table, *rewrite->read, path);
                if (rewrite->written)
                    rewrite->analysis = AnalyseFlsFile(std::move(*table), path);
            }
        } catch (...) {
            rewrite->failed = true;
        }
        return [this, table, rewrite, shown] {
            m_state.running = RunningOperation::None;
            if (rewrite->failed || rewrite->analysis.readFailure)
                return FailCommand();
            if (!rewrite->read || !rewrite->written)
                m_state.table = std::move(*table);
            shown(*rewrite);
        };
    });
}

bool MainPanelCore::ShowReanalysis(FlsAnalysis& analysis) {
    m_model.ZeroSizeCount = 0;
    m_model.ForcedErrorCount = 0;
    // The gate is checked again: if it refuses now, the fresh analysis is shown as a failed read.
    if (const FlsResult prepared = PrepareRead(FlsSource::ReloadChecked()); !prepared)
        analysis.read = prepared;
    return ShowAnalysis(analysis);
}

void MainPanelCore::Edit() {
    m_model.SetStatus({});
    // The checked list opens in the viewer only when the panel is ready; a viewer that fails
    // leaves the error status.
    if (MainPanelReady() && !ViewFile(m_host, m_state.CheckedFlsPath))
        m_model.SetStatus(kStatusError);
}

void MainPanelCore::SelectionChanged() {
    m_model.SetStatus({});
}

void MainPanelCore::LoadLastLog() {
    const std::string log = m_state.LastScanLogPath();
    // Both a missing work folder and a log that is not a regular file give the not-found message
    // and no reread.
    if (m_state.WorkFolder.empty() || !IsRegularFile(log)) {
        m_host.ShowMessage(kLastLogNotFound);
        m_model.SetStatus(kStatusError);
        return;
    }
    m_model.SetFact(MainFact::Folder, m_state.WorkFolder);
    m_model.SetFact(MainFact::FileName, kLastScanLogName);
    // Making the log the checked path is what lets the refresh through: GatePasses accepts a
    // CheckedFlsPath equal to LastScanLogPath while a work folder is set.
    m_state.CheckedFlsPath = log;
    StartRefresh();
}

bool MainPanelCore::RefuseWhenBusy() {
    // On refusal the error status beeps and the controls are turned on.
    if (!BusyGuard(m_state, m_host))
        return false;
    StatusWithBeep(kStatusError);
    SetMainControls(true);
    return true;
}

// The scan view buttons are turned off here; FailCommand and the successful continuations turn the
// panel's controls back on.
void MainPanelCore::BeginCommand() {
    SetMainControls(false);
    m_window.DisableScanViewButtons();
    m_model.SetStatus(kStatusProcessing);
}

void MainPanelCore::FailCommand() {
    StatusWithBeep(kStatusError);
    SetMainControls(true);
}

void MainPanelCore::StatusWithBeep(const std::string& status) {
    m_model.SetStatus(status);
    m_host.Beep();
}
