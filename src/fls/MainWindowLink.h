#pragma once

#include "base/RunContext.h"

// What the Main panel's commands need from the window around them. The window implements it;
// the commands never touch another panel's widgets themselves.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // Whether the Main panel (fraSMS) is the one shown.
    virtual bool MainPanelVisible() const = 0;
    // Shows work panel 0 (web scan) or 1 (local scan) for the Scan command.
    virtual void ShowActionPanel(int index) = 0;
    // Disables the scan panels' "View log" and "View output" buttons while a command rewrites
    // the FLS or the report: what they would show is about to change.
    virtual void DisableScanViewButtons() = 0;
    // What the commands' long steps (loading, analysis, writing) take from the window: its turn
    // between rows, its stop token and its digest pool. None by default.
    virtual RunContext Context() { return {}; }
};
