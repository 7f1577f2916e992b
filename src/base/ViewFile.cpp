#include "base/ViewFile.h"

#include "base/Host.h"

std::string ViewFailedMessage(const std::string& path) {
    return "Could not open the file\n" + path +
           "\nin a viewer or text editor. Install xdg-utils, or set VISUAL or EDITOR.";
}

bool ViewPage(Host& host, const std::string& url, const std::string& page) {
    if (url.empty()) {
        host.ShowMessage(std::string("The page ") + page +
                         " is not installed. Install the dovrex package again, or build it"
                         " (it is written to share/doc/dovrex/).");
        return false;
    }
    if (host.OpenWebPage(url))
        return true;
    host.ShowMessage(std::string("Could not open the page ") + page + "\n" + url +
                     "\nin a web browser. Install xdg-utils and a web browser.");
    return false;
}

bool ViewFile(Host& host, const std::string& path) {
    if (host.ViewInEditor(path))
        return true;
    host.ShowMessage(ViewFailedMessage(path));
    return false;
}
