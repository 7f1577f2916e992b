#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/Result.h"

// Why a list could not be locked. Callers decide by the code; the cause is for the user.
enum class FlsLockCode {
    InUse,       // another process holds it: holder names that process
    CannotLock,  // the lock file could not be made or locked
    Stopped,     // a stop came while waiting for it
};

struct FlsLockError {
    FlsLockCode code = FlsLockCode::InUse;
    pid_t holder = 0;   // InUse: the holding process, 0 when the system does not say
    std::string cause;  // CannotLock: in the user's words ("permission denied")
};

// One writer at a time for an FLS: whoever reads a list to write it back holds this from before
// the read until the write is done, so a second writer reads the first one's result instead of
// writing over it. The lock is a POSIX record lock on `NAME.fls.lock` beside the list (the list
// itself is replaced by rename, and a lock on the replaced file would guard nothing); the kernel
// drops it when its process ends, however it ends, and the file names the holding process.
// The lock file goes when the lock is released. A folder that this process may not write in
// needs no lock: nothing of it can be replaced from here.
//
// Within one process a list taken again shares the first hold (the window's panels and the scan
// engines take the list they write, each in its own place); the last release frees it.
class FlsLock {
public:
    FlsLock() = default;
    ~FlsLock();
    FlsLock(FlsLock&& other) noexcept;
    FlsLock& operator=(FlsLock&& other) noexcept;
    FlsLock(const FlsLock&) = delete;
    FlsLock& operator=(const FlsLock&) = delete;

    // Holds a lock (false after a release, or where the folder needed none).
    bool Held() const { return !m_key.empty(); }
    void Release();

    // Takes the lock of the list at flsPath, waiting up to `wait` for another process to release
    // it; stopped, asked while waiting, ends the wait.
    static Result<FlsLock, FlsLockError> Take(const std::string& flsPath,
                                              std::chrono::milliseconds wait = std::chrono::milliseconds(0),
                                              const std::function<bool()>& stopped = {});

private:
    explicit FlsLock(std::string key) : m_key(std::move(key)) {}
    std::string m_key;
};

// "PATH is in use by process 1234": what a refused writer says of the list's holder.
std::string ListInUseText(const std::string& flsPath, pid_t holder);
// The window's box for the same: what it is and what to do.
std::string ListInUseMessage(const std::string& flsPath, pid_t holder);

// The refusal as the cause of a failed write: "it is in use by process 1234", "cannot lock it: ...".
std::string LockRefusalCause(const FlsLockError& error);

// The lock file of a list: beside the file the list's name leads to (links followed), + ".lock".
std::string FlsLockPath(const std::string& flsPath);
