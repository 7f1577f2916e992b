#pragma once

#include "shell/Host.h"

class QWidget;

// The window's side of the host seam: the program's own message box, Qt's file and folder
// dialogs, the desktop's viewer and the system clipboard.
class WindowHost : public Host {
public:
    explicit WindowHost(QWidget* owner) : m_owner(owner) {}

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override;
    std::string PickFolderDialog(const std::string& title) override;
    void ViewInEditor(const std::string& path) override;
    void OpenWebPage(const std::string& url) override;
    void Beep() override;
    std::string ClipboardText() override;

private:
    QWidget* m_owner;
};
