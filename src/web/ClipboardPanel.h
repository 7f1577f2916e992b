#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

class Host;
class ctrl_SkinableButton;

// The clipboard links panel: links pasted one per line, to be scanned without an FLS file.
class ClipboardPanel : public QGroupBox {
    Q_OBJECT
public:
    ClipboardPanel(QWidget* parent, Host& host);

    // Replaces the text with the clipboard's text and makes it read-only; nothing when the
    // clipboard holds no text.
    void PasteLinks();
    // The main window routes Ctrl+V here while the box is not editable.
    bool CanEdit() const { return chkEditWMP->isChecked(); }

    QPlainTextEdit* txtDisplayNEditWMP;
    QCheckBox* chkEditWMP;
    QCheckBox* chkFLStype1;
    QLabel* lblZeroWMP;
    QLabel* lblStatusWMP;
    ctrl_SkinableButton* cmdPasteWMP;

private:
    Host& m_host;
};
