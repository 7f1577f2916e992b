#pragma once

#include <string>

#include "base/AppState.h"

// The links pasted on the clipboard panel (or given to `dovrex-cli links`) as an FLS file, and
// the start of their scan.

// One row (link, "0", "0") per line that is not empty once its blanks are trimmed; type 4 begins
// with "Type",4 and keeps the links as they stand, type 1 drops a leading "http://", then a
// leading "https://", in any letter case. Lines end in LF, and a CR before it is dropped where
// there is one: text copied on Linux has bare LF line ends.
std::string ClipboardFlsText(const std::string& links, bool type1);

// Everything up to the scan itself: FlsType, the working folder, FlsPath set to the clipboard
// file there, and the file written through the atomic writer. false when the working folder is
// unknown or the file could not be written; an earlier clipboard file then stays as it was.
bool PrepareClipboardScan(AppState& state, const std::string& links, bool type1);
