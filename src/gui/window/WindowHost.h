#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "base/Host.h"
#include "gui/window/SystemProcessRunner.h"
#include "gui/window/ViewerLauncher.h"

class QWidget;

// The window's side of the host seam: the program's own message box, Qt's file and folder
// dialogs (each opening in the folder it was last used with), the viewer launcher and the
// system clipboard.
class WindowHost : public Host {
public:
    // Opens a file for the user; false when nothing could open it.
    using Viewer = std::function<ViewerOutcome(const std::string& path)>;

    explicit WindowHost(QWidget* owner);

    // Called when a box or dialog of this host has closed, with the control that had the focus
    // when it opened (null when that is gone): the window gives the focus back.
    using FocusReturn = std::function<void(QWidget* opener)>;
    void SetFocusReturn(FocusReturn focusReturn) { m_focusReturn = std::move(focusReturn); }

    // Tests put a viewer of their own in place of the launcher.
    void SetViewer(Viewer viewer) { m_viewer = std::move(viewer); }

    void ShowMessage(const std::string& text) override;
    using Host::AskYesNo;
    bool AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) override;
    FileDialogResult PickFileDialog(FileDialogMode mode, const std::string& title) override;
    std::string PickFolderDialog(const std::string& title) override;
    ViewerOutcome ViewInEditor(const std::string& path) override;
    bool OpenWebPage(const std::string& url) override;
    void Beep() override;
    std::string ClipboardText() override;
    // Waits for every box and dialog this host has open; the work then runs from the event loop,
    // after the handler that opened the last box has returned.
    void WhenNoDialogOpen(std::function<void()> work) override;

    int OpenDialogs() const { return m_openDialogs; }

private:
    // Counts a box or dialog of this host as open while it lives.
    class OpenDialog {
    public:
        explicit OpenDialog(WindowHost& host);
        ~OpenDialog();
        OpenDialog(const OpenDialog&) = delete;
        OpenDialog& operator=(const OpenDialog&) = delete;

    private:
        WindowHost& m_host;
        QPointer<QWidget> m_opener;
    };

    void RunWaitingWork();

    QWidget* m_owner;
    int m_openDialogs = 0;
    std::vector<std::function<void()>> m_waitingWork;
    QObject m_context;  // ends the queued runs together with the host
    SystemProcessRunner m_processes;
    ViewerLauncher m_launcher;
    Viewer m_viewer;
    FocusReturn m_focusReturn;
};
