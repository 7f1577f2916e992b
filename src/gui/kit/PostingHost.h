#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "base/Host.h"

// The host as a job's worker sees it: a message (a list held by another process, a file that
// could not be written) is shown by the window's host on the receiver's thread, after the
// calls the worker posted before it. Questions and dialogs are the front end's own steps,
// asked before or after a job: here they answer as cancelled.
class PostingHost : public Host {
public:
    PostingHost(QObject* receiver, Host& host) : m_receiver(receiver), m_host(host) {}

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) override;
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override;
    std::string PickFolderDialog(const std::string& title) override;
    ViewerOutcome ViewInEditor(const std::string& path) override;
    bool OpenWebPage(const std::string& url) override;
    void Beep() override;
    std::string ClipboardText() override;
    void WhenNoDialogOpen(std::function<void()> work) override;

private:
    QObject* m_receiver;
    Host& m_host;
};
