#include "base/ViewFile.h"

#include "base/Host.h"

std::string ViewFailedMessage(const std::string& path) {
    return "Could not open the file\n" + path +
           "\nin a viewer or text editor. Install xdg-utils, or set VISUAL or EDITOR.";
}

bool ViewFile(Host& host, const std::string& path) {
    if (host.ViewInEditor(path))
        return true;
    host.ShowMessage(ViewFailedMessage(path));
    return false;
}
