#pragma once

#include <string>

#include "shell/Host.h"

// The file dialog behind every open and save: shows the host's dialog with the title and
// returns the chosen path with blanks trimmed at both ends and ".fls" appended when the
// "FLS type (*.fls)" filter was in use and the path does not already end in it (any case).
// Returns the empty text when the dialog was cancelled.
std::string PickFile(Host& host, FileDialogMode mode, const std::string& title);
