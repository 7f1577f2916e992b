/*
 * Opens a file through the host's viewer or editor. If the host cannot, it shows a message naming
 * the path and what to install or set, and returns false.
 */
#include "shell/ViewFile.h"

#include "shell/Host.h"

std::string ViewFailedMessage(const std::string& path) {
    return "The file could not be opened:\n" + path +
           "\nNo viewer or text editor was found. Install xdg-utils, or set VISUAL or EDITOR.";
}

bool ViewFile(Host& host, const std::string& path) {
    if (host.ViewInEditor(path))
        return true;
    host.ShowMessage(ViewFailedMessage(path));
    return false;
}
