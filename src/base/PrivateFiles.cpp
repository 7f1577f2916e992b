#include "base/PrivateFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>

namespace {
// -1: as the process's user says; 0 or 1 as a test says.
std::atomic<int> g_forced{-1};

mode_t Umask() {
    // The only way to read it sets it: put it straight back.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
}  // namespace

bool KeepsFilesPrivate() {
    const int forced = g_forced.load();
    return forced >= 0 ? forced == 1 : geteuid() == 0;
}

mode_t NewFileMode() {
    return KeepsFilesPrivate() ? 0600 : 0666 & ~Umask();
}

mode_t NewFolderMode() {
    return KeepsFilesPrivate() ? 0700 : 0777 & ~Umask();
}

void KeepFilesPrivateForTesting(std::optional<bool> keep) {
    g_forced.store(keep ? (*keep ? 1 : 0) : -1);
}
