#include "base/WorkFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/PrivateFiles.h"

namespace {
bool IsExistingFolder(const char* path) {
    std::error_code ec;
    return path != nullptr && *path != '\0' && std::filesystem::is_directory(path, ec);
}

// The user's home as the password database names it; empty when it has no entry.
std::string HomeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}
}  // namespace

std::string HomeFolder() {
    // Qt takes HOME as it stands: unset gives "/", and a missing folder would be created below.
    if (const char* home = std::getenv("HOME"); IsExistingFolder(home))
        return home;
    const std::string fromDatabase = HomeFromPasswordDatabase();
    return IsExistingFolder(fromDatabase.c_str()) ? fromDatabase : std::string();
}

std::string SpecialFolderPath() {
    if (const char* home = std::getenv("HOME"); !IsExistingFolder(home)) {
        const std::string fallback = HomeFolder();
        if (fallback.empty())
            return {};
        return fallback + (fallback.back() == '/' ? "" : "/") + "Documents";
    }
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
    // Each missing folder is made with the mode its files call for (0700 as root).
    const std::filesystem::path folder = std::filesystem::path(workFolder).lexically_normal();
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (part.empty())
            continue;
        ::mkdir(made.c_str(), NewFolderMode());
    }
}
