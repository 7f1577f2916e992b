#include "local/WalkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "local/EngineSupport.h"
#include "shell/PlainText.h"
#include "shell/StopFlag.h"

namespace {
enum class EntryKind { File, Folder, Other };

EntryKind KindOf(int folderFd, const dirent& entry) {
    unsigned char type = entry.d_type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
        if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Other;
        if (S_ISDIR(info.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(info.st_mode))
            return EntryKind::File;
        if (!S_ISLNK(info.st_mode))
            return EntryKind::Other;
        type = DT_LNK;
    }
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type == DT_REG)
        return EntryKind::File;
    // A link counts as a file only when it leads to a regular file; links to folders would
    // let a link loop run the walk forever.
    if (type == DT_LNK && fstatat(folderFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

// A line break would split the row and a double quote is dropped by every FLS reader, so a
// row could never name such a file again.
bool CannotBeStored(const std::string& path) {
    return path.find_first_of("\r\n\"") != std::string::npos;
}

class Walker {
public:
    using FileSink = std::function<void(const std::string&)>;

    Walker(const std::string& excludePath, WalkResult& result, WalkObserver* observer,
           const FileSink* sink = nullptr)
        : m_exclude(excludePath), m_result(result), m_observer(observer), m_sink(sink) {}

    void Walk(const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            return;
        std::vector<std::string> subfolders;
        bool listed = true;
        for (;;) {
            if (StopRequested()) {
                closedir(dir);
                return;
            }
            errno = 0;
            const dirent* entry = readdir(dir);
            if (entry == nullptr) {
                listed = errno == 0;
                break;
            }
            if (entry->d_name[0] == '.')
                continue;  // hidden, and "." and ".."
            const EntryKind kind = KindOf(dirfd(dir), *entry);
            if (kind == EntryKind::Folder) {
                subfolders.push_back(folder + entry->d_name + '/');
            } else if (kind == EntryKind::File) {
                AddFile(folder + entry->d_name);
            }
            PumpEventsThrice();
        }
        // The listing is closed before any subfolder is entered, so open handles stay one per walk.
        closedir(dir);
        if (!listed)
            return;
        for (const std::string& sub : subfolders) {
            if (StopRequested())
                return;
            Walk(sub);
            PumpEventsThrice();
        }
    }

private:
    void AddFile(std::string path) {
        if (CannotBeStored(path)) {
            ++m_result.leftOut;
            return;
        }
        if (path == m_exclude)
            return;
        if (m_sink != nullptr)
            return (*m_sink)(path);
        m_result.files.push_back(std::move(path));
        if (m_observer != nullptr)
            m_observer->OnFileFound(m_result.files.back(), static_cast<int>(m_result.files.size()));
    }

    const std::string& m_exclude;
    WalkResult& m_result;
    WalkObserver* m_observer;
    const FileSink* m_sink;
};
}  // namespace

void WalkFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                WalkObserver* observer) {
    Walker(excludePath, result, observer).Walk(WithTrailingSlash(folder));
}

void VisitFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                 const std::function<void(const std::string& path)>& onFile) {
    Walker(excludePath, result, nullptr, &onFile).Walk(WithTrailingSlash(folder));
}
