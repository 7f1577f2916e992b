#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/FlsLock.h"
#include "fls/ScanLauncher.h"
#include "gui/kit/BackgroundJob.h"
#include "gui/kit/PanelControls.h"
#include "gui/local/LocalScanJob.h"
#include "gui/local/LocalUpdateJob.h"
#include "local/FindMoves.h"
#include "local/KeepMoves.h"
#include "local/LocalScan.h"
#include "local/NewFilesWithMoves.h"

class WindowServices;

// Said after a scan that wrote the fresh values into the list, and after Accept all changes.
inline constexpr const char* kBaselineText =
    "The list now holds these values as its baseline; use Check only to keep the old ones.";
inline constexpr const char* kAcceptedBaselineText = "The list now holds these values as its baseline.";
class ElidedLabel;
class ctrl_SkinableButton;

// The local scan panel (fraLMS): mirrors what the local scan engine reports and hands its
// buttons to the engine and the host. The scan's logic lives in LocalScan, which runs as a job
// off the window's thread: the panel draws its rows on a timer and asks its questions.
class LocalScanPanel : public QGroupBox, private LocalScanObserver {
    Q_OBJECT
public:
    LocalScanPanel(QWidget* parent, WindowServices& window);

    // Starts the scan of the FLS at FlsPath on this panel (the Main panel's Scan command shows
    // the panel first) and returns; ScanEnded follows its end, after ended (given by a scan
    // from Main). false (and no ScanEnded, but ended) when another operation runs.
    // check: the list is left as it was (Check only, as scan --check).
    bool StartScan(MainScanEnded ended = {}, bool check = false);
    // Accept all changes on the list at FlsPath, as `dovrex-cli update` does: asks for the base
    // folder of a type 3 list, runs the update off the window's thread, then lists what was
    // accepted with the command line's finding lines. ended and ScanEnded as for StartScan.
    bool StartUpdate(MainScanEnded ended = {});
    // The outcome of the last scan that ended.
    const LocalScanResult& LastResult() const { return m_lastResult; }
    // A scan (its job or what follows it on this panel) runs.
    bool ScanRunning() const { return m_job.Running() || m_newFilesJob.Running() || m_update.Running(); }
    // Waits at most bound for the scan's step on the worker to end; true when none runs.
    bool WaitForScanJob(std::chrono::milliseconds bound) {
        return m_job.WaitForEnd(bound) && m_newFilesJob.WaitForEnd(bound) && m_update.WaitForEnd(bound);
    }

    // Counters, file labels and the bar back to their start texts.
    void ResetLocalScanLabels();
    // A new line at the end of the display, then the text; the caret stays at the end.
    void AppendLocalDisplay(const std::string& text);
    // "View log" and "View output" off: what they would show is about to change.
    void DisableViewButtons();

    ctrl_SkinableButton* cmdStopLMS;
    QLabel* lblStatusLMS;
    ctrl_SkinableButton* cmdOutLMS;
    ctrl_SkinableButton* cmdLogLMS;
    ElidedLabel* lblFolderLMS;
    ElidedLabel* lblFnameLMS;
    QLabel* lblZero2LMS;
    QLabel* lblLoadingLMS;
    QLabel* lblZero1LMS;
    QLabel* lblFsizeLMS;
    QLabel* lblZero3LMS;
    QLabel* lblScannedLMS;
    QLabel* lblZero4LMS;
    QLabel* lblDiffsLMS;
    QLabel* lblZero5LMS;
    QLabel* lblErrorsLMS;
    PercentBar percentsLMS;  // lblZeroPercentsLMS, shpPercentsLMS, lblPercNumLMS
    QPlainTextEdit* txtDisplayLMS;

signals:
    void ScanEnded();

private:
    void ScanFinished(LocalScanOutcome outcome);
    void UpdateFinished(LocalUpdateOutcome outcome);
    enum class ListLock {
        None,      // writes nothing a lock would guard
        Try,       // taken when free; the scan itself says when another process holds it
        Required,  // refused when another process holds it
    };
    // Busy, then the list's lock; false (ended told) when either refuses.
    bool BeginOnList(MainScanEnded& ended, ListLock lock);
    // What follows the scan and the new files on the window's thread: Main, ScanEnded.
    void EndScan(LocalScanResult result);
    // The rows as the scan left them, drawn on the timer and at the scan's end.
    void DrawRows();
    void StopClicked();
    void ViewLogClicked();
    void ViewOutputClicked();
    void View(ctrl_SkinableButton* button, const std::string& path);
    // The first findings, each on its line, then one naming how many more the log holds.
    void ListFindings(const FindingLines& findings);
    // With "also report new files" ticked, after a finished scan: the display lists the first new
    // files below the rows' common folder and ends with the line naming how many were found.
    // Stop ends the walk; nothing is written. Outside quick mode the moved files are shown
    // as moves, and their rows keep the values that tell them. The walk and the write run as a
    // job off the window's thread; the scan ends once what it found is on the panel.
    void ReportNewFiles(const std::shared_ptr<LocalScanOutcome>& scan);
    // What the job found, on the panel.
    struct NewFilesStep {
        NewFilesAndMovesSummary found;
        KeptMoves kept;
        FlsTable table;  // the scanned table, lent to the job and given back
    };
    // The scan's findings come first: they waited for the moves (scan.findings takes the errors
    // of the files that did not move).
    void ShowNewFiles(const NewFilesStep& step, LocalScanOutcome& scan);

    void OnReset() override;
    void OnMessage(const std::string& text) override;
    void OnStatus(const std::string& status) override;
    void OnRunning(bool running) override;
    void OnFinished(const LocalScanResult& result) override;

    WindowServices& m_window;
    LocalScanJob m_job;
    QTimer m_rowTimer;
    LocalScanRows m_drawnRows;
    FlsLock m_heldList;  // past the scan as well, for the moved files' values written after it
    bool m_quick = false;
    bool m_check = false;
    bool m_updating = false;     // the rows drawn are the update's
    std::string m_updateNote;    // why no new files were looked for, told after the findings
    MainScanEnded m_mainEnded;   // the Main panel's, for a scan it started
    bool m_refreshMain = false;  // the scan ran to its end and rewrote what Main shows
    bool m_rowsRunning = false;  // mirrored by cmdStopLMS
    LocalScanResult m_lastResult;
    BackgroundJob m_newFilesJob;
    LocalUpdateJob m_update;
    ViewStatus m_viewStatus;
};
