#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a folder's entry is to the walk.
enum class EntryKind { Hidden, File, Folder, DanglingLink, Other };

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    int linkError = 0;  // errno of a link that cannot be followed, for DanglingLink
};

// One folder's entries in the file system's listing order, hidden ones included (they are not
// looked at further unless the walk includes them).
struct FolderListing {
    int openError = 0;  // the folder could not be opened: errno, and no entries
    int readError = 0;  // the listing broke off: errno; the entries read before it are kept
    std::vector<FolderEntry> entries;
};

// Lists folders for the walk. With a helper, a second thread lists the folders the walk will
// enter next while the walk handles the entries of the one at hand, so both processors read the
// tree; the walk still takes every listing in its own order, and a listing not ready yet is made
// on the walk's thread rather than waited for. Listings kept ahead are bounded in number and in
// entries.
class FolderLister {
public:
    // recordLinks: links, FIFOs, sockets and devices are files to list, never followed.
    explicit FolderLister(bool helper, bool includeHidden = false, bool recordLinks = false);
    ~FolderLister();
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // The listing of folder (ending in "/").
    FolderListing Take(const std::string& folder);
    // The folders the walk enters next, in the order it enters them, before anything queued.
    void Ahead(const std::vector<std::string>& folders);

    // Lists folder on the calling thread; entries whose name begins with "." are Hidden unless
    // includeHidden ("." and ".." always are).
    static FolderListing List(const std::string& folder, bool includeHidden = false,
                              bool recordLinks = false);

private:
    void Help();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;               // to be listed, the next one first
    std::map<std::string, FolderListing> m_ready;  // listed ahead, not yet taken
    std::size_t m_readyEntries = 0;
    std::string m_busy;  // being listed by the helper
    bool m_closing = false;
    const bool m_includeHidden;
    const bool m_recordLinks;
    std::thread m_helper;
};
