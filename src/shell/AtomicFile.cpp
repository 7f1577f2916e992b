#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Temporary files of writers not yet committed or discarded (one thread; few at a time).
std::set<std::string>& PendingTemps() {
    static std::set<std::string> temps;
    return temps;
}

// A link is written through: the link stays a link and the file it names gets the content.
std::string WritePath(const std::string& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char resolved[PATH_MAX];
    return realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
}

// The replaced file keeps its permissions; a new file gets the usual ones of a user's file
// rather than mkstemp's private 0600.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open() {
    Discard();
    m_failed = false;
    const std::string path = WritePath(m_target);
    // A file the user made read-only stays as it is, although the folder would let us replace it
    // (also for root, whom access() lets write anything).
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && (access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0))
        return false;
    std::string pattern = path + ".tmpXXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    fchmod(fd, ModeFor(path));
    m_file = fdopen(fd, "wb");
    if (m_file == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    m_tempPath = pattern;
    PendingTemps().insert(m_tempPath);
    return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_file == nullptr || m_failed)
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        m_failed = true;
    return !m_failed;
}

bool AtomicFileWriter::Commit() {
    if (m_file == nullptr)
        return false;
    bool ok = !m_failed && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (ok)
        ok = std::rename(m_tempPath.c_str(), WritePath(m_target).c_str()) == 0;
    if (!ok)
        unlink(m_tempPath.c_str());
    PendingTemps().erase(m_tempPath);
    m_tempPath.clear();
    return ok;
}

void AtomicFileWriter::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        PendingTemps().erase(m_tempPath);
        m_tempPath.clear();
    }
}

void DiscardPendingWrites() {
    for (const std::string& temp : PendingTemps())
        unlink(temp.c_str());
    PendingTemps().clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    AtomicFileWriter writer(path);
    return writer.Open() && writer.Write(content) && writer.Commit();
}
