/*
 * Builds the local-mode creation panel on top of CreationPanel and feeds a creation run from it.
 * The constructor binds the LMC-named pointers to widgets the base already made, then adds the
 * prefix frame with its three radio options, the hidden-files box and the exclusion line. Settings
 * gathers these into one CreationSettings, and SetLocked freezes them while a creation runs. When
 * the run ends, Created writes the saved path into the create frame's first line and may hand the
 * list to Main. OnDigestProgress shows the digest percent on the Loading line.
 */
#include "gui/local/LocalCreationPanel.h"

#include <QRegularExpression>

#include "gui/kit/WindowServices.h"
#include "local/ProgressText.h"

namespace {
// Compared with the window's ShownPanel() to tell whether this panel is the one in view.
constexpr int kLocalCreationPanel = 4;
constexpr int kProgressTop = 32;
// The hidden-files choice and the rules share one line between the prefix frame and the
// create frame, which gave up a line of its introduction for them.
constexpr int kChoicesTop = 155;

const CreationPanel::Layout kLayout{
    "LMC", "lblZero2LMC", "lblZero4LMC", " Scanning files:", QRect(8, 178, 449, 131), kProgressTop, 200};

constexpr const char* kCreateIntro = "For the folder above, whose files can then be tracked for changes.";

constexpr const char* kExcludeTip =
    "Patterns separated by spaces, as in .gitignore, matched below the folder: *.log in any folder, "
    "cache/ folders only, /tmp anchored at the folder, ** across folders, !keep.log includes again; "
    "the last matching pattern wins. The FLS file keeps them for later searches for new files.";

constexpr std::array<const char*, 3> kPrefixCaptions = {
    "Prefix for absolute path, can't edit, type 2",
    "Prefix for relative path, blank prefix, can't edit, type 3",
    "Prefix for relative path, can edit, type 3",
};
}  // namespace

// Each LMC name in this list is a second name for a widget the base constructor made, not a new
// widget.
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
    fraZero3LMC->setGeometry(8, 65, 449, 88);
    txtPathPrefixLMC = new QLineEdit("n/a", fraZero3LMC);
    txtPathPrefixLMC->setObjectName("txtPathPrefixLMC");
    txtPathPrefixLMC->setGeometry(8, 16, 433, 20);
    txtPathPrefixLMC->setEnabled(false);
    txtPathPrefixLMC->setAccessibleName("Prefix for path");
    // Option k maps to PrefixOption by its number, so the caption order must match that enum; tops
    // come out at 38, 54 and 70.
    for (int k = 0; k < 3; ++k) {
        QRadioButton* option = new QRadioButton(kPrefixCaptions[static_cast<std::size_t>(k)], fraZero3LMC);
        option->setObjectName(QString("prefixOption%1").arg(k));
        option->setGeometry(8, 38 + 16 * k, 433, 16);
        connect(option, &QRadioButton::clicked, this, [this, k] { ChoosePrefixOption(k); });
        prefixOption[static_cast<std::size_t>(k)] = option;
    }
    // The prefix box stays disabled with "n/a" until a folder is chosen, because FolderChosen is
    // what first calls ChoosePrefixOption.
    prefixOption[0]->setChecked(true);

    chkHiddenLMC = new QCheckBox("Include hidden files", this);
    chkHiddenLMC->setObjectName("chkHiddenLMC");
    chkHiddenLMC->setToolTip("Names beginning with \".\" too: advised for home and system folders");
    // The check box, label and edit sit on one line at tops 157, 159 and 156, nudged so their text
    // lines up.
    chkHiddenLMC->setGeometry(16, kChoicesTop + 2, 140, 18);
    lblExcludeLMC = NewLabel(this, "lblExcludeLMC", "Exclude:", QRect(162, kChoicesTop + 4, 48, 15));
    txtExcludeLMC = new QLineEdit(this);
    txtExcludeLMC->setObjectName("txtExcludeLMC");
    txtExcludeLMC->setPlaceholderText("*.log cache/ /tmp/");
    txtExcludeLMC->setToolTip(kExcludeTip);
    txtExcludeLMC->setGeometry(210, kChoicesTop + 1, 247, 20);
    NameByLabel(lblExcludeLMC, txtExcludeLMC);

    lblZero1LMC = NewLabel(fraZero2LMC, "lblZero1LMC", kCreateIntro, QRect(8, 15, 433, 15));
    const int loadingTop = SizeLineTop(kProgressTop);
    lblZero3LMC = NewLabel(fraZero2LMC, "lblZero3LMC", "Loading:", QRect(8, loadingTop, 92, 15));
    lblLoadingLMC = NewLabel(fraZero2LMC, "lblLoadingLMC", kNotAvailableText, QRect(100, loadingTop, 96, 15));
    SettingsBeforeCreate(
        {txtPathPrefixLMC, prefixOption[0], prefixOption[1], prefixOption[2], chkHiddenLMC, txtExcludeLMC});
}

