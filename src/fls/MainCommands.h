#pragma once

#include <array>

#include "fls/EditCommands.h"
#include "fls/FlsRowRules.h"

class MainPanelCore;
class ScanLauncher;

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
};

inline constexpr std::array<const char*, 11> kMainCommandEntries = {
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
};

// The Run button's dispatcher with the Scan command and the five Show reports.
class MainCommands {
public:
    // The launcher may come later (the scan engines register it); until then Scan cannot start.
    explicit MainCommands(MainPanelCore& core, ScanLauncher* scans = nullptr);

    void SetScanLauncher(ScanLauncher* scans) { m_scans = scans; }

    // Runs the entry at that index of the command list; other indexes do nothing.
    void Run(int index);
    void Scan();
    void ShowReport(ReportKind kind);

    EditCommands& Edits() { return m_edits; }

private:
    MainPanelCore& m_core;
    ScanLauncher* m_scans;
    EditCommands m_edits;
};
