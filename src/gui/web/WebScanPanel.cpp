/*
 * Builds the web scan panel and turns its engine's observer calls into widget updates. The
 * constructor makes the counter labels from the kCounters table through pointers to members, so
 * the table order sets their vertical order. It then sets every label to its idle text. Scans
 * start through WebScanFromMain or StartWebScan, both handed to m_scan. The engine then reports
 * through the On* overrides, which fill the labels, append to the display and switch the Stop and
 * View buttons. The three buttons start disabled. OnRunning drives Stop, and OnFinished enables
 * the View buttons.
 */
#include "gui/web/WebScanPanel.h"

#include <QTextCursor>
#include <tuple>
#include <utility>

#include "base/ViewFile.h"
#include "gui/kit/ElidedLabel.h"
#include "gui/kit/KitAccessible.h"
#include "gui/kit/WindowServices.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "local/ProgressText.h"

namespace {
// One row of the counter block: a caption label and a value label, each stored into the panel
// field that its pointer to member names.
struct Counter {
    const char* captionName;
    const char* caption;
    const char* valueName;
    // The loop below writes the new label through this pointer, so each public label member is set
    // without naming it there.
    QLabel* WebScanPanel::*value;
    QLabel* WebScanPanel::*captionLabel;
};

// In the order of the panel, top to bottom.
const Counter kCounters[] = {
    {"lblZero1WMS", " Scanned links:", "lblScannedWMS", &WebScanPanel::lblScannedWMS,
     &WebScanPanel::lblZero1WMS},
    {"lblZero2WMS", " Link errors:", "lblErrorsWMS", &WebScanPanel::lblErrorsWMS, &WebScanPanel::lblZero2WMS},
    {"lblZero3WMS", " Different filesizes:", "lblDiffsWMS", &WebScanPanel::lblDiffsWMS,
     &WebScanPanel::lblZero3WMS},
    {"lblZero4WMS", " Unknown filesizes:", "lblUnknownWMS", &WebScanPanel::lblUnknownWMS,
     &WebScanPanel::lblZero4WMS},
    {"lblZero5WMS", " Applications:", "lblAppsWMS", &WebScanPanel::lblAppsWMS, &WebScanPanel::lblZero5WMS},
    {"lblZero6WMS", " Forced errors:", "lblForcedErrorsWMS", &WebScanPanel::lblForcedErrorsWMS,
     &WebScanPanel::lblZero6WMS},
    {"lblZero7WMS", " Repeated tries:", "lblRepeatedWMS", &WebScanPanel::lblRepeatedWMS,
     &WebScanPanel::lblZero7WMS},
};
}  // namespace

WebScanPanel::WebScanPanel(QWidget* parent, WindowServices& window)
    : QGroupBox("Scan the web site(s) - web mode, FLS types 1 and 4", parent),
      percentsWMS(this, "WMS", QPoint(268, 62)),
      m_window(window),
      m_scan(window.State(), window.GetHost(), *this) {
    setObjectName("fraWMS");
    // The window's stop token is handed to the engine, the same token the window closes when it
    // shuts.
    m_scan.WatchClosing(window.Context().stop);

    // A long URL keeps both its ends, as Main does with paths.
    for (auto [label, name, text, top] : {std::tuple{&lblURLWMS, "lblURLWMS", kUrlFolderPlaceholder, 20},
                                          std::tuple{&lblFnameWMS, "lblFnameWMS", kUrlFilePlaceholder, 37}}) {
        *label = new ElidedLabel(this);
        (*label)->setObjectName(name);
        (*label)->setText(text);
        (*label)->setGeometry(8, top, 449, 15);
    }
    // Rows start at y 58 and step 16 pixels. For example, the seventh row sits at 58 + 6 × 16 =
    // 154 and ends at 169, above the display at 174.
    int top = 58;
    for (const Counter& c : kCounters) {
        this->*c.captionLabel = NewLabel(this, c.captionName, c.caption, QRect(8, top, 120, 15));
        // Values start as kNotAvailableText; ResetWebLabels at the end of the constructor replaces
        // them with the idle texts.
        this->*c.value = NewLabel(this, c.valueName, kNotAvailableText, QRect(128, top, 120, 15));
        top += 16;
    }

    txtDisplayWMS = new QPlainTextEdit(this);
    txtDisplayWMS->setObjectName("txtDisplayWMS");
    txtDisplayWMS->setAccessibleName("Scan output");
    txtDisplayWMS->setReadOnly(true);
    // Tab leaves the read-only display instead of typing into it, so the keyboard can reach the
    // buttons below.
    txtDisplayWMS->setTabChangesFocus(true);
    txtDisplayWMS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplayWMS->setGeometry(8, 174, 449, 98);

    lblStatusWMS = NewLabel(this, "lblStatusWMS", QString(), QRect(8, 284, 140, 15));
    SetKitStatusLine(lblStatusWMS);
    // The last argument leaves each button disabled: OnRunning(true) enables Stop, and OnFinished
    // with Done enables both View buttons.
    cmdStopWMS = NewButton(this, "cmdStopWMS", "Stop", QRect(230, 280, 73, 24), false);
    cmdLogWMS = NewButton(this, "cmdLogWMS", "View log", QRect(307, 280, 73, 24), false);
    cmdOutWMS = NewButton(this, "cmdOutWMS", "View output", QRect(384, 280, 73, 24), false);
    connect(cmdStopWMS, &ctrl_SkinableButton::Click, this, &WebScanPanel::StopClicked);
    connect(cmdLogWMS, &ctrl_SkinableButton::Click, this, &WebScanPanel::ViewLogClicked);
    connect(cmdOutWMS, &ctrl_SkinableButton::Click, this, &WebScanPanel::ViewOutputClicked);

    ResetWebLabels();
}

