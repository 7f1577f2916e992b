/*
 * Builds the clipboard-links panel at fixed pixel positions and wires its two buttons. Paste the
 * links fills the box from the host's clipboard text and locks it again. Scan the links stops at
 * the busy guard or a blank box, appends a line end, writes the clipboard FLS from the box text
 * into the shared state, then passes a request for State().FlsPath to the scan runner. The
 * runner's end callback sets the shown panel to 0 once saving began.
 */
#include "gui/web/ClipboardPanel.h"

#include <QTextCursor>

#include "gui/kit/KitAccessible.h"
#include "gui/kit/PanelControls.h"
#include "gui/kit/WindowServices.h"
#include "gui/kit/ctrl_SkinableButton.h"
#include "local/EngineSupport.h"
#include "web/ClipboardFls.h"

namespace {
constexpr const char* kNoLinksStatus = "No links!";
}  // namespace

ClipboardPanel::ClipboardPanel(QWidget* parent, WindowServices& window, ScanRunner scanFile)
    : QGroupBox("Scan the web links from clipboard - web mode, FLS types 1 and 4", parent),
      m_window(window),
      m_scanFile(std::move(scanFile)) {
    setObjectName("fraWMP");

    lblZeroWMP = new QLabel(
        "Prepare the web  links, copy and paste them from clipboard. These links can be with or without "
        "prefix http:// or https://. Scanning for old FLS type 1 uses force-error mode.",
        this);
    lblZeroWMP->setObjectName("lblZeroWMP");
    lblZeroWMP->setWordWrap(true);
    lblZeroWMP->setGeometry(8, 18, 449, 40);

    txtDisplayNEditWMP = new QPlainTextEdit(this);
    txtDisplayNEditWMP->setObjectName("txtDisplayNEditWMP");
    txtDisplayNEditWMP->setAccessibleName("Links");
    txtDisplayNEditWMP->setReadOnly(true);
    txtDisplayNEditWMP->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDisplayNEditWMP->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplayNEditWMP->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplayNEditWMP->setGeometry(8, 60, 449, 180);

    chkEditWMP = new QCheckBox("can edit", this);
    chkEditWMP->setObjectName("chkEditWMP");
    chkEditWMP->setGeometry(8, 246, 100, 20);
    // Only the check box unlocks the box; PasteLinks unchecks it and relocks the box, so CanEdit
    // stays in step with the read-only flag.
    connect(chkEditWMP, &QCheckBox::clicked, this, [this](bool on) { txtDisplayNEditWMP->setReadOnly(!on); });

    chkFLStype1 = new QCheckBox("old FLS type 1, less powerful", this);
    chkFLStype1->setObjectName("chkFLStype1");
    chkFLStype1->setGeometry(112, 246, 250, 20);

    lblStatusWMP = new QLabel(this);
    lblStatusWMP->setObjectName("lblStatusWMP");
    lblStatusWMP->setGeometry(8, 282, 120, 20);
    SetKitStatusLine(lblStatusWMP);

    cmdPasteWMP = NewButton(this, "cmdPasteWMP", "Paste the links", QRect(240, 278, 105, 24));
    connect(cmdPasteWMP, &ctrl_SkinableButton::Click, this, &ClipboardPanel::PasteLinks);
    cmdScanWMP = NewButton(this, "cmdScanWMP", "Scan the links", QRect(352, 278, 105, 24));
    connect(cmdScanWMP, &ctrl_SkinableButton::Click, this, &ClipboardPanel::ScanLinks);
}

void ClipboardPanel::PasteLinks() {
    const std::string text = m_window.GetHost().ClipboardText();
    // An empty clipboard leaves the box, its lock and the check box exactly as they were.
    if (text.empty())
        return;
    txtDisplayNEditWMP->setPlainText(FromBytes(text));
    // The pasted text starts locked, so the window keeps routing Ctrl+V to PasteLinks rather than
    // to the box.
    txtDisplayNEditWMP->setReadOnly(true);
    chkEditWMP->setChecked(false);
}

void ClipboardPanel::ScanLinks() {
    // A true result means the scan must not start; nothing on this panel changes.
    if (m_window.BusyGuard())
        return;
    // An empty box only beeps and leaves the status line as it was; the whitespace-only case below
    // also sets "No links!".
    if (txtDisplayNEditWMP->toPlainText().isEmpty()) {
        m_window.GetHost().Beep();
        return;
    }
    // Blank lines hold no link: nothing to scan, and no scan panel to jump to.
    if (txtDisplayNEditWMP->toPlainText().trimmed().isEmpty()) {
        m_window.GetHost().Beep();
        lblStatusWMP->setText(kNoLinksStatus);
        return;
    }
    const bool type1 = chkFLStype1->isChecked();
    // The View buttons of both scan panels go off before the clipboard FLS is written.
    m_window.DisableScanViewButtons();
    lblStatusWMP->clear();
    // The box keeps the line end added after the last link, as it always has.
    QTextCursor cursor(txtDisplayNEditWMP->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("\n");
    // request.path is read from State only after this call, so it takes whatever FlsPath the
    // preparation left there. On failure the status shows "Error!" and no scan starts.
    if (!PrepareClipboardScan(m_window.State(), ToBytes(txtDisplayNEditWMP->toPlainText()), type1)) {
        lblStatusWMP->setText("Error!");
        return;
    }
    WebScanRequest request;
    request.path = m_window.State().FlsPath;
    request.fromClipboard = true;
    // Pasted links are saved however many of them fail.
    request.askBeforeSaving = false;
    // The callback runs at the scan's end, after the runner has already hidden this panel and
    // shown the web scan panel.
    m_scanFile(request, [this](const WebScanResult& result) {
        if (result.SaveBegan())
            m_window.SetShownPanel(0);
    });
}
