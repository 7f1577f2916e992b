#pragma once

#include <string>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "fls/FlsFile.h"
#include "fls/FlsRowRules.h"
#include "fls/ListJournal.h"
#include "fls/MainJobRunner.h"
#include "fls/MainPanelModel.h"

class Host;
class MainWindowLink;
struct AppState;

// The file OpenFls reads: one picked in the open dialog with the title, or CheckedFlsPath again,
// once the integrity gate lets it through.
struct FlsSource {
    std::string title;
    bool reloadChecked = false;
    std::string path;  // a file chosen already (a list just created): no dialog

    static FlsSource Picked(std::string title) { return {std::move(title), false, {}}; }
    static FlsSource ReloadChecked() { return {{}, true, {}}; }
    static FlsSource Given(std::string path) { return {{}, false, std::move(path)}; }
};

inline constexpr const char* kIntegrityNotOk = "Integrity is not OK.";
inline constexpr const char* kMainNotVisible = "Frame 'Main' is not visible!";
inline constexpr const char* kLastLogNotFound = "Last log not found!";
inline constexpr const char* kStatusError = "Error!";
inline constexpr const char* kStatusProcessing = "Processing...";
inline constexpr const char* kStatusDone = "Done.";
inline constexpr const char* kStatusCanceled = "Canceled.";

// What the analysis of one file found: made off the window's thread, shown on it.
struct FlsAnalysis {
    FlsTable table;
    FlsResult read = 0;
    FlsRowCounts counts;
    std::optional<int> duplicates;   // none above the row bound: left to the command that removes them
    std::string failure;             // what broke the analysis (out of memory or the like)
    std::exception_ptr readFailure;  // what broke the read: the command fails as a whole
    // The list's journal: its last scans that kept findings, newest first; why it could not be
    // read (none is no problem).
    std::vector<KeptScan> lastScans;
    std::string journalProblem;
};

// Reads the file at path into table (from row 0, any type, without the values at load) and
// counts its rows. Touches nothing but its arguments, so it may run on any thread.
FlsAnalysis AnalyseFlsFile(FlsTable table, const std::string& path);

// What a command that rewrites the checked FLS did off the window's thread: the reload, the
// command's own work on the rows (its write), and the analysis of the file written.
struct FlsRewrite {
    FlsResult read = 0;
    FlsWriteResult written;
    FlsAnalysis analysis;  // only when read and written
    bool failed = false;   // the read or the analysis broke (out of memory or the like)
};

// The command's work on the reloaded rows of the file at path; runs off the window's thread.
using RewriteWork = std::function<FlsWriteResult(FlsTable& table, int rows, const std::string& path)>;

// A command's work on the table off the window's thread. It touches nothing but the table and what
// it captured by value; what it returns runs on the window's thread, with the table back in place.
using TableWork = std::function<std::function<void()>(FlsTable& table)>;
// The same after a reload of the checked FLS: read is the reader's result.
using ReloadWork = std::function<std::function<void()>(FlsTable& table, const FlsResult& read)>;

// Loading and analysis behind the Main panel: it owns the logic, the panel only mirrors the
// model. The commands of the panel build on OpenFls, AnalyseFls and MainPanelReady.
class MainPanelCore {
public:
    MainPanelCore(AppState& state, Host& host, MainPanelModel& model, MainWindowLink& window);

    // The reader's result for the file: the row count, or why not (NotChosen when nothing was
    // picked or the gate refused). A reloaded file is read as any type.
    FlsResult OpenFls(const FlsSource& source, int startRow, ExpectedFlsType expected = kAnyType);
    // True when the file passed the analysis; false when it failed or nothing was chosen.
    // A file that cannot be read is refused with a message that says why.
    bool AnalyseFls(const FlsSource& source);
    // True when the Main panel is shown and its analysis passed; otherwise the user is told why.
    bool MainPanelReady();
    void SetMainControls(bool enabled);

    void Browse();
    void Refresh();
    // Browse and Refresh as the buttons start them: the read and the analysis run through the
    // job runner, and the controls come back once they have been shown. While another operation
    // runs they run as Browse and Refresh do.
    void StartBrowse();
    void StartRefresh();
    // The list at path loaded as Browse loads the file it picks (a list just created).
    void StartLoad(const std::string& path);
    // A scan started by the Scan command runs from the mark to its end: until then the Main gate
    // lets its list through. At the end, Main is refreshed (or only handed back).
    void MarkScanFromMain() { m_scanFromMain = true; }
    void EndScanFromMain(bool refresh);
    bool ScanFromMain() const { return m_scanFromMain; }
    void SetJobRunner(MainJobRunner* runner) { m_runner = runner != nullptr ? runner : &m_inline; }
    void Edit();
    // A change of selection in the command list only clears the status line.
    void SelectionChanged();
    // The last-scan log shown as Refresh shows a list (StartRefresh).
    void LoadLastLog();

    // Reloads the checked FLS, runs work on its rows and analyses the file again through the job
    // runner, then shown(rewrite) on the window's thread. Until then every other start is refused
    // as busy.
    void StartRewrite(RewriteWork work, std::function<void(FlsRewrite&)> shown);
    // Runs work through the job runner; until what it returns has run every other start is
    // refused as busy. Work that throws ends the command as a failed one.
    void RunOnTable(TableWork work);
    // The gate, then the checked FLS reloaded and work on its rows through RunOnTable. False, and
    // nothing started, when the gate refused the file (its status already shown).
    bool StartReload(ReloadWork work);
    // OpenFls up to the read: the gate or the dialog, FlsPath and the file's facts. NotChosen, or
    // 0 when the file at FlsPath is to be read.
    FlsResult PrepareRead(const FlsSource& source);

    // After StartRewrite: the new analysis shown as AnalyseFls(FlsSource::ReloadChecked()) shows
    // it; true when it passed.
    bool ShowReanalysis(FlsAnalysis& analysis);

    // Steps that every Main command shares.
    // Busy: the busy message, then status "Error!", a beep and the controls enabled again.
    bool RefuseWhenBusy();
    // Controls off, the scan panels' view buttons off, status "Processing...".
    void BeginCommand();
    // Status "Error!", a beep, the controls enabled again.
    void FailCommand();
    void StatusWithBeep(const std::string& status);

    AppState& State() { return m_state; }
    Host& HostSeam() { return m_host; }
    MainPanelModel& Model() { return m_model; }
    MainWindowLink& Window() { return m_window; }

private:
    bool GatePasses() const;
    void FillFileFacts(const std::string& path);
    // The analysis's outcome on the panel; true when it passed.
    bool ShowAnalysis(FlsAnalysis& analysis);
    void ShowRows(const FlsAnalysis& analysis);
    void StartAnalysis(const FlsSource& source);
    // The read and the analysis on the window's thread, the controls off meanwhile.
    void AnalyseNow(const FlsSource& source);
    void ShowAnalysisFailure();

    AppState& m_state;
    Host& m_host;
    MainPanelModel& m_model;
    MainWindowLink& m_window;
    MainJobRunner m_inline;
    MainJobRunner* m_runner = &m_inline;
    bool m_scanFromMain = false;
};
