#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <string>

class WindowServices;
class ctrl_SkinableButton;

// The clipboard links panel (fraWMP): links pasted one per line, scanned without an FLS file of
// the user's. Scan the links writes them as the clipboard FLS and hands it to the web scan.
class ClipboardPanel : public QGroupBox {
    Q_OBJECT
public:
    // scanFile shows the web scan panel in place of this one and starts the web scan of a file
    // there; the scan counts as a clipboard scan while the window's ShownPanel stays 2.
    ClipboardPanel(QWidget* parent, WindowServices& window, std::function<void(const std::string&)> scanFile);

    // Replaces the text with the clipboard's text and makes it read-only; nothing when the
    // clipboard holds no text.
    void PasteLinks();
    // The busy guard, a beep for an empty box, the clipboard FLS, then the web scan.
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
    std::function<void(const std::string&)> m_scanFile;
};
