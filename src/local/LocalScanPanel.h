#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "kit/PanelControls.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"
#include "local/ThrottledRowLabels.h"

class WindowServices;
class ctrl_SkinableButton;

// The local scan panel (fraLMS): mirrors what the local scan engine reports and hands its
// buttons to the engine and the host. The scan's logic lives in LocalScan.
class LocalScanPanel : public QGroupBox, private LocalScanObserver {
    Q_OBJECT
public:
    LocalScanPanel(QWidget* parent, WindowServices& window);

    // The scan of the FLS at FlsPath, run to its end on this panel (the Main panel's Scan
    // command shows the panel first). Afterwards Main is refreshed when the scan asks for it.
    LocalScanResult RunScan();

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
    QLabel* lblFolderLMS;
    QLabel* lblFnameLMS;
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

private:
    void StopClicked();
    void ViewLogClicked();
    void ViewOutputClicked();
    // With "also report new files" ticked, after a finished scan: the display lists the first new
    // files below the rows' common folder and ends with the line naming how many were found.
    // Stop ends the walk; nothing is written. Outside quick mode the moved files are shown
    // as moves, and their rows keep the values that tell them.
    void ReportNewFiles(const LocalScanResult& result, bool quick);
    void KeepMoves(const LocalScanResult& result, const std::vector<MovedFile>& moves);

    void OnReset() override;
    void OnMessage(const std::string& text) override;
    void OnStatus(const std::string& status) override;
    void OnRunning(bool running) override;
    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override;
    void OnFileSize(const std::string& size) override;
    void OnRowDone(const ScanRowProgress& progress) override;
    void OnFinished(const LocalScanResult& result) override;
    void OnDigestProgress(int percent) override;

    WindowServices& m_window;
    LocalScan m_scan;
    bool m_rowsRunning = false;  // mirrored by cmdStopLMS
    ThrottledRowLabels<ScanRowProgress> m_rowLabels;
};
