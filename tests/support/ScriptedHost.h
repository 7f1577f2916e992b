#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/Host.h"

// Answers the program's questions and dialogs from queues and records every call.
// A question or dialog that the test did not queue fails the test at once and is answered
// as cancelled, so a test never blocks. Messages, beeps and viewer calls need no answer.
class ScriptedHost : public Host {
public:
    struct Call {
        std::string kind;  // "message", "question", "file", "folder", "view", "web", "beep", "clipboard"
        std::string text;  // message text, title, path or url
    };

    void QueueAnswer(bool yes) { m_answers.push_back(yes); }
    void QueueFile(const std::string& path, int filterIndex = 0) { m_files.push_back({path, filterIndex}); }
    void QueueFolder(const std::string& path) { m_folders.push_back(path); }
    void QueueClipboard(const std::string& text) { m_clipboard.push_back(text); }
    // From now on no viewer can open a file, for the reason given.
    void FailViewer(const ViewerOutcome& why = ViewerOutcome::NothingToOpenWith()) { m_viewer = why; }
    // From now on no browser can open a page.
    void FailBrowser() { m_browserWorks = false; }
    // Runs inside each message, for as long as a real box would be open.
    void WhileMessageOpen(std::function<void()> open) { m_messageOpen = std::move(open); }

    void ShowMessage(const std::string& text) override;
    using Host::AskYesNo;
    bool AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) override;
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override;
    std::string PickFolderDialog(const std::string& title) override;
    ViewerOutcome ViewInEditor(const std::string& path) override;
    bool OpenWebPage(const std::string& url) override;
    void Beep() override;
    std::string ClipboardText() override;
    // No dialog of a scripted host stays open: the work runs at once.
    void WhenNoDialogOpen(std::function<void()> work) override { work(); }

    const std::vector<Call>& Calls() const { return m_calls; }
    // The answer each question started on, in the order asked.
    const std::vector<DefaultAnswer>& QuestionDefaults() const { return m_questionDefaults; }
    std::vector<std::string> Texts(const std::string& kind) const;
    int Count(const std::string& kind) const;
    // True when every queued answer was used.
    bool Drained() const;

private:
    std::vector<Call> m_calls;
    std::vector<DefaultAnswer> m_questionDefaults;
    std::deque<bool> m_answers;
    std::deque<FileDialogResult> m_files;
    std::deque<std::string> m_folders;
    std::deque<std::string> m_clipboard;
    ViewerOutcome m_viewer = ViewerOutcome::Opened();
    bool m_browserWorks = true;
    std::function<void()> m_messageOpen;
};
