#pragma once

#include <array>

// The Main panel's command list; the index is what the Run button dispatches on.
inline constexpr std::array<const char*, 11> kMainCommands = {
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
