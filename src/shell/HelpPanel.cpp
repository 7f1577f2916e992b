/*
 * Builds the help box: a word-wrapped label for the text and an OK button whose Click is forwarded
 * as the panel's OkClicked signal. ShowHelp fills the label with HelpText for the given index and
 * puts the caption in the box title.
 */
#include "shell/HelpPanel.h"

#include "kit/ctrl_SkinableButton.h"
#include "shell/HelpTexts.h"

HelpPanel::HelpPanel(QWidget* parent) : QGroupBox("Local mode help", parent) {
    setObjectName("fraHelp");
    lblHelp = new QLabel(this);
    lblHelp->setObjectName("lblHelp");
    lblHelp->setWordWrap(true);
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHelp->setGeometry(8, 18, 449, 256);
    cmdHelp = new ctrl_SkinableButton(this);
    cmdHelp->setObjectName("cmdHelp");
    cmdHelp->SetCaption("OK");
    cmdHelp->setGeometry(384, 278, 73, 24);
    connect(cmdHelp, &ctrl_SkinableButton::Click, this, &HelpPanel::OkClicked);
}

void HelpPanel::ShowHelp(int index, const QString& caption) {
    // The help text's bytes are read as Latin-1.
    lblHelp->setText(QString::fromLatin1(HelpText(index).c_str()));
    setTitle(caption);
}
