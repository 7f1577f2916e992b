/*
 * Posts a worker's messages, beeps and deferred work to the receiver, where the window's host runs
 * them. Questions, dialogs, the editor, web pages and the clipboard are never forwarded: they
 * answer at once with false, empty or NothingToOpenWith.
 */
#include "gui/kit/PostingHost.h"

#include "gui/kit/BackgroundJob.h"

void PostingHost::ShowMessage(const std::string& text) {
    // The text is captured by value because the worker's string may be gone before the posted call
    // runs. The host is held by reference, so it must outlive every posted call.
    PostTo(m_receiver, [&host = m_host, text] { host.ShowMessage(text); });
}

bool PostingHost::AskYesNo(const std::string& /*text*/, DefaultAnswer /*defaultAnswer*/) {
    return false;
}

FileDialogResult PostingHost::PickFileDialog(FileDialogMode /*mode*/, const std::string& /*title*/) {
    return {};
}

std::string PostingHost::PickFolderDialog(const std::string& /*title*/) {
    return {};
}

ViewerOutcome PostingHost::ViewInEditor(const std::string& /*path*/) {
    return ViewerOutcome::NothingToOpenWith();
}

bool PostingHost::OpenWebPage(const std::string& /*url*/) {
    return false;
}

void PostingHost::Beep() {
    PostTo(m_receiver, [&host = m_host] { host.Beep(); });
}

std::string PostingHost::ClipboardText() {
    return {};
}

void PostingHost::WhenNoDialogOpen(std::function<void()> work) {
    PostTo(m_receiver, [&host = m_host, work = std::move(work)] { host.WhenNoDialogOpen(work); });
}
