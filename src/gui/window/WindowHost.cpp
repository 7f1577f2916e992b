#include "gui/window/WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

#include "base/Settings.h"
#include "gui/kit/frmXPbox.h"

namespace {
QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}
std::string Bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// "*.*" means every file on Windows but only names with a dot here, so the first filter's
// pattern is "*" on this platform.
const QStringList kFileFilters = {"All Files (*)", "FLS files (*.fls)"};

// The folder the last dialog of its kind was used with, or the nearest folder above it that
// still exists; the home folder the first time. The program's current folder means nothing to a
// user who started it from a menu.
QString StartFolder(LastFolder which) {
    QString folder = Local(ReadLastFolder(which));
    while (QDir::isAbsolutePath(folder) && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RememberFolder(LastFolder which, const QString& folder) {
    WriteLastFolder(which, Bytes(QDir::cleanPath(folder)));
}
}  // namespace

WindowHost::WindowHost(QWidget* owner)
    : m_owner(owner),
      m_launcher(m_processes),
      m_viewer([this](const std::string& path) { return m_launcher.Open(path); }) {}

WindowHost::OpenDialog::OpenDialog(WindowHost& host) : m_host(host), m_opener(QApplication::focusWidget()) {
    ++m_host.m_openDialogs;
}

WindowHost::OpenDialog::~OpenDialog() {
    if (m_host.m_openDialogs == 1 && m_host.m_focusReturn)
        m_host.m_focusReturn(m_opener.data());
    if (--m_host.m_openDialogs == 0 && !m_host.m_waitingWork.empty())
        QTimer::singleShot(0, &m_host.m_context, [host = &m_host] { host->RunWaitingWork(); });
}

void WindowHost::WhenNoDialogOpen(std::function<void()> work) {
    if (m_openDialogs == 0)
        return work();
    m_waitingWork.push_back(std::move(work));
}

void WindowHost::RunWaitingWork() {
    // One at a time: work that opens a box of its own makes the rest wait for it again.
    while (m_openDialogs == 0 && !m_waitingWork.empty()) {
        std::function<void()> work = std::move(m_waitingWork.front());
        m_waitingWork.erase(m_waitingWork.begin());
        work();
    }
}

void WindowHost::ShowMessage(const std::string& text) {
    const OpenDialog open(*this);
    frmXPbox box(m_owner);
    box.XPBox(Local(text), "Dovrex", 0, 0);
}

bool WindowHost::AskYesNo(const std::string& text, DefaultAnswer defaultAnswer) {
    const OpenDialog open(*this);
    frmXPbox box(m_owner);
    box.SetStartButton(defaultAnswer == DefaultAnswer::No ? frmXPbox::Button::No : frmXPbox::Button::Ok);
    return box.XPBox(Local(text), "Dovrex", 1, 0) == frmXPbox::kAnswerYes;
}

FileDialogResult WindowHost::PickFileDialog(FileDialogMode mode, const std::string& title) {
    const OpenDialog open(*this);
    // Every file dialog of the program opens or saves an FLS: they share one folder.
    QFileDialog dialog(m_owner, Local(title), StartFolder(LastFolder::Fls));
    dialog.setNameFilters(kFileFilters);
    // A list is saved as an FLS file: "photos" becomes "photos.fls".
    const bool save = mode == FileDialogMode::Save;
    dialog.selectNameFilter(kFileFilters[save ? 1 : 0]);
    if (save)
        dialog.setDefaultSuffix("fls");
    // The callers check existence and overwriting themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().constFirst();
    RememberFolder(LastFolder::Fls, QFileInfo(file).absolutePath());
    return {Bytes(file), static_cast<int>(kFileFilters.indexOf(dialog.selectedNameFilter()))};
}

std::string WindowHost::PickFolderDialog(const std::string& title) {
    const OpenDialog open(*this);
    const QString folder =
        QFileDialog::getExistingDirectory(m_owner, Local(title), StartFolder(LastFolder::Folder));
    if (!folder.isEmpty())
        RememberFolder(LastFolder::Folder, folder);
    return Bytes(folder);
}

ViewerOutcome WindowHost::ViewInEditor(const std::string& path) {
    return m_viewer(path);
}

bool WindowHost::OpenWebPage(const std::string& url) {
    return m_launcher.OpenPage(url);
}

void WindowHost::Beep() {
    QApplication::beep();
}

std::string WindowHost::ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return {};
    return Bytes(data->text());
}
