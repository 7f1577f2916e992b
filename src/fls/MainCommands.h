#pragma once

#include <array>

#include "fls/EditCommands.h"
#include "fls/FlsRowRules.h"
#include "fls/ScanLauncher.h"

class MainPanelCore;

// The entries of the Main command list, in the order the Run button dispatches on.
enum class MainCommand {
    Scan = 0,
    ShowDifferences,
    ShowErrors,
    ShowComments,
    ShowZeroSizes,
    ShowForcedErrors,
    Swap,
    RemoveDuplicates,
    AddFls,
    RemoveErrorRows,
    LoadLastLog,
    AcceptAll,
    CheckOnly,
    ShowHistory,
    ShowFileHistory,
};

inline constexpr std::array<const char*, 15> kMainCommandEntries = {
    "Scan",
    "Show the differences",
    "Show the errors",
    "Show the comments",
    "Show the filesizes of 0 bytes",
    "Show the forced-errors",
    "Swap the values in FLS, undo-like",
    "Remove the duplicates",
    "Add the FLS file",
    "Remove the rows with errors",
    "Load the last log",
    "Accept all changes",
    "Check only",
    "Show the history",
    "Show a file's history",
};

inline constexpr const char* kPickHistoryFileTitle = "Enter the file whose history to show";
inline constexpr const char* kNoHistory = "No history!";

inline constexpr const char* kLogIsNoList =
    "The last log is loaded: it records a scan, it is no list to accept changes into.";
// Asked before Accept all changes: it rewrites the list and cannot be undone.
inline constexpr const char* kAskAcceptAll =
    "Accept all changes? The list takes the files' values as they are now: changed values are stored, "
    "moved files are followed, new files are added and the rows of files that are gone are removed. "
    "This cannot be undone.";
inline constexpr const char* kOnlyLocalLists =
    "This command works on local FLS files (types 2 and 3) only; the loaded list is a web list.";

// The Run button's dispatcher with the Scan command and the five Show reports.
class MainCommands {
public:
    // The launcher may come later (the scan engines register it); until then Scan cannot start.
    explicit MainCommands(MainPanelCore& core, ScanLauncher* scans = nullptr);

    void SetScanLauncher(ScanLauncher* scans) { m_scans = scans; }

    // Runs the entry at that index of the command list; other indexes do nothing.
    void Run(int index);
    // The loaded list's local scan in mode (Scan: the Scan command; web lists scan too).
    void Scan(LocalScanMode mode = LocalScanMode::Scan);
    void ShowReport(ReportKind kind);
    // The journal's history of the list, or (oneFile) of a file picked in the open dialog, as
    // `dovrex-cli history` prints it, in the report file.
    void ShowHistory(bool oneFile);

    EditCommands& Edits() { return m_edits; }

private:
    MainPanelCore& m_core;
    ScanLauncher* m_scans;
    EditCommands m_edits;
};
