#include "local/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {
// Ahead of the walk at most this many listings, holding at most this many entries together.
constexpr std::size_t kReadyListings = 256;
constexpr std::size_t kReadyEntries = 1 << 16;

EntryKind KindOf(int folderFd, const dirent& entry, int& linkError, bool recordLinks) {
    unsigned char type = entry.d_type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
        if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        if (S_ISDIR(info.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(info.st_mode) || (recordLinks && !S_ISLNK(info.st_mode)))
            return EntryKind::File;
        if (!S_ISLNK(info.st_mode))
            return EntryKind::Other;
        type = DT_LNK;
    }
    if (type == DT_DIR)
        return EntryKind::Folder;
    // A list that records links lists every entry that is no folder as itself, never followed.
    if (type == DT_REG || recordLinks)
        return EntryKind::File;
    if (type != DT_LNK)
        return EntryKind::Other;
    // A link counts as a file only when it leads to a regular file; links to folders would
    // let a link loop run the walk forever. One that leads nowhere may have named a file.
    if (fstatat(folderFd, entry.d_name, &info, 0) != 0) {
        linkError = errno;
        return EntryKind::DanglingLink;
    }
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}
}  // namespace

FolderListing FolderLister::List(const std::string& folder, bool includeHidden, bool recordLinks) {
    FolderListing listing;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        listing.openError = errno;
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            listing.readError = errno;
            break;
        }
        FolderEntry& kept = listing.entries.emplace_back();
        kept.name = entry->d_name;
        // Hidden (unless the list walks them), and "." and "..": nothing more is asked of them.
        const char* name = entry->d_name;
        const bool dotOrDotDot = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        kept.kind = name[0] == '.' && (dotOrDotDot || !includeHidden)
                        ? EntryKind::Hidden
                        : KindOf(dirfd(dir), *entry, kept.linkError, recordLinks);
    }
    closedir(dir);
    return listing;
}

FolderLister::FolderLister(bool helper, bool includeHidden, bool recordLinks)
    : m_includeHidden(includeHidden), m_recordLinks(recordLinks) {
    if (helper)
        m_helper = std::thread([this] { Help(); });
}

FolderLister::~FolderLister() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_helper.joinable())
        m_helper.join();
}

void FolderLister::Ahead(const std::vector<std::string>& folders) {
    if (!m_helper.joinable() || folders.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            m_queue.push_front(*it);
    }
    m_changed.notify_all();
}

FolderListing FolderLister::Take(const std::string& folder) {
    if (m_helper.joinable()) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_busy != folder; });
        if (const auto ready = m_ready.find(folder); ready != m_ready.end()) {
            FolderListing listing = std::move(ready->second);
            m_ready.erase(ready);
            m_readyEntries -= listing.entries.size();
            lock.unlock();
            m_changed.notify_all();
            return listing;
        }
        // Not begun: listed here, and no longer by the helper.
        if (const auto queued = std::find(m_queue.begin(), m_queue.end(), folder); queued != m_queue.end())
            m_queue.erase(queued);
    }
    return List(folder, m_includeHidden, m_recordLinks);
}

void FolderLister::Help() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] {
            return m_closing ||
                   (!m_queue.empty() && m_ready.size() < kReadyListings && m_readyEntries < kReadyEntries);
        });
        if (m_closing)
            return;
        m_busy = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        FolderListing listing = List(m_busy, m_includeHidden, m_recordLinks);
        lock.lock();
        m_readyEntries += listing.entries.size();
        m_ready.emplace(m_busy, std::move(listing));
        m_busy.clear();
        m_changed.notify_all();
    }
}
