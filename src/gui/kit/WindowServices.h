#pragma once

#include <string>

#include "base/AppState.h"
#include "base/Host.h"
#include "base/RunContext.h"

// The narrow interface the panels get from the window; no panel reaches into another
// panel's widgets.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    virtual AppState& State() = 0;
    virtual Host& GetHost() = 0;
    // What the engines the panels start take from the window: its stop token and its digest pool.
    virtual RunContext Context() = 0;
    // True when a long operation runs (after telling the user).
    virtual bool BusyGuard() = 0;
    virtual void SetMainControls(bool enabled) = 0;
    virtual void ShowActionPanel(int index) = 0;
    // The work panel last shown, 0..4; the clipboard panel gives its place up (0) once it saved.
    virtual int ShownPanel() const = 0;
    virtual void SetShownPanel(int index) = 0;
    // The scan panels' "View log" and "View output" buttons, disabled by other operations.
    virtual void DisableScanViewButtons() = 0;
    // The Options panel's quick-mode box: a local scan disables it while its rows run.
    virtual void SetQuickModeEnabled(bool enabled) = 0;
    // The Options panel's force-error and download boxes: a web scan disables them while it runs.
    virtual void SetWebOptionsEnabled(bool enabled) = 0;
    // Both creation panels: locked while either creates a file, unlocked at every end.
    virtual void LockCreationPanels(bool locked) = 0;
    // The Options panel's quick-mode and new-files boxes, as the local scan reads them.
    virtual bool QuickModeChecked() const = 0;
    virtual bool ReportNewFilesChecked() const = 0;
    // The Options panel's box that has a list just created loaded into Main.
    virtual bool LoadCreatedListChecked() const = 0;
    // The list at path loaded into the Main panel as its Browse loads one; Main stays where it is.
    virtual void LoadIntoMain(const std::string& path) = 0;
};
