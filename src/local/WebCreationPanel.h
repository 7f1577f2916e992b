#pragma once

#include <QLineEdit>

#include "local/CreationPanel.h"

// The creation panel for web mode (fraWMC): the folder holding a stored copy of a site, the
// base URL its files live under (a scheme makes type 4, none type 1), and the progress.
class WebCreationPanel : public CreationPanel {
    Q_OBJECT
public:
    WebCreationPanel(QWidget* parent, WindowServices& window);

    QGroupBox* fraZero1WMC;
    QLabel* lblFolderWMC;
    ctrl_SkinableButton* cmdBrowseWMC;
    QGroupBox* fraZero2WMC;
    QLabel* lblZero1WMC;
    QLabel* lblZero2WMC;
    QLineEdit* txtInputURLWMC;
    QLabel* lblZero3WMC;
    ctrl_SkinableButton* cmdCreateWMC;
    ctrl_SkinableButton* cmdStopWMC;
    ctrl_SkinableButton* cmdOutWMC;
    QLabel* lblStatusWMC;
    QLabel* lblSubFolderWMC;
    QLabel* lblFnameWMC;
    QLabel* lblZero4WMC;
    QLabel* lblFsizeWMC;
    QLabel* lblZero5WMC;
    QLabel* lblScannedWMC;

protected:
    CreationSettings Settings() const override;
};
