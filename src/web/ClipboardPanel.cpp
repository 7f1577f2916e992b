/*
 * Builds the clipboard links panel at fixed pixel positions: a wrapped help label, a read-only
 * text box, check boxes for editing and for FLS type 1, a status label and a paste button. The
 * edit box decides whether the text can be typed in, and the paste button fills it from the host's
 * clipboard through PasteLinks.
 */
#include "web/ClipboardPanel.h"

#include "kit/ctrl_SkinableButton.h"
#include "shell/Host.h"

ClipboardPanel::ClipboardPanel(QWidget* parent, Host& host)
    : QGroupBox("Scan the web links from clipboard - web mode, FLS types 1 and 4", parent), m_host(host) {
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
    txtDisplayNEditWMP->setReadOnly(true);
    txtDisplayNEditWMP->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDisplayNEditWMP->setGeometry(8, 60, 449, 180);

    chkEditWMP = new QCheckBox("can edit", this);
    chkEditWMP->setObjectName("chkEditWMP");
    chkEditWMP->setGeometry(8, 246, 100, 20);
    // clicked fires only on a user's action, so setChecked in PasteLinks does not reach this
    // lambda, and PasteLinks sets read-only itself.
    connect(chkEditWMP, &QCheckBox::clicked, this, [this](bool on) { txtDisplayNEditWMP->setReadOnly(!on); });

    chkFLStype1 = new QCheckBox("old FLS type 1, less powerful", this);
    chkFLStype1->setObjectName("chkFLStype1");
    chkFLStype1->setGeometry(112, 246, 250, 20);

    lblStatusWMP = new QLabel(this);
    lblStatusWMP->setObjectName("lblStatusWMP");
    lblStatusWMP->setGeometry(8, 282, 120, 20);

    cmdPasteWMP = new ctrl_SkinableButton(this);
    cmdPasteWMP->setObjectName("cmdPasteWMP");
    cmdPasteWMP->SetCaption("Paste the links");
    cmdPasteWMP->setGeometry(240, 278, 105, 24);
    connect(cmdPasteWMP, &ctrl_SkinableButton::Click, this, &ClipboardPanel::PasteLinks);
}

void ClipboardPanel::PasteLinks() {
    // An empty clipboard leaves the text and the edit box as they were.
    const std::string text = m_host.ClipboardText();
    if (text.empty())
        return;
    // fromLocal8Bit decodes the bytes in the locale's encoding.
    txtDisplayNEditWMP->setPlainText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
    txtDisplayNEditWMP->setReadOnly(true);
    chkEditWMP->setChecked(false);
}
