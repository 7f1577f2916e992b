#pragma once

#include <string>

#include "fls/MainPanelModel.h"

class Host;
class MainWindowLink;
struct AppState;

// OpenFls's expected type that means: reload CheckedFlsPath through the integrity gate.
inline constexpr int kReloadChecked = -1000;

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

    // The reader's result for the file picked with the title (or, with kReloadChecked, for
    // CheckedFlsPath once the gate lets it through): a row count, -1 or -2. why, when given,
    // gets the reader's cause of a failure.
    int OpenFls(const std::string& title, int startRow, int expectedType, std::string* why = nullptr);
    // True when the file passed the analysis; false when it failed or nothing was chosen.
    // A file that cannot be read is refused with a message that says why.
    bool AnalyseFls(int expectedType);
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
