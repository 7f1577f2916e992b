#pragma once

#include <string>

#include "fls/FlsFile.h"
#include "fls/MainPanelModel.h"

class Host;
class MainWindowLink;
struct AppState;

// The file OpenFls reads: one picked in the open dialog with the title, or CheckedFlsPath again,
// once the integrity gate lets it through.
struct FlsSource {
    std::string title;
    bool reloadChecked = false;

    static FlsSource Picked(std::string title) { return {std::move(title), false}; }
    static FlsSource ReloadChecked() { return {{}, true}; }
};

inline constexpr const char* kIntegrityNotOk = "Integrity is not OK.";
inline constexpr const char* kMainNotVisible = "Frame 'Main' is not visible!";
inline constexpr const char* kLastLogNotFound = "Last log not found!";
inline constexpr const char* kStatusError = "Error!";
inline constexpr const char* kStatusProcessing = "Processing...";
inline constexpr const char* kStatusDone = "Done.";
inline constexpr const char* kStatusCanceled = "Canceled.";

// Loading and analysis behind the Main panel: it owns the logic, the panel only mirrors the
// model. The commands of the panel build on OpenFls, AnalyseFls and MainPanelReady.
class MainPanelCore {
public:
    MainPanelCore(AppState& state, Host& host, MainPanelModel& model, MainWindowLink& window);

    // The reader's result for the file: the row count, or why not (NotChosen when nothing was
    // picked or the gate refused). A reloaded file is read as any type.
    FlsResult OpenFls(const FlsSource& source, int startRow, ExpectedFlsType expected = kAnyType);
    // True when the file passed the analysis; false when it failed or nothing was chosen.
    // A file that cannot be read is refused with a message that says why.
    bool AnalyseFls(const FlsSource& source);
    // True when the Main panel is shown and its analysis passed; otherwise the user is told why.
    bool MainPanelReady();
    void SetMainControls(bool enabled);

    void Browse();
    void Refresh();
    void Edit();
    // A change of selection in the command list only clears the status line.
    void SelectionChanged();
    void LoadLastLog();

    // Steps that every Main command shares.
    // Busy: the busy message, then status "Error!", a beep and the controls enabled again.
    bool RefuseWhenBusy();
    // Controls off, the scan panels' view buttons off, status "Processing...".
    void BeginCommand();
    // Status "Error!", a beep, the controls enabled again.
    void FailCommand();
    void StatusWithBeep(const std::string& status);

    AppState& State() { return m_state; }
    Host& HostSeam() { return m_host; }
    MainPanelModel& Model() { return m_model; }
    MainWindowLink& Window() { return m_window; }

private:
    bool GatePasses() const;
    void FillFileFacts(const std::string& path);
    bool AnalyseRows(int rows);
    void ShowAnalysisFailure();

    AppState& m_state;
    Host& m_host;
    MainPanelModel& m_model;
    MainWindowLink& m_window;
};
