#pragma once

#include <string>

// What a web scan is asked to do; the engine reads no panel state.
struct WebScanRequest {
    std::string path;  // the FLS to scan
    // Links pasted on the clipboard panel: type 1 in force-error mode, announced sizes copied
    // into the "new" column, no different sizes shown.
    bool fromClipboard = false;
    // More than half of the links failed: ask before saving.
    bool askBeforeSaving = true;
    // Report without accepting: the log is written, the FLS never.
    bool keepFls = false;
    // Type 4: tell a change of content at the same size by the stamps kept in the list's journal
    // (made when missing by a scan that accepts); a journal that cannot be used ends the scan.
    bool content = false;
};
