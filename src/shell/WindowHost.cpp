#include "shell/WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include "kit/frmXPbox.h"

namespace {
QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}
std::string Bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// "*.*" means every file on Windows but only names with a dot here, so the first filter's
// pattern is "*" on this platform.
const QStringList kFileFilters = {"All Files (*)", "FLS type (*.fls)"};
}  // namespace

void WindowHost::ShowMessage(const std::string& text) {
    frmXPbox box(m_owner);
    box.XPBox(Local(text), "Dovrex", 0, 0);
}

bool WindowHost::AskYesNo(const std::string& text) {
    frmXPbox box(m_owner);
    return box.XPBox(Local(text), "Dovrex", 1, 0) == frmXPbox::kAnswerYes;
}

FileDialogResult WindowHost::PickFileDialog(FileDialogMode mode, const std::string& title) {
    QFileDialog dialog(m_owner, Local(title));
    dialog.setNameFilters(kFileFilters);
    dialog.selectNameFilter(kFileFilters[0]);
    // The callers check existence and overwriting themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {Bytes(dialog.selectedFiles().constFirst()),
            static_cast<int>(kFileFilters.indexOf(dialog.selectedNameFilter()))};
}

std::string WindowHost::PickFolderDialog(const std::string& title) {
    return Bytes(QFileDialog::getExistingDirectory(m_owner, Local(title)));
}

void WindowHost::ViewInEditor(const std::string& path) {
    // The path goes to the desktop's viewer as one argument, never through a shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Local(path)));
}

void WindowHost::OpenWebPage(const std::string& url) {
    QDesktopServices::openUrl(QUrl(Local(url)));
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
