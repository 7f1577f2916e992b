#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>

#include "gui/local/CreationPanel.h"

// The creation panel for local mode (fraLMC): the folder, the prefix written before each path
// (its option decides between type 2 and type 3), whether hidden files are listed and which
// entries the exclusion rules leave out, and the creation's progress.
class LocalCreationPanel : public CreationPanel {
    Q_OBJECT
public:
    LocalCreationPanel(QWidget* parent, WindowServices& window);

    void SetLocked(bool locked) override;
    void ResetLabels() override;
    // Option k chosen: the prefix box takes the text the option gives for the folder, and
    // only the editable option lets the user change it.
    void ChoosePrefixOption(int k);
    PrefixOption SelectedPrefixOption() const;

    QGroupBox* fraZero1LMC;
    QLabel* lblFolderLMC;
    ctrl_SkinableButton* cmdBrowseLMC;
    QGroupBox* fraZero3LMC;
    QLineEdit* txtPathPrefixLMC;
    std::array<QRadioButton*, 3> prefixOption;
    QCheckBox* chkHiddenLMC;
    QLabel* lblExcludeLMC;
    QLineEdit* txtExcludeLMC;
    QGroupBox* fraZero2LMC;
    QLabel* lblZero1LMC;
    ctrl_SkinableButton* cmdCreateLMC;
    ctrl_SkinableButton* cmdStopLMC;
    ctrl_SkinableButton* cmdOutLMC;
    QLabel* lblStatusLMC;
    QLabel* lblSubFolderLMC;
    QLabel* lblFnameLMC;
    QLabel* lblZero3LMC;
    QLabel* lblLoadingLMC;
    QLabel* lblZero2LMC;
    QLabel* lblFsizeLMC;
    QLabel* lblZero4LMC;
    QLabel* lblScannedLMC;

protected:
    CreationSettings Settings() const override;
    void FolderChosen() override;
    void OnDigestProgress(int percent) override;
    // The frame's first line says where the list went, and Main loads it when the option asks.
    void Created(const CreationResult& result) override;
};
