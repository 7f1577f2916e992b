#include "base/FlsLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "base/SystemErrorText.h"

namespace {
constexpr std::chrono::milliseconds kPollInterval(50);

// The locks this process holds, by lock file. A POSIX lock belongs to the process, and closing
// any descriptor of its file drops it: so each file is opened once here, and a second take
// counts instead of opening it again.
struct Held {
    int fd = -1;
    int takes = 0;
};
std::mutex g_mutex;
std::map<std::string, Held>& HeldLocks() {
    static std::map<std::string, Held> held;
    return held;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The lock file's permissions follow the list's, so that whoever may write the list may lock it.
mode_t LockMode(const std::string& flsPath) {
    struct stat info {};
    return stat(flsPath.c_str(), &info) == 0 ? (info.st_mode & 0666) | 0600 : 0666;
}

bool SameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The holder's pid as the kernel tells it; as the holder wrote it where the kernel cannot (a
// holder in another pid namespace). 0 when neither says; -1 when the lock is free again.
pid_t Holder(int fd) {
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &query) == 0) {
        if (query.l_type == F_UNLCK)
            return -1;
        if (query.l_pid > 0)
            return query.l_pid;
    }
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? static_cast<pid_t>(std::atoi(text)) : 0;
}

enum class Attempt { Taken, Busy, Again, Unneeded, Failed };

Attempt TryOnce(const std::string& key, mode_t mode, int& fdOut, pid_t& holder, std::string& cause) {
    const int fd = open(key.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        // No lock file and no right to make one: this process cannot replace the list either.
        if ((error == EACCES || error == EPERM || error == EROFS || error == ENOENT) &&
            lstat(key.c_str(), &info) != 0)
            return Attempt::Unneeded;
        cause = key + ": " + SystemErrorText(error);
        return Attempt::Failed;
    }
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &request) != 0) {
        const int error = errno;
        holder = error == EACCES || error == EAGAIN ? Holder(fd) : 0;
        close(fd);
        if (error != EACCES && error != EAGAIN) {
            cause = key + ": " + SystemErrorText(error);
            return Attempt::Failed;
        }
        return holder < 0 ? Attempt::Again : Attempt::Busy;
    }
    // The holder before us removed the file as it let go: ours is a file no one else looks at.
    if (!SameFile(fd, key)) {
        close(fd);
        return Attempt::Again;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
    fdOut = fd;
    return Attempt::Taken;
}
}  // namespace

std::string ListInUseText(const std::string& flsPath, pid_t holder) {
    return flsPath +
           (holder > 0 ? " is in use by process " + std::to_string(holder) : " is in use by another process");
}

std::string ListInUseMessage(const std::string& flsPath, pid_t holder) {
    return ListInUseText(flsPath, holder) +
           ": another scan or command is writing it. Try again when it has finished.";
}

std::string LockRefusalCause(const FlsLockError& error) {
    if (error.code != FlsLockCode::InUse)
        return "cannot lock it: " + error.cause;
    return error.holder > 0 ? "it is in use by process " + std::to_string(error.holder)
                            : std::string("it is in use by another process");
}

std::string FlsLockPath(const std::string& flsPath) {
    char resolved[PATH_MAX];
    if (realpath(flsPath.c_str(), resolved) != nullptr)
        return std::string(resolved) + ".lock";
    // Not there yet (a list being made): beside the name in the folder it will be in.
    const std::string folder = FolderOf(flsPath);
    const std::string name = flsPath.substr(flsPath.rfind('/') + 1);
    if (realpath(folder.c_str(), resolved) != nullptr)
        return (std::string(resolved) == "/" ? "" : std::string(resolved)) + "/" + name + ".lock";
    return flsPath + ".lock";
}

Result<FlsLock, FlsLockError> FlsLock::Take(const std::string& flsPath, std::chrono::milliseconds wait,
                                            const std::function<bool()>& stopped) {
    const std::string key = FlsLockPath(flsPath);
    const std::lock_guard<std::mutex> guard(g_mutex);
    if (const auto it = HeldLocks().find(key); it != HeldLocks().end()) {
        ++it->second.takes;
        return FlsLock(key);
    }
    const mode_t mode = LockMode(flsPath);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int fd = -1;
        pid_t holder = 0;
        std::string cause;
        switch (TryOnce(key, mode, fd, holder, cause)) {
            case Attempt::Taken:
                HeldLocks()[key] = {fd, 1};
                return FlsLock(key);
            case Attempt::Unneeded:
                return FlsLock();
            case Attempt::Failed:
                return MakeUnexpected(FlsLockError{FlsLockCode::CannotLock, 0, cause});
            case Attempt::Again:
                continue;
            case Attempt::Busy:
                break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return MakeUnexpected(FlsLockError{FlsLockCode::InUse, holder, {}});
        if (stopped && stopped())
            return MakeUnexpected(FlsLockError{FlsLockCode::Stopped, holder, {}});
        std::this_thread::sleep_for(
            std::min(kPollInterval, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    }
}

FlsLock::~FlsLock() {
    Release();
}

FlsLock::FlsLock(FlsLock&& other) noexcept : m_key(std::move(other.m_key)) {
    other.m_key.clear();
}

FlsLock& FlsLock::operator=(FlsLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_key = std::move(other.m_key);
        other.m_key.clear();
    }
    return *this;
}

void FlsLock::Release() {
    if (m_key.empty())
        return;
    const std::lock_guard<std::mutex> guard(g_mutex);
    const auto it = HeldLocks().find(m_key);
    m_key.clear();
    if (it == HeldLocks().end() || --it->second.takes > 0)
        return;
    // Removed while still held, so that no one takes the name's file and finds it gone after.
    unlink(it->first.c_str());
    close(it->second.fd);
    HeldLocks().erase(it);
}
