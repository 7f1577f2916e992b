#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>

class ctrl_SkinableButton;

// Shows one of the three help texts under the caption of the chosen Help menu item. The text
// scrolls when it is longer than the panel, so every line can be read at any scale.
class HelpPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit HelpPanel(QWidget* parent);
    void ShowHelp(int index, const QString& caption);

    QScrollArea* scrHelp;
    QLabel* lblHelp;
    ctrl_SkinableButton* cmdHelp;

signals:
    void OkClicked();
};
