#include "base/WorkFolder.h"

#include <QStandardPaths>
#include <filesystem>
#include <system_error>

std::string SpecialFolderPath() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.toLocal8Bit().toStdString();
}

std::string DefaultWorkFolder() {
    std::string docs = SpecialFolderPath();
    if (docs.empty())
        return {};
    if (docs.back() != '/')
        docs += '/';
    return docs + "Calvenor/";
}

void EnsureWorkFolder(const std::string& workFolder) {
    if (workFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(workFolder), ec);
}
