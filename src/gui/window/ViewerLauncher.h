#pragma once

#include <string>
#include <vector>

#include "base/ViewerOutcome.h"

class ProcessRunner;

// Opens a file for the user to read: with the desktop's default application through xdg-open,
// else with $VISUAL, then $EDITOR, in a terminal emulator. The path is always one argument of
// its own, never seen by a shell.
class ViewerLauncher {
public:
    // xdg-open runs the application in the foreground on some desktops: a launch still running
    // after this wait has found its application.
    static constexpr int kDesktopOpenWaitMs = 1500;

    explicit ViewerLauncher(ProcessRunner& runner) : m_runner(runner) {}

    // Not opened when the file does not exist or nothing could be started for it; the outcome
    // then names what was missing.
    ViewerOutcome Open(const std::string& path);
    // Opens a URL in the desktop's browser through xdg-open; false when xdg-open is missing or
    // reports that nothing could open it (no browser), and when the desktop names no graphical
    // handler for web pages: xdg-open would then start a text-mode browser with no terminal to
    // show it, and report success.
    bool OpenPage(const std::string& url);

private:
    // False when xdg-mime names no handler for text/html, or one that runs in a terminal; true
    // when it cannot tell (no xdg-mime), as xdg-open then decides alone.
    bool GraphicalBrowserSet();
    bool OpenWithDesktop(const std::string& path, ViewerOutcome& outcome);
    bool OpenWithEditor(const std::string& path, ViewerOutcome& outcome);
    // The editor's command split into words, shell quoting honoured; empty when none is set.
    std::vector<std::string> EditorCommand(std::string& variable);

    ProcessRunner& m_runner;
};
