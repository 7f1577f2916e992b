#include "gui/window/HelpPanel.h"

#include <QScrollBar>

#include "base/HelpTexts.h"
#include "gui/kit/ctrl_SkinableButton.h"

HelpPanel::HelpPanel(QWidget* parent) : QGroupBox("Local mode help", parent) {
    setObjectName("fraHelp");
    scrHelp = new QScrollArea(this);
    scrHelp->setObjectName("scrHelp");
    scrHelp->setGeometry(8, 18, 449, 256);
    scrHelp->setFrameShape(QFrame::NoFrame);
    scrHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label takes the viewport's width and the height its wrapped text needs.
    scrHelp->setWidgetResizable(true);
    lblHelp = new QLabel;
    lblHelp->setObjectName("lblHelp");
    lblHelp->setTextFormat(Qt::PlainText);
    lblHelp->setWordWrap(true);
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrHelp->setWidget(lblHelp);
    // The panel's own grey shows through, as behind the other panels' labels.
    scrHelp->viewport()->setAutoFillBackground(false);
    lblHelp->setAutoFillBackground(false);

    cmdHelp = new ctrl_SkinableButton(this);
    cmdHelp->setObjectName("cmdHelp");
    cmdHelp->SetCaption("OK");
    cmdHelp->setGeometry(384, 278, 73, 24);
    connect(cmdHelp, &ctrl_SkinableButton::Click, this, &HelpPanel::OkClicked);
}

void HelpPanel::ShowHelp(int index, const QString& caption) {
    lblHelp->setText(QString::fromLatin1(HelpText(index).c_str()));
    setTitle(caption);
    // Every text starts at its first line.
    scrHelp->verticalScrollBar()->setValue(0);
}
