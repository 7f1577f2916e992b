#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <string>

#include "fls/ScanLauncher.h"
#include "gui/kit/PanelControls.h"
#include "web/WebScan.h"

class WindowServices;
class ctrl_SkinableButton;

// The web scan panel (fraWMS): mirrors what the web scan engine reports and hands its buttons to
// the engine and the host. The scan's logic lives in WebScan.
class WebScanPanel : public QGroupBox, private WebScanObserver {
    Q_OBJECT
public:
    WebScanPanel(QWidget* parent, WindowServices& window);

    // The Main panel's Scan command (the panel is shown, FlsPath is set): the busy guard, an
    // empty display and the View buttons off, then the scan of FlsPath is started. ended follows
    // its end, or at once when the scan cannot start.
    void WebScanFromMain(MainScanEnded ended);
    // Starts the scan the request asks for on this panel; it runs on in the event loop. `then`
    // follows its end.
    void StartWebScan(const WebScanRequest& request, WebScanFinished then = {});

    // Counters, URL labels and the bar back to their idle texts.
    void ResetWebLabels();
    // The text and a line end at the end of the display; the caret stays at the end.
    void ShowWebMessage(const std::string& text);
    // "View log" and "View output" off: what they would show is about to change.
    void DisableViewButtons();

    WebScan& Engine() { return m_scan; }

    ctrl_SkinableButton* cmdStopWMS;
    QLabel* lblStatusWMS;
    ctrl_SkinableButton* cmdOutWMS;
    ctrl_SkinableButton* cmdLogWMS;
    QLabel* lblURLWMS;
    QLabel* lblFnameWMS;
    QLabel* lblZero1WMS;
    QLabel* lblZero2WMS;
    QLabel* lblZero3WMS;
    QLabel* lblZero4WMS;
    QLabel* lblZero5WMS;
    QLabel* lblZero6WMS;
    QLabel* lblZero7WMS;
    QLabel* lblScannedWMS;
    QLabel* lblErrorsWMS;
    QLabel* lblDiffsWMS;
    QLabel* lblUnknownWMS;
    QLabel* lblAppsWMS;
    QLabel* lblForcedErrorsWMS;
    QLabel* lblRepeatedWMS;
    PercentBar percentsWMS;  // lblZeroPercentsWMS, shpPercentsWMS, lblPercNumWMS
    QPlainTextEdit* txtDisplayWMS;

private:
    void StopClicked();
    void ViewLogClicked();
    void ViewOutputClicked();
    void ShowLabels(const WebScanLabels& labels);

    void OnReset() override;
    void OnRowFinished(const WebRowProgress& progress) override;
    void OnMessage(const std::string& text) override;
    void OnStatus(const std::string& status) override;
    void OnRunning(bool running) override;
    void OnFinished(const WebScanResult& result) override;

    WindowServices& m_window;
    WebScan m_scan;
};
