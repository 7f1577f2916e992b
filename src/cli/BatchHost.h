#pragma once

#include <string>
#include <utility>

#include "base/Host.h"

// The host of runs without a user: every file dialog answers with one given path, the folder
// dialog with one given folder (empty: cancelled), questions with one given answer; messages go
// to standard error; beeps do nothing and no viewer opens. It remembers which dialogs were asked, so the
// caller can tell why an operation ended.
class BatchHost : public Host {
public:
    BatchHost(std::string path, bool answerYes, std::string folder = {})
        : m_path(std::move(path)), m_folder(std::move(folder)), m_answerYes(answerYes) {}

    // Text written before every message, such as the program's name.
    void SetMessagePrefix(std::string prefix) { m_messagePrefix = std::move(prefix); }

    void ShowMessage(const std::string& text) override;
    using Host::AskYesNo;
    bool AskYesNo(const std::string&, DefaultAnswer) override {
        m_questionAsked = true;
        return m_answerYes;
    }
    FileDialogResult PickFileDialog(FileDialogMode, const std::string&) override { return {m_path, 0}; }
    std::string PickFolderDialog(const std::string&) override {
        m_folderAsked = true;
        return m_folder;
    }
    // Nothing is shown without a user, so nothing was opened.
    ViewerOutcome ViewInEditor(const std::string&) override { return {}; }
    bool OpenWebPage(const std::string&) override { return false; }
    void Beep() override {}
    std::string ClipboardText() override { return {}; }
    // No dialog is ever open here.
    void WhenNoDialogOpen(std::function<void()> work) override { work(); }

    bool FolderAsked() const { return m_folderAsked; }
    bool QuestionAsked() const { return m_questionAsked; }

private:
    std::string m_path;
    std::string m_folder;
    std::string m_messagePrefix;
    bool m_answerYes;
    bool m_folderAsked = false;
    bool m_questionAsked = false;
};
