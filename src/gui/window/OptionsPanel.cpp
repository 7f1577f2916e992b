/*
 * Builds the Options panel at fixed coordinates: a web group of four boxes with a note, a local
 * group of three boxes, and an OK button whose click is re-emitted as OkClicked. Five boxes write
 * their stored setting on each user click; the force-error and quick-mode boxes are never stored.
 * Once BindWebOptions has given a WebScanOptions, the four web boxes also keep it in step with
 * their state. LoadSettings restores the stored boxes.
 */
#include "gui/window/OptionsPanel.h"

#include "base/Settings.h"
#include "gui/kit/ctrl_SkinableButton.h"

namespace {
// Creates one check box owned by parent, with the object name and fixed geometry the panel's
// layout expects.
QCheckBox* MakeBox(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}
}  // namespace

OptionsPanel::OptionsPanel(QWidget* parent) : QGroupBox("Options", parent) {
    setObjectName("fraOptions");

    auto* web = new QGroupBox("Options for scan - web mode", this);
    web->setObjectName("fraWMO");
    web->setGeometry(8, 18, 449, 166);
    chkForcedErrorsWMS =
        MakeBox(web, "chkForcedErrorsWMS", "Force-error mode, type 1", QRect(10, 20, 430, 20));
    chkHTML = MakeBox(web, "chkHTML", "Download HTML files for type 1, text files for type 4, if needed",
                      QRect(10, 42, 430, 20));
    chkWSZ = MakeBox(web, "chkWSZ", "Don't report filesizes of text web files for type 4, only errors",
                     QRect(10, 64, 430, 20));
    chkCertWMS = MakeBox(web, "chkCertWMS", "Accept any certificate for https links of type 4",
                         QRect(10, 86, 430, 20));
    auto* note = new QLabel(
        "If you have only the links to the binary application files (e.g. *.zip, *.rar, etc.) you can "
        "tick a force-error mode. If you don't need the filesizes of text web files then you can untick "
        "downloading them, faster. 2nd, 3rd and 4th checkbox values are kept.",
        web);
    note->setObjectName("lblZero8WMS");
    note->setWordWrap(true);
    note->setGeometry(10, 108, 430, 54);

    auto* local = new QGroupBox("Options for scan - local  mode, FLS types 2 and 3", this);
    local->setObjectName("fraLMO");
    local->setGeometry(8, 188, 449, 88);
    checkFileSizeOnly =
        MakeBox(local, "checkFileSizeOnly",
                "quick check the filesizes only, without changing the FLS file, but generate a log file",
                QRect(6, 16, 440, 22));
    checkFileSizeOnly->setStyleSheet("QCheckBox { }");
    chkNewFilesLMS = MakeBox(local, "chkNewFilesLMS", "also report new files", QRect(6, 38, 440, 22));
    chkLoadCreated = MakeBox(local, "chkLoadCreated", "load a list into Main once Create has written it",
                             QRect(6, 60, 440, 22));

    cmdOptions = new ctrl_SkinableButton(this);
    cmdOptions->setObjectName("cmdOptions");
    cmdOptions->SetCaption("OK");
    cmdOptions->setGeometry(384, 278, 73, 24);
    connect(cmdOptions, &ctrl_SkinableButton::Click, this, &OptionsPanel::OkClicked);

    // Stored at once on every click, never at exit.
    connect(chkHTML, &QCheckBox::clicked, this, [](bool on) { WriteSetting(kSettingHtml, on); });
    connect(chkWSZ, &QCheckBox::clicked, this, [](bool on) { WriteSetting(kSettingWsz, on); });
    connect(chkNewFilesLMS, &QCheckBox::clicked, this, [](bool on) { WriteSetting(kSettingNewFiles, on); });
    connect(chkLoadCreated, &QCheckBox::clicked, this,
            [](bool on) { WriteSetting(kSettingLoadCreated, on); });
    connect(chkCertWMS, &QCheckBox::clicked, this, [](bool on) { WriteSetting(kSettingAnyCertificate, on); });
    // toggled, unlike clicked, also fires on setChecked, so a change made by LoadSettings reaches
    // the bound options too. Only user clicks write settings, so LoadSettings never writes back
    // what it has just read.
    for (QCheckBox* box : {chkForcedErrorsWMS, chkHTML, chkWSZ, chkCertWMS})
        connect(box, &QCheckBox::toggled, this, &OptionsPanel::CopyWebOptions);
}

void OptionsPanel::BindWebOptions(WebScanOptions& options) {
    // Copying at once makes the options match the boxes as they stand when bound, for example
    // after LoadSettings has already run; later changes arrive through toggled.
    m_webOptions = &options;
    CopyWebOptions();
}

void OptionsPanel::CopyWebOptions() {
    // Before BindWebOptions there is no target, so toggles from LoadSettings are dropped; the
    // later bind copies their result.
    if (m_webOptions == nullptr)
        return;
    m_webOptions->ForcedErrors = chkForcedErrorsWMS->isChecked();
    m_webOptions->DownloadText = chkHTML->isChecked();
    m_webOptions->HideTextSizes = chkWSZ->isChecked();
    m_webOptions->AcceptAnyCertificate = chkCertWMS->isChecked();
}

void OptionsPanel::SetWebOptionsEnabled(bool enabled) {
    // Only these two boxes are greyed. chkWSZ and chkCertWMS stay usable, and their toggles still
    // reach the bound options.
    chkForcedErrorsWMS->setEnabled(enabled);
    chkHTML->setEnabled(enabled);
}

void OptionsPanel::LoadSettings() {
    // A missing value takes the default given here: download text and load-created are on, the
    // other three are off. The force-error and quick-mode boxes are not read.
    chkHTML->setChecked(ReadSetting(kSettingHtml, true));
    chkWSZ->setChecked(ReadSetting(kSettingWsz, false));
    chkNewFilesLMS->setChecked(ReadSetting(kSettingNewFiles, false));
    chkLoadCreated->setChecked(ReadSetting(kSettingLoadCreated, true));
    chkCertWMS->setChecked(ReadSetting(kSettingAnyCertificate, false));
}
