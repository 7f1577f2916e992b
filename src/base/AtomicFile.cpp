#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "base/PrivateFiles.h"
#include "base/SystemErrorText.h"

namespace {

bool g_unnamedAllowed = true;

// Temporary files of writers not yet committed or discarded (few at a time). Writers on a job's
// worker add and remove theirs while the window may discard them all.
std::mutex g_pendingMutex;
std::set<std::string>& PendingTemps() {
    static std::set<std::string> temps;
    return temps;
}
void AddPending(const std::string& temp) {
    const std::lock_guard<std::mutex> guard(g_pendingMutex);
    PendingTemps().insert(temp);
}
void RemovePending(const std::string& temp) {
    const std::lock_guard<std::mutex> guard(g_pendingMutex);
    PendingTemps().erase(temp);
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
// rather than mkstemp's private 0600, or the private ones when run as root.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return NewFileMode();
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no one uses yet; the same pattern as the named fallback's.
std::string TempName(const std::string& path) {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = path + ".tmp";
    for (int i = 0; i < 6; ++i)
        name += kChars[generator() % (sizeof(kChars) - 1)];
    return name;
}

}  // namespace

void AtomicFileWriter::AllowUnnamedFiles(bool allowed) {
    g_unnamedAllowed = allowed;
}

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Fail(int error) {
    if (!m_failed)
        m_problem = SystemErrorText(error);
    m_failed = true;
}

bool AtomicFileWriter::Open() {
    Discard();
    m_failed = false;
    m_problem.clear();
    if (m_target.find('\0') != std::string::npos) {
        Fail(ENOENT);
        return false;
    }
    const std::string path = WritePath(m_target);
    // A file the user made read-only stays as it is, although the folder would let us replace it
    // (also for root, whom access() lets write anything).
    struct stat info {};
    // A folder cannot be renamed over: found now, before anything is written, not at the rename.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        Fail(EISDIR);
        return false;
    }
    if (stat(path.c_str(), &info) == 0 && (access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0)) {
        m_failed = true;
        m_problem = "the file is read-only";
        return false;
    }
    if (!OpenUnnamed(path) && !OpenNamed(path))
        return false;
    return true;
}

bool AtomicFileWriter::OpenUnnamed(const std::string& path) {
    if (!g_unnamedAllowed)
        return false;
    const int fd = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;  // the file system has no unnamed files (or the folder is missing): try a name
    fchmod(fd, ModeFor(path));
    m_file = fdopen(fd, "wb");
    if (m_file == nullptr) {
        close(fd);
        return false;
    }
    m_unnamed = true;
    return true;
}

bool AtomicFileWriter::OpenNamed(const std::string& path) {
    std::string pattern = path + ".tmpXXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        Fail(errno);
        return false;
    }
    fchmod(fd, ModeFor(path));
    m_file = fdopen(fd, "wb");
    if (m_file == nullptr) {
        Fail(errno);
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    m_unnamed = false;
    m_tempPath = pattern;
    AddPending(m_tempPath);
    return true;
}

// Gives the finished unnamed file a temporary name beside the target, for the rename.
bool AtomicFileWriter::NameUnnamed(const std::string& path) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fileno(m_file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TempName(path);
        if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_tempPath = name;
            AddPending(m_tempPath);
            return true;
        }
        if (errno != EEXIST) {
            Fail(errno);
            return false;
        }
    }
    Fail(EEXIST);
    return false;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_file == nullptr || m_failed)
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        Fail(errno);
    return !m_failed;
}

bool AtomicFileWriter::Prepare() {
    if (m_file == nullptr)
        return false;
    if (m_prepared)
        return true;
    if (!m_failed && std::fflush(m_file) != 0)
        Fail(errno);
    if (!m_failed && fsync(fileno(m_file)) != 0)
        Fail(errno);
    if (m_failed) {
        Discard();
        return false;
    }
    m_prepared = true;
    return true;
}

bool AtomicFileWriter::Name() {
    if (!Prepare())
        return false;
    // The name comes only now: a process killed before leaves no file behind.
    if (m_unnamed)
        NameUnnamed(WritePath(m_target));
    if (std::fclose(m_file) != 0)
        Fail(errno);
    m_file = nullptr;
    m_prepared = false;
    if (m_failed) {
        DropTemp();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (m_file != nullptr && !Name())
        return false;
    if (m_tempPath.empty())
        return false;
    if (std::rename(m_tempPath.c_str(), WritePath(m_target).c_str()) != 0) {
        Fail(errno);
        DropTemp();
        return false;
    }
    RemovePending(m_tempPath);
    m_tempPath.clear();
    return true;
}

void AtomicFileWriter::DropTemp() {
    if (m_tempPath.empty())
        return;
    unlink(m_tempPath.c_str());
    RemovePending(m_tempPath);
    m_tempPath.clear();
}

void AtomicFileWriter::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_prepared = false;
    DropTemp();
}

CommittedFiles CommitBoth(AtomicFileWriter& first, AtomicFileWriter& second) {
    if (!first.Prepare() || !second.Prepare() || !first.Name() || !second.Name()) {
        first.Discard();
        second.Discard();
        return CommittedFiles::Neither;
    }
    // Nothing between the two renames but the second's own.
    if (!first.Commit()) {
        second.Discard();
        return CommittedFiles::Neither;
    }
    return second.Commit() ? CommittedFiles::Both : CommittedFiles::FirstOnly;
}

void DiscardPendingWrites() {
    const std::lock_guard<std::mutex> guard(g_pendingMutex);
    for (const std::string& temp : PendingTemps())
        unlink(temp.c_str());
    PendingTemps().clear();
}

void IgnoreFileSizeSignal() {
    signal(SIGXFSZ, SIG_IGN);
}

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* why) {
    AtomicFileWriter writer(path);
    const bool ok = writer.Open() && writer.Write(content) && writer.Commit();
    if (!ok && why != nullptr)
        *why = writer.Problem();
    return ok;
}

bool WriterCanOpen(const std::string& target) {
    AtomicFileWriter probe(target);
    return probe.Open();
}
