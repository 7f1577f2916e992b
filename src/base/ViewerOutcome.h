#pragma once

#include <string>

// What came of opening a file for the user to read and, when nothing opened it, what was
// missing, so that the advice names the part the user actually lacks.
struct ViewerOutcome {
    bool opened = false;
    bool fileMissing = false;           // there was no file to open
    bool desktopOpenerMissing = false;  // no xdg-open (xdg-utils) on PATH
    std::string editorVariable;         // "VISUAL" or "EDITOR" when one of them names an editor
    bool terminalMissing = false;       // that editor is set, but no terminal emulator to run it in

    explicit operator bool() const { return opened; }

    static ViewerOutcome Opened() { return {true, false, false, {}, false}; }
    // Neither xdg-open nor an editor: nothing at all to open a file with.
    static ViewerOutcome NothingToOpenWith() { return {false, false, true, {}, false}; }
};
