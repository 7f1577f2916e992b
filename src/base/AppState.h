#pragma once

#include <string>

#include "base/FlsTable.h"

// The long operation that runs now: exactly one Stop button is enabled while it runs.
// MainPanelLoad: the Main panel's read and analysis, run as a job; it has no Stop.
enum class RunningOperation { None, WebScan, WebCreation, LocalScan, LocalCreation, MainPanelLoad };

// The web scan's options as the Options panel sets them. The scan reads them afresh for every
// row it hands out, so a box ticked during a scan counts from the next row on.
struct WebScanOptions {
    bool ForcedErrors = false;          // chkForcedErrorsWMS, type 1
    bool DownloadText = true;           // chkHTML
    bool HideTextSizes = false;         // chkWSZ, type 4
    bool AcceptAnyCertificate = false;  // chkCertWMS, type 4: no certificate or host name check
};

// Program state shared by the panels, owned by the main window for the life of the process.
// Panels mirror it in their controls; nothing here is read back from a widget.
struct AppState {
    FlsTable table;

    std::string FlsPath;         // the FLS being read or written now
    std::string CheckedFlsPath;  // the last FLS that passed the Main panel's analysis
    std::string WorkFolder;      // Documents + "/Calvenor/", or empty
    std::string LogPath;         // the last-scan log chosen with --log; empty: the working folder's

    RunningOperation running = RunningOperation::None;
    WebScanOptions WebOptions;

    std::string LastScanLogPath() const;
};
