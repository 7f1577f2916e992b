#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <string>

#include "web/WebScanObserver.h"
#include "web/WebScanRequest.h"

class WindowServices;
class ctrl_SkinableButton;

// The clipboard links panel (fraWMP): links pasted one per line, scanned without an FLS file of
// the user's. Scan the links writes them as the clipboard FLS and hands it to the web scan.
class ClipboardPanel : public QGroupBox {
    Q_OBJECT
public:
    // Shows the web scan panel in place of this one and starts the requested web scan there;
    // the callback comes at its end.
    using ScanRunner = std::function<void(const WebScanRequest&, WebScanFinished)>;

    ClipboardPanel(QWidget* parent, WindowServices& window, ScanRunner scanFile);

    // Replaces the text with the clipboard's text and makes it read-only; nothing when the
    // clipboard holds no text.
    void PasteLinks();
    // The busy guard, a beep for an empty box, the clipboard FLS, then the web scan. Once the scan
    // has saved its results the window no longer counts as showing this panel (ShownPanel 0): a
    // further clipboard scan is opened through the menu again.
    void ScanLinks();
    // The main window routes Ctrl+V here while the box is not editable.
    bool CanEdit() const { return chkEditWMP->isChecked(); }

    QPlainTextEdit* txtDisplayNEditWMP;
    QCheckBox* chkEditWMP;
    QCheckBox* chkFLStype1;
    QLabel* lblZeroWMP;
    QLabel* lblStatusWMP;
    ctrl_SkinableButton* cmdPasteWMP;
    ctrl_SkinableButton* cmdScanWMP;

private:
    WindowServices& m_window;
    ScanRunner m_scanFile;
};
