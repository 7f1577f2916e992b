#pragma once

#include <functional>
#include <string>

#include "base/ViewerOutcome.h"

// Every modal or outside-world interaction goes through this seam: the window implements it
// with its message box and Qt's dialogs, the command line with its flags, tests with ScriptedHost.
// Texts and paths are bytes in the local 8-bit encoding, as everywhere in the core.
enum class FileDialogMode { Open = 0, Save = 1 };

// The answer a question's box starts on, so that a stray Enter picks it. Where Yes loses data or
// accepts a risk, the question starts on No.
enum class DefaultAnswer { Yes, No };

struct FileDialogResult {
    std::string path;     // empty when cancelled
    int filterIndex = 0;  // 0 "All Files (*)", 1 "FLS files (*.fls)", which a save starts on
};

class Host {
public:
    virtual ~Host() = default;

    // Shows the text with an OK button and returns when the box is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // Yes/No question; true for Yes. A box that cannot be shown answers false.
    virtual bool AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) = 0;
    bool AskYesNo(const std::string& text) { return AskYesNo(text, DefaultAnswer::Yes); }
    // The raw dialog result; the caller applies the path rules.
    virtual FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) = 0;
    // The chosen folder as the dialog gives it, or empty when cancelled.
    virtual std::string PickFolderDialog(const std::string& title) = 0;
    // Opens the file in the desktop's viewer or a text editor without waiting for it; the outcome
    // says what was missing when nothing could open it. Silent either way: callers go through
    // ViewFile (base/ViewFile.h), which tells the user about a failure.
    [[nodiscard]] virtual ViewerOutcome ViewInEditor(const std::string& path) = 0;
    // Opens the page in the desktop's web browser; false when nothing could open it. Silent
    // either way: callers go through ViewPage (base/ViewFile.h).
    [[nodiscard]] virtual bool OpenWebPage(const std::string& url) = 0;
    virtual void Beep() = 0;
    virtual std::string ClipboardText() = 0;
    // Runs the work once no box or dialog of this host is open, at once when none is. Work that
    // finishes in the event loop (a web scan's end) asks its own question only after the box
    // the user is looking at has closed, never on top of it.
    virtual void WhenNoDialogOpen(std::function<void()> work) = 0;
};
