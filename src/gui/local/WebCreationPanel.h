#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <memory>

#include "gui/local/CreationPanel.h"
#include "local/LiveSiteCreation.h"

// The creation panel for web mode (fraWMC): the folder holding a stored copy of a site, the
// base URL its files live under (a scheme makes type 4, none type 1), and the progress. Or, with
// "live site" ticked, the URL of the live site and the depth of its crawl: the list is made from
// its sitemaps and links, as `dovrex-cli create --site` makes it.
class WebCreationPanel : public CreationPanel {
    Q_OBJECT
public:
    WebCreationPanel(QWidget* parent, WindowServices& window);
    ~WebCreationPanel() override;

    QGroupBox* fraZero1WMC;
    QLabel* lblFolderWMC;
    ctrl_SkinableButton* cmdBrowseWMC;
    QGroupBox* fraZero2WMC;
    QLabel* lblZero1WMC;
    QLabel* lblZero2WMC;
    QLineEdit* txtInputURLWMC;
    QLabel* lblZero3WMC;
    QCheckBox* chkSiteWMC;
    QSpinBox* spnDepthWMC;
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

    // The window hands the live-site way in; without it "live site" stays off.
    void SetLiveSiteCreation(std::unique_ptr<LiveSiteCreation> creation);
    void SetLocked(bool locked) override;
    void Create() override;
    void Stop() override;

protected:
    CreationSettings Settings() const override;

private:
    void CreateFromSite();
    void ShowProgress(const LiveSiteCreation::Progress& progress);

    std::unique_ptr<LiveSiteCreation> m_live;
    bool m_liveRuns = false;
};
