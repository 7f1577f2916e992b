#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "base/FlsLock.h"
#include "fls/ScanLauncher.h"
#include "gui/kit/BackgroundJob.h"
#include "gui/kit/PanelControls.h"
#include "gui/local/LocalScanJob.h"
#include "local/FindMoves.h"
#include "local/KeepMoves.h"
#include "local/LocalScan.h"
#include "local/NewFilesWithMoves.h"

class WindowServices;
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
    bool StartScan(MainScanEnded ended = {});
    // The outcome of the last scan that ended.
    const LocalScanResult& LastResult() const { return m_lastResult; }
    // A scan (its job or what follows it on this panel) runs.
    bool ScanRunning() const { return m_job.Running() || m_newFilesJob.Running(); }
    // Waits at most bound for the scan's step on the worker to end; true when none runs.
    bool WaitForScanJob(std::chrono::milliseconds bound) {
        return m_job.WaitForEnd(bound) && m_newFilesJob.WaitForEnd(bound);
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
    // What follows the scan and the new files on the window's thread: Main, ScanEnded.
    void EndScan(LocalScanResult result);
    // The rows as the scan left them, drawn on the timer and at the scan's end.
    void DrawRows();
    void StopClicked();
    void ViewLogClicked();
    void ViewOutputClicked();
    void View(ctrl_SkinableButton* button, const std::string& path);
    // With "also report new files" ticked, after a finished scan: the display lists the first new
    // files below the rows' common folder and ends with the line naming how many were found.
    // Stop ends the walk; nothing is written. Outside quick mode the moved files are shown
    // as moves, and their rows keep the values that tell them. The walk and the write run as a
    // job off the window's thread; then() follows what it found on the panel.
    void ReportNewFiles(const LocalScanResult& result, bool quick, std::function<void()> then);
    // What the job found, on the panel.
    struct NewFilesStep {
        NewFilesAndMovesSummary found;
        KeptMoves kept;
        FlsTable table;  // the scanned table, lent to the job and given back
    };
    void ShowNewFiles(const NewFilesStep& step);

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
    MainScanEnded m_mainEnded;   // the Main panel's, for a scan it started
    bool m_refreshMain = false;  // the scan ran to its end and rewrote what Main shows
    bool m_rowsRunning = false;  // mirrored by cmdStopLMS
    LocalScanResult m_lastResult;
    BackgroundJob m_newFilesJob;
    ViewStatus m_viewStatus;
};
