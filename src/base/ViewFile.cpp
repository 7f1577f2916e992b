/*
 * Opens files and help pages through the Host; when that fails, it shows one message built from
 * the ViewerOutcome. Both ViewFile and ViewPage return whether something opened. Advice checks the
 * outcome in order: a missing file, then no editor variable, then a missing terminal, so it names
 * only what the user lacks.
 */
#include "base/ViewFile.h"

#include "base/Host.h"

namespace {
std::string Advice(const ViewerOutcome& outcome) {
    if (outcome.fileMissing)
        return "The file does not exist.";
    // When neither VISUAL nor EDITOR names an editor, the advice depends on whether xdg-open was
    // missing or merely had no application for the file.
    if (outcome.editorVariable.empty()) {
        return outcome.desktopOpenerMissing
                   ? "Install xdg-utils, or set VISUAL or EDITOR."
                   : "No application is set for this kind of file: set VISUAL or EDITOR.";
    }
    const std::string terminal =
        "a terminal emulator (such as xterm) for the editor in " + outcome.editorVariable;
    if (outcome.terminalMissing)
        return outcome.desktopOpenerMissing ? "Install xdg-utils, or " + terminal + "."
                                            : "Install " + terminal + ".";
    // Reached when an editor is set and a terminal was found, yet opening still failed.
    return "The terminal emulator for the editor in " + outcome.editorVariable + " did not start.";
}
}  // namespace

std::string ViewFailedMessage(const std::string& path, const ViewerOutcome& outcome) {
    return "Could not open the file\n" + path + "\nin a viewer or text editor. " + Advice(outcome);
}

bool ViewPage(Host& host, const std::string& url, const std::string& page) {
    // An empty url means the page is not installed, so no browser is asked to open it.
    if (url.empty()) {
        host.ShowMessage(std::string("The page ") + page +
                         " is not installed. Install the dovrex package again, or build it"
                         " (it is written to share/doc/dovrex/).");
        return false;
    }
    if (host.OpenWebPage(url))
        return true;
    host.ShowMessage(std::string("Could not open the page ") + page + "\n" + url +
                     "\nin a web browser: the desktop names no graphical browser for web pages."
                     " Install xdg-utils and a web browser, or paste the link above into one.");
    return false;
}

bool ViewFile(Host& host, const std::string& path) {
    const ViewerOutcome outcome = host.ViewInEditor(path);
    if (outcome)
        return true;
    host.ShowMessage(ViewFailedMessage(path, outcome));
    return false;
}
