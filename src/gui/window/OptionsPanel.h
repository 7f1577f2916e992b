#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include "base/AppState.h"

class ctrl_SkinableButton;

// The Options panel: web scan options (two of them stored per user), the local quick mode and
// the stored local options to report new files and to load a list just created into Main.
class OptionsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget* parent);

    // Reads the stored boxes; missing values give their defaults.
    void LoadSettings();
    // From now on the web boxes keep these options up to date; the web scan reads them there.
    void BindWebOptions(WebScanOptions& options);
    // The force-error and download boxes are off while a web scan runs; chkWSZ stays on.
    void SetWebOptionsEnabled(bool enabled);

    bool ForcedErrors() const { return chkForcedErrorsWMS->isChecked(); }
    bool DownloadText() const { return chkHTML->isChecked(); }
    bool TextSizesHidden() const { return chkWSZ->isChecked(); }
    bool AnyCertificate() const { return chkCertWMS->isChecked(); }
    bool QuickMode() const { return checkFileSizeOnly->isChecked(); }
    bool ReportNewFiles() const { return chkNewFilesLMS->isChecked(); }
    bool LoadCreatedList() const { return chkLoadCreated->isChecked(); }

    QCheckBox* chkForcedErrorsWMS;
    QCheckBox* chkHTML;
    QCheckBox* chkWSZ;
    QCheckBox* chkCertWMS;
    QCheckBox* checkFileSizeOnly;
    QCheckBox* chkNewFilesLMS;
    QCheckBox* chkLoadCreated;
    ctrl_SkinableButton* cmdOptions;

private:
    void CopyWebOptions();

    WebScanOptions* m_webOptions = nullptr;

signals:
    void OkClicked();
};