// The prefix box is not touched here: whether it is enabled follows the chosen option through
// ChoosePrefixOption.
void LocalCreationPanel::SetLocked(bool locked) {
    CreationPanel::SetLocked(locked);
    for (QRadioButton* option : prefixOption)
        option->setEnabled(!locked);
    chkHiddenLMC->setEnabled(!locked);
    txtExcludeLMC->setEnabled(!locked);
}

// Also drops the tooltip that Created set, so a new run starts with the plain introduction.
void LocalCreationPanel::ResetLabels() {
    CreationPanel::ResetLabels();
    lblLoadingLMC->setText(kNotAvailableText);
    lblZero1LMC->setText(kCreateIntro);
    lblZero1LMC->setToolTip(QString());
}

void LocalCreationPanel::Created(const CreationResult& result) {
    const bool load = m_window.LoadCreatedListChecked();
    const QString saved = "Saved to " + FromBytes(result.flsPath) + (load ? ", and loaded into Main." : ".");
    lblZero1LMC->setText(saved);
    // A long path is cut by the frame: the whole line is the tooltip.
    lblZero1LMC->setToolTip(saved);
    if (load)
        m_window.LoadIntoMain(result.flsPath);
}

// Returns the first checked option; if none is checked, Absolute.
PrefixOption LocalCreationPanel::SelectedPrefixOption() const {
    for (int k = 0; k < 3; ++k)
        if (prefixOption[static_cast<std::size_t>(k)]->isChecked())
            return static_cast<PrefixOption>(k);
    return PrefixOption::Absolute;
}

// Checks the button itself as well, since FolderChosen calls this without a click. The text is
// rebuilt from the folder each time, so any edited prefix is replaced when the option or the
// folder changes.
void LocalCreationPanel::ChoosePrefixOption(int k) {
    const auto option = static_cast<PrefixOption>(k);
    prefixOption[static_cast<std::size_t>(k)]->setChecked(true);
    txtPathPrefixLMC->setEnabled(option == PrefixOption::EditablePrefix);
    txtPathPrefixLMC->setText(FromBytes(DefaultPrefixText(option, FolderCaption())));
}

void LocalCreationPanel::FolderChosen() {
    ChoosePrefixOption(static_cast<int>(SelectedPrefixOption()));
}

CreationSettings LocalCreationPanel::Settings() const {
    CreationSettings settings;
    settings.mode = CreationMode::Local;
    settings.folder = Folder();
    settings.prefixOption = SelectedPrefixOption();
    settings.prefixText = ToBytes(txtPathPrefixLMC->text());
    settings.includeHidden = chkHiddenLMC->isChecked();
    // Splits on runs of whitespace and drops empty parts: "  *.log   cache/ " gives two rules, and
    // an empty box gives none.
    for (const QString& pattern : txtExcludeLMC->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        settings.excludeRules.push_back(ToBytes(pattern));
    return settings;
}

void LocalCreationPanel::OnDigestProgress(int percent) {
    // Only the panel in view shows the digest, and only while its creation runs.
    if (m_stopEnabled && m_window.ShownPanel() == kLocalCreationPanel)
        lblLoadingLMC->setText(FromBytes(PercentText(percent)));
}
