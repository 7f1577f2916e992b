#pragma once

#include <string>
#include <utility>

#include "shell/Host.h"

// The host of runs without a user: every file dialog answers with one given path, questions
// with one given answer, messages go to standard error; viewers, beeps and folders do nothing.
class BatchHost : public Host {
public:
    BatchHost(std::string path, bool answerYes) : m_path(std::move(path)), m_answerYes(answerYes) {}

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string&) override { return m_answerYes; }
    FileDialogResult PickFileDialog(FileDialogMode, const std::string&) override { return {m_path, 0}; }
    std::string PickFolderDialog(const std::string&) override { return {}; }
    void ViewInEditor(const std::string&) override {}
    void OpenWebPage(const std::string&) override {}
    void Beep() override {}
    std::string ClipboardText() override { return {}; }

private:
    std::string m_path;
    bool m_answerYes;
};
