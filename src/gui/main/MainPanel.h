#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <array>
#include <functional>

#include "fls/MainCommands.h"
#include "fls/MainPanelCore.h"
#include "fls/MainPanelModel.h"
#include "gui/main/MainJobThread.h"

class Host;
class MainWindowLink;
class ctrl_SkinableButton;
struct AppState;

// The Main panel (fraSMS): the facts of the loaded FLS, its three buttons, the command list and
// Run. It owns the model and the core behind it and only mirrors the model; every button hands
// over to the core at once.
class MainPanel : public QGroupBox, private MainPanelObserver {
    Q_OBJECT
public:
    MainPanel(QWidget* parent, AppState& state, Host& host, MainWindowLink& window);
    ~MainPanel() override;

    MainPanelModel& Model() { return m_model; }
    MainPanelCore& Core() { return m_core; }
    // The list at path loaded as Browse loads the one it picks.
    void Load(const std::string& path);
    MainCommands& Commands() { return m_commands; }
    // Whether a load started by Browse or Refresh is still running off the window's thread.
    bool LoadRunning() const { return m_jobs.Running(); }
    // Waits at most bound for the command's step on the worker to end; true when none runs.
    bool WaitForLoadJob(std::chrono::milliseconds bound) { return m_jobs.WaitForEnd(bound); }

    QLabel* lblIntroSMS;
    QGroupBox* fraZeroSMS;
    QLabel* lblFolderSMS;
    QLabel* lblFnameSMS;
    QLabel* lblFsizeSMS;
    QLabel* lblLmSMS;
    QLabel* lblFtypeSMS;
    QLabel* lblFrowsSMS;
    QLabel* lblFerrorRowsSMS;
    QLabel* lblDiffsSMS;
    QLabel* lblFduplicateRowsSMS;
    QLabel* lblFcommentedRowsSMS;
    QLabel* lblRulesSMS;
    QLabel* lblFintegritySMS;
    ctrl_SkinableButton* cmdBrowseSMS;
    ctrl_SkinableButton* cmdRefreshSMS;
    ctrl_SkinableButton* cmdEditSMS;
    QComboBox* ddlbSMS;
    QLabel* lblArrowSMS;
    ctrl_SkinableButton* cmdRunSMS;
    QLabel* lblStatusSMS;

private:
    void OnFactChanged(MainFact fact, const std::string& text) override;
    void OnIntegrityChanged(Integrity state) override;
    void OnStatusChanged(const std::string& text) override;
    void OnDescriptionChanged(const std::string& text) override;
    void OnMainControlsEnabled(bool enabled) override;

    void BuildFacts();
    void BuildCommandRow();
    QLabel* FactLabel(MainFact fact) const;
    // Runs a button's work; nothing thrown may leave the event handler.
    void Handle(const std::function<void()>& work);

    MainPanelModel m_model;
    MainPanelCore m_core;
    MainCommands m_commands;
    std::array<QLabel*, kMainFactCount> m_factLabels{};
    std::array<QLabel*, kMainFactCount> m_factCaptions{};
    // Last, so that it ends (waiting for its worker) before what its steps were made for.
    MainJobThread m_jobs;
};
