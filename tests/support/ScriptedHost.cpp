/*
 * Implements the scripted host. Each call first appends a Call record. Questions, file and folder
 * dialogs and clipboard reads are answered by popping the front of their own queue, while viewer
 * and browser calls get fixed settings. An empty queue records a gtest failure without stopping
 * the test and returns false or an empty value, so the code under test sees a cancel.
 */
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

void ScriptedHost::ShowMessage(const std::string& text) {
    m_calls.push_back({"message", text});
    // The hook runs after the call is recorded, so it can already see this message in Calls().
    if (m_messageOpen)
        m_messageOpen();
}

bool ScriptedHost::AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) {
    m_calls.push_back({"question", text});
    // The starting answer is recorded even when no answer is queued and the test fails.
    m_questionDefaults.push_back(defaultAnswer);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

FileDialogResult ScriptedHost::PickFileDialog(FileDialogMode mode, const std::string& title) {
    m_calls.push_back({mode == FileDialogMode::Open ? "file" : "file-save", title});
    if (m_files.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title;
        return {};
    }
    FileDialogResult r = m_files.front();
    m_files.pop_front();
    return r;
}

std::string ScriptedHost::PickFolderDialog(const std::string& title) {
    m_calls.push_back({"folder", title});
    if (m_folders.empty()) {
        ADD_FAILURE() << "unexpected folder dialog: " << title;
        return {};
    }
    std::string r = m_folders.front();
    m_folders.pop_front();
    return r;
}

ViewerOutcome ScriptedHost::ViewInEditor(const std::string& path) {
    m_calls.push_back({"view", path});
    return m_viewer;
}
bool ScriptedHost::OpenWebPage(const std::string& url) {
    m_calls.push_back({"web", url});
    return m_browserWorks;
}
void ScriptedHost::Beep() {
    m_calls.push_back({"beep", {}});
}

std::string ScriptedHost::ClipboardText() {
    m_calls.push_back({"clipboard", {}});
    if (m_clipboard.empty()) {
        ADD_FAILURE() << "unexpected clipboard read";
        return {};
    }
    std::string r = m_clipboard.front();
    m_clipboard.pop_front();
    return r;
}

std::vector<std::string> ScriptedHost::Texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& c : m_calls)
        if (c.kind == kind)
            out.push_back(c.text);
    return out;
}

// Built on Texts, so it copies every matching text only to count them.
int ScriptedHost::Count(const std::string& kind) const {
    return static_cast<int>(Texts(kind).size());
}

bool ScriptedHost::Drained() const {
    return m_answers.empty() && m_files.empty() && m_folders.empty() && m_clipboard.empty();
}
