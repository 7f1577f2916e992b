#include "local/FolderHandleCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace {
struct Held {
    int scopes = 0;
    int fd = -1;
    std::string folder;  // with its trailing slash

    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        folder.clear();
    }
};

thread_local Held t_held;
}  // namespace

FolderHandleCache::Scope::Scope() {
    ++t_held.scopes;
}

FolderHandleCache::Scope::~Scope() {
    if (--t_held.scopes == 0)
        t_held.Close();
}

FolderAndName FolderHandleCache::Resolve(const std::string& path) {
    const FolderAndName whole{AT_FDCWD, path.c_str()};
    // A path the system would refuse as too long must be refused the same way, and one ending in
    // "/" names a folder, not a file in it.
    if (t_held.scopes == 0 || path.size() >= PATH_MAX)
        return whole;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return whole;
    const std::size_t folderLength = slash + 1;
    if (t_held.fd < 0 || t_held.folder.size() != folderLength ||
        path.compare(0, folderLength, t_held.folder) != 0) {
        t_held.Close();
        t_held.folder.assign(path, 0, folderLength);
        // O_PATH needs no right on the folder itself: looking up the name then needs exactly the
        // rights the whole path would, so every refusal reads as before.
        t_held.fd = ::open(t_held.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (t_held.fd < 0) {
            t_held.folder.clear();
            return whole;  // the whole path then tells why
        }
    }
    return {t_held.fd, path.c_str() + folderLength};
}
