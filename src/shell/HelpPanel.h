#pragma once

#include <QGroupBox>
#include <QLabel>

class ctrl_SkinableButton;

// Shows one of the three help texts under the caption of the chosen Help menu item.
class HelpPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit HelpPanel(QWidget* parent);
    void ShowHelp(int index, const QString& caption);

    QLabel* lblHelp;
    ctrl_SkinableButton* cmdHelp;

signals:
    void OkClicked();
};
