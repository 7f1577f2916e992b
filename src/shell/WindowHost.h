#pragma once

#include <functional>

#include "base/Host.h"
#include "shell/SystemProcessRunner.h"
#include "shell/ViewerLauncher.h"

class QWidget;

// The window's side of the host seam: the program's own message box, Qt's file and folder
// dialogs (each opening in the folder it was last used with), the viewer launcher and the
// system clipboard.
class WindowHost : public Host {
public:
    // Opens a file for the user; false when nothing could open it.
    using Viewer = std::function<bool(const std::string& path)>;

    explicit WindowHost(QWidget* owner);

    // Tests put a viewer of their own in place of the launcher.
    void SetViewer(Viewer viewer) { m_viewer = std::move(viewer); }

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override;
    std::string PickFolderDialog(const std::string& title) override;
    bool ViewInEditor(const std::string& path) override;
    void OpenWebPage(const std::string& url) override;
    void Beep() override;
    std::string ClipboardText() override;

private:
    QWidget* m_owner;
    SystemProcessRunner m_processes;
    ViewerLauncher m_launcher;
    Viewer m_viewer;
};
