#pragma once

#include <QGroupBox>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "base/AppState.h"
#include "fls/MainWindowLink.h"
#include "gui/kit/WindowServices.h"

class TitleStrip;
class ctrl_PullDownMenu;
class OptionsPanel;
class HelpPanel;
class ClipboardPanel;
class LocalScanPanel;
class LocalCreationPanel;
class WebCreationPanel;
class MainPanel;
class PanelScanLauncher;
class WebScanPanel;
class WindowHost;
class WinsockWMS;
class DigestPool;

// The one fixed-size window: title strip with the menu bar, and eight stacked panels.
// It owns the program state and is the place where panels meet; their logic lives elsewhere.
class FormMain : public QWidget, public WindowServices, public MainWindowLink {
    Q_OBJECT
public:
    // Tests pass their own host; the window otherwise answers through its own dialogs.
    explicit FormMain(Host* host = nullptr);
    ~FormMain() override;

    AppState& State() override { return m_state; }
    Host& GetHost() override;
    RunContext Context() override;
    // Shows work panel 0..4 (web scan, local scan, clipboard, web creation, local creation).
    void ShowActionPanel(int index) override;
    int ShownPanel() const override { return m_shownPanel; }
    void SetShownPanel(int index) override { m_shownPanel = index; }
    bool BusyGuard() override;
    void SetMainControls(bool enabled) override;
    void DisableScanViewButtons() override;
    void SetQuickModeEnabled(bool enabled) override;
    void SetWebOptionsEnabled(bool enabled) override;
    void LockCreationPanels(bool locked) override;
    bool MainPanelVisible() const override;
    bool QuickModeChecked() const override;
    bool ReportNewFilesChecked() const override;
    bool LoadCreatedListChecked() const override;
    void LoadIntoMain(const std::string& path) override;
    void ShowMainPanel();
    void ShowOptionsPanel();
    void ShowHelpItem(int index);
    void OpenHomePage(int index);

    // Menu bar item 1..4 as the bar's ItemClick reports it.
    void MenuBarItemClicked(int index);
    // The visible panel that covers all others; Tab stays inside it.
    QWidget* TopPanel() const;
    // After a dialog or box: the window active again, the focus back on the control that opened
    // it while that is still on the top panel and usable, else on the top panel's first control.
    void ReturnFocus(QWidget* opener);

    QWidget* fraWMP;
    WebCreationPanel* fraWMC;
    LocalCreationPanel* fraLMC;
    WebScanPanel* fraWMS;
    LocalScanPanel* fraLMS;
    MainPanel* fraSMS;
    OptionsPanel* fraOptions;
    HelpPanel* fraHelp;
    ctrl_PullDownMenu* menuBar;
    QMenu* mnuAction;
    QMenu* mnuHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Puts a panel in the shared place, opaque, so that it covers the panels below it.
    template <typename Panel>
    Panel* Stack(Panel* panel);
    void BuildMenus();
    void Exit();
    // Keys of the whole window: Tab within the top panel, Alt and F10 for the menu bar, Escape
    // for Options and Help. True when the key was taken.
    bool WindowKey(QKeyEvent* key);
    void FocusTopPanel();
    // The panel the widget lies on; null for the title strip and the menu bar.
    QWidget* PanelOf(QWidget* widget) const;
    // A control of this window that nobody can see: hidden, or on a panel under the top one.
    bool OutOfSight(QWidget* widget) const;
    // Waits at most bound for the panels' jobs to end their step on the worker; true when none runs.
    bool WaitForJobs(std::chrono::milliseconds bound);

    AppState m_state;
    // What the engines take from the window: made before the panels, which hand them on.
    StopToken m_stop;
    int m_shownPanel = 0;  // the work panel last shown, 0..4
    std::unique_ptr<DigestPool> m_digests;
    std::unique_ptr<WindowHost> m_windowHost;
    Host* m_host;
    TitleStrip* m_title;
    ClipboardPanel* m_clipboard = nullptr;
    std::unique_ptr<PanelScanLauncher> m_scans;
    std::unique_ptr<WinsockWMS> m_sockets;
    bool m_movingFocus = false;       // the focus is being taken from a panel out of sight
    QPointer<QWidget> m_greyedFocus;  // went grey with the focus; has it back when it comes back
    bool m_altAlone = false;          // Alt went down and nothing else since: its release opens the bar
};

// The Help menu's two web site entries: the user guide and the command-line manual, installed
// as HTML with the program (see DocPages.h).
inline constexpr const char* kHomePage1 = "user-guide.html";
inline constexpr const char* kHomePage2 = "dovrex-cli.html";
