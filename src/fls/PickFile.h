#pragma once

#include <string>

#include "base/Host.h"

// Titles of the open and save dialogs, shared by their callers.
inline constexpr const char* kPickFlsTitle = "Enter the file name of FLS file";
inline constexpr const char* kPickSecondFlsTitle =
    "Enter the file name of the second FLS file that will be added";

// Every dialog that opens or saves an FLS goes through here, so they all start in the one folder
// of the FLS last opened or saved (LastFolder::Fls, base/Settings.h).
// Shows the file dialog (filters "All Files (*.*)" then "FLS type (*.fls)", the first selected)
// and returns the chosen path with blanks trimmed at both ends, or empty when cancelled.
// With the FLS filter in use, ".fls" is appended unless the path already ends in it (any case).
std::string PickFile(Host& host, FileDialogMode mode, const std::string& title);