void WebScanPanel::WebScanFromMain(MainScanEnded ended) {
    // When busy, ended gets false at once, and the display and View buttons keep their state.
    if (m_window.BusyGuard())
        return ended(false);
    txtDisplayWMS->clear();
    m_window.DisableScanViewButtons();
    // The Scan command shows this panel: a scan of an FLS, where the error-rate question applies.
    WebScanRequest request;
    request.path = m_window.State().FlsPath;
    // The Main command sees only a bool: true for ScanOutcome::Done, false for any other outcome.
    StartWebScan(request, [ended = std::move(ended)](const WebScanResult& result) {
        ended(result.outcome == ScanOutcome::Done);
    });
}

void WebScanPanel::StartWebScan(const WebScanRequest& request, WebScanFinished then) {
    m_scan.StartWebScan(request, std::move(then));
}

void WebScanPanel::ResetWebLabels() {
    ShowLabels(IdleWebLabels());
}

void WebScanPanel::ShowWebMessage(const std::string& text) {
    // A copy of the cursor is moved to the end, so the text lands there wherever the user clicked.
    // Setting it back then lets ensureCursorVisible scroll to the new line.
    QTextCursor cursor = txtDisplayWMS->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(FromBytes(text + "\r\n"));
    cursor.movePosition(QTextCursor::End);
    txtDisplayWMS->setTextCursor(cursor);
    txtDisplayWMS->ensureCursorVisible();
}

void WebScanPanel::DisableViewButtons() {
    cmdLogWMS->SetEnabled(false);
    cmdOutWMS->SetEnabled(false);
}

void WebScanPanel::StopClicked() {
    // Stop and both View buttons go off before the engine is told to stop.
    cmdStopWMS->SetEnabled(false);
    DisableViewButtons();
    m_scan.Stop();
}

// A viewer that failed leaves its button usable, for another try, and the status at "Error!".
void WebScanPanel::ViewLogClicked() {
    // After a successful open the button stays off, until OnFinished enables it again after a scan
    // that ends Done.
    cmdLogWMS->SetEnabled(false);
    const bool opened = ViewFile(m_window.GetHost(), m_window.State().LastScanLogPath());
    cmdLogWMS->SetEnabled(!opened);
    if (!opened)
        lblStatusWMS->setText("Error!");
}

void WebScanPanel::ViewOutputClicked() {
    cmdOutWMS->SetEnabled(false);
    // The output viewed is the file at FlsPath, the same path both scan entry points put in the
    // request.
    const bool opened = ViewFile(m_window.GetHost(), m_window.State().FlsPath);
    cmdOutWMS->SetEnabled(!opened);
    if (!opened)
        lblStatusWMS->setText("Error!");
}

void WebScanPanel::OnReset() {
    txtDisplayWMS->clear();
    ResetWebLabels();
}

void WebScanPanel::OnRowFinished(const WebRowProgress& progress) {
    // FinishedRowLabels turns the row's progress into a full set of texts, so every counter, both
    // URL labels and the bar are replaced on each row.
    ShowLabels(FinishedRowLabels(progress));
}

void WebScanPanel::ShowLabels(const WebScanLabels& labels) {
    for (auto [label, text] :
         {std::pair{lblURLWMS, &labels.url.folder}, std::pair{lblFnameWMS, &labels.url.file}}) {
        label->setText(FromBytes(*text));
        label->setToolTip(static_cast<ElidedLabel*>(label)->ShownText() != label->text() ? label->text()
                                                                                         : QString());
    }
    lblScannedWMS->setText(FromBytes(labels.scanned));
    lblErrorsWMS->setText(FromBytes(labels.errors));
    lblDiffsWMS->setText(FromBytes(labels.diffs));
    lblUnknownWMS->setText(FromBytes(labels.unknown));
    lblAppsWMS->setText(FromBytes(labels.apps));
    lblForcedErrorsWMS->setText(FromBytes(labels.forced));
    lblRepeatedWMS->setText(FromBytes(labels.repeated));
    percentsWMS.Set(labels.barTwips, labels.percentValue);
}

void WebScanPanel::OnMessage(const std::string& text) {
    ShowWebMessage(text);
}

void WebScanPanel::OnStatus(const std::string& status) {
    lblStatusWMS->setText(FromBytes(status));
}

void WebScanPanel::OnRunning(bool running) {
    // Stop mirrors the running state, while the View buttons are only turned off here; turning
    // them on is left to OnFinished. The web options stay locked for the whole run.
    cmdStopWMS->SetEnabled(running);
    if (running)
        DisableViewButtons();
    m_window.SetWebOptionsEnabled(!running);
}

void WebScanPanel::OnFinished(const WebScanResult& result) {
    // Any outcome other than Done leaves the View buttons off, as OnRunning(true) or a Stop click
    // left them.
    if (result.outcome != ScanOutcome::Done)
        return;
    cmdLogWMS->SetEnabled(true);
    cmdOutWMS->SetEnabled(true);
}
