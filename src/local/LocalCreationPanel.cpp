/*
 * Builds the local-mode creation panel on CreationPanel: the base class owns the shared controls,
 * and the constructor binds them to this panel's named members, then adds the prefix group with
 * its three options and a loading line. The chosen option decides whether the prefix text can be
 * edited, and it refills that text from the chosen folder. Settings gathers the folder, option and
 * prefix for a creation run. The digest percent shows only while this panel's run is going and the
 * panel is in view.
 */
#include "local/LocalCreationPanel.h"

#include "base/WindowServices.h"
#include "local/ProgressText.h"

namespace {
// The panel's number as the window's ShownPanel holds it, compared in OnDigestProgress.
constexpr int kLocalCreationPanel = 4;
constexpr int kProgressTop = 44;

const CreationPanel::Layout kLayout{
    "LMC", "lblZero2LMC", "lblZero4LMC", " Scanning files:", QRect(8, 159, 449, 150), kProgressTop, 200};

// The captions follow the order of PrefixOption's values: a button's index k is cast straight to
// that option in SelectedPrefixOption and ChoosePrefixOption.
constexpr std::array<const char*, 3> kPrefixCaptions = {
    "Prefix for absolute path, can't edit, type 2",
    "Prefix for relative path, blank prefix, can't edit, type 3",
    "Prefix for relative path, can edit, type 3",
};
}  // namespace

LocalCreationPanel::LocalCreationPanel(QWidget* parent, WindowServices& window)
    : CreationPanel(parent, window, "Create the FLS file for local mode, FLS types 2 and 3", kLayout),
      fraZero1LMC(m_folderFrame),
      lblFolderLMC(m_folderLabel),
      cmdBrowseLMC(m_browse),
      fraZero2LMC(m_createFrame),
      cmdCreateLMC(m_create),
      cmdStopLMC(m_stop),
      cmdOutLMC(m_out),
      lblStatusLMC(m_status),
      lblSubFolderLMC(m_subfolder),
      lblFnameLMC(m_fileName),
      lblZero2LMC(m_sizeCaption),
      lblFsizeLMC(m_size),
      lblZero4LMC(m_counterCaption),
      lblScannedLMC(m_counter) {
    fraZero3LMC = new QGroupBox("Prefix for path, for folder above; FLS type depends on it", this);
    fraZero3LMC->setObjectName("fraZero3LMC");
    fraZero3LMC->setGeometry(8, 65, 449, 92);
    txtPathPrefixLMC = new QLineEdit("n/a", fraZero3LMC);
    txtPathPrefixLMC->setObjectName("txtPathPrefixLMC");
    txtPathPrefixLMC->setGeometry(8, 18, 433, 20);
    txtPathPrefixLMC->setEnabled(false);
    for (int k = 0; k < 3; ++k) {
        QRadioButton* option = new QRadioButton(kPrefixCaptions[static_cast<std::size_t>(k)], fraZero3LMC);
        option->setObjectName(QString("prefixOption%1").arg(k));
        option->setGeometry(8, 41 + 16 * k, 433, 16);
        // k is captured by value, so each button reports its own index.
        connect(option, &QRadioButton::clicked, this, [this, k] { ChoosePrefixOption(k); });
        prefixOption[static_cast<std::size_t>(k)] = option;
    }
    prefixOption[0]->setChecked(true);

    lblZero1LMC = NewLabel(fraZero2LMC, "lblZero1LMC",
                           "For folder on local drive above you can create the FLS file. That folder can be "
                           "tracked for file changes.",
                           QRect(8, 15, 433, 28));
    lblZero1LMC->setWordWrap(true);
    // The loading line sits on the row SizeLineTop derives from the same progress top that the
    // layout uses.
    const int loadingTop = SizeLineTop(kProgressTop);
    lblZero3LMC = NewLabel(fraZero2LMC, "lblZero3LMC", "Loading:", QRect(8, loadingTop, 92, 15));
    lblLoadingLMC = NewLabel(fraZero2LMC, "lblLoadingLMC", kNotAvailableText, QRect(100, loadingTop, 96, 15));
}

void LocalCreationPanel::SetLocked(bool locked) {
    CreationPanel::SetLocked(locked);
    for (QRadioButton* option : prefixOption)
        option->setEnabled(!locked);
}

void LocalCreationPanel::ResetLabels() {
    CreationPanel::ResetLabels();
    lblLoadingLMC->setText(kNotAvailableText);
}

PrefixOption LocalCreationPanel::SelectedPrefixOption() const {
    for (int k = 0; k < 3; ++k)
        if (prefixOption[static_cast<std::size_t>(k)]->isChecked())
            return static_cast<PrefixOption>(k);
    // With no button checked, the absolute prefix (type 2) is assumed.
    return PrefixOption::Absolute;
}

void LocalCreationPanel::ChoosePrefixOption(int k) {
    const auto option = static_cast<PrefixOption>(k);
    prefixOption[static_cast<std::size_t>(k)]->setChecked(true);
    txtPathPrefixLMC->setEnabled(option == PrefixOption::EditablePrefix);
    // Choosing an option always rewrites the prefix text, so an edited prefix is lost whenever the
    // option or the folder changes.
    txtPathPrefixLMC->setText(FromBytes(DefaultPrefixText(option, FolderCaption())));
}

void LocalCreationPanel::FolderChosen() {
    // Reapplies the current option so that the prefix text follows the newly chosen folder.
    ChoosePrefixOption(static_cast<int>(SelectedPrefixOption()));
}

CreationSettings LocalCreationPanel::Settings() const {
    CreationSettings settings;
    settings.mode = CreationMode::Local;
    settings.folder = Folder();
    settings.prefixOption = SelectedPrefixOption();
    settings.prefixText = ToBytes(txtPathPrefixLMC->text());
    return settings;
}

void LocalCreationPanel::OnDigestProgress(int percent) {
    // Only the panel in view shows the digest, and only while its creation runs.
    if (m_stopEnabled && m_window.State().ShownPanel == kLocalCreationPanel)
        lblLoadingLMC->setText(FromBytes(PercentText(percent)));
}
