/*
 * Walks a folder tree depth first, each folder's files before its subfolders, sorting every listed
 * entry into a file handed on, a subfolder walked later, or a left-out record with its reason. One
 * Walker serves one call, sharing a single path buffer between the rule check and the file it
 * adds. WalkFolder keeps the files in the result, VisitFolder passes each to a callback, and
 * LeftOutText and LeftOutSummary put the left-out records into words.
 */
#include "local/WalkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "base/PlainText.h"
#include "base/SystemErrorText.h"
#include "local/DigestPool.h"
#include "local/EngineSupport.h"
#include "local/ExcludeRules.h"
#include "local/FolderLister.h"

bool CannotBeStored(std::string_view text) {
    // A plain loop: find_first_of calls memchr over the three characters for every byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '"'; });
}

namespace {

class Walker {
public:
    using FileSink = std::function<void(const std::string&)>;

    Walker(const std::string& excludePath, WalkResult& result, WalkObserver* observer,
           const RunContext& context, const WalkChoices& choices, const FileSink* sink = nullptr)
        : m_exclude(excludePath),
          m_result(result),
          m_observer(observer),
          m_context(context),
          m_choices(choices),
          m_sink(sink) {}

    void Start(const std::string& folder) {
        // The root's length, trailing slash included, lets Excluded hand the rules the path below
        // it: root "/d/" and file "/d/a/b" give "a/b".
        m_rootSize = folder.size();
        Walk(folder);
    }

    void Walk(const std::string& folder) {
        // A folder path already at the limit is left out before it is listed.
        if (TooLong(folder))
            return;
        const FolderListing listing = m_lister.Take(folder);
        if (listing.openError != 0) {
            LeaveOutFolder(folder, listing.openError);
            return;
        }
        // The folder's own path is looked at once: each file then adds its name alone.
        const bool folderUnstorable = CannotBeStored(folder);
        std::vector<std::string> subfolders;
        for (const FolderEntry& entry : listing.entries) {
            if (m_context.StopRequested())
                return;
            if (entry.kind == EntryKind::Hidden)
                continue;  // hidden (unless the list walks them), and "." and ".."
            // Entries of kind Other skip the rules and match no branch below, so they are passed
            // over without a record.
            if (entry.kind != EntryKind::Other &&
                Excluded(folder, entry.name.c_str(), entry.kind == EntryKind::Folder))
                continue;
            if (entry.kind == EntryKind::Folder) {
                subfolders.push_back(folder + entry.name + '/');
            } else if (entry.kind == EntryKind::File) {
                // With rules the path was made already, for them to see.
                if (m_choices.rules == nullptr)
                    m_path.assign(folder).append(entry.name);
                AddFile(m_path, folderUnstorable || CannotBeStored(entry.name));
            } else if (entry.kind == EntryKind::DanglingLink) {
                LeaveOutLink(folder + entry.name, entry.linkError);
            }
        }
        if (m_context.StopRequested())
            return;
        // A listing that failed part way keeps the files it had read, but the folder is recorded
        // as unreadable and none of its subfolders is walked.
        if (listing.readError != 0) {
            LeaveOutFolder(folder, listing.readError);
            return;
        }
        // The subfolders are listed ahead on the lister's helper while this thread walks them.
        m_lister.Ahead(subfolders);
        for (const std::string& sub : subfolders) {
            if (m_context.StopRequested())
                return;
            Walk(sub);
        }
    }

private:
    bool Excluded(const std::string& folder, const char* name, bool isFolder) {
        if (m_choices.rules == nullptr)
            return false;
        m_path.assign(folder).append(name);
        return m_choices.rules->Excludes(std::string_view(m_path).substr(m_rootSize), isFolder);
    }

    void AddFile(const std::string& path, bool unstorable) {
        // Checked before the length, so a path both unstorable and too long is recorded once, as
        // unstorable.
        if (unstorable) {
            m_result.leftOut.push_back({path, LeftOutReason::UnstorableName, {}});
            return;
        }
        if (TooLong(path))
            return;
        if (IsListOrItsCompanion(path))
            return;
        // With a sink the file is neither kept in result.files nor told to the observer.
        if (m_sink != nullptr)
            return (*m_sink)(path);
        m_result.files.push_back(path);
        if (m_observer != nullptr)
            m_observer->OnFileFound(m_result.files.back(), static_cast<int>(m_result.files.size()));
    }

    // The system refuses paths of PATH_MAX bytes or more: no scan could ever measure such a file.
    bool TooLong(const std::string& path) {
        // Strictly less: with PATH_MAX at 4096 a path of 4095 bytes passes and one of 4096 is left
        // out.
        if (path.size() < PATH_MAX)
            return false;
        m_result.leftOut.push_back({path, LeftOutReason::PathTooLong, {}});
        return true;
    }

    void LeaveOutLink(const std::string& path, int error) {
        // A missing target needs no more words; a loop or a locked folder on the way does.
        const bool gone = error == ENOENT || error == ENOTDIR;
        m_result.leftOut.push_back({path, LeftOutReason::DanglingLink, gone ? "" : SystemErrorText(error)});
    }

    void LeaveOutFolder(const std::string& folder, int error) {
        // A folder refused for its name's length is recorded as too long, not as unreadable.
        if (error == ENAMETOOLONG)
            m_result.leftOut.push_back({folder, LeftOutReason::PathTooLong, {}});
        else
            m_result.leftOut.push_back({folder, LeftOutReason::UnreadableFolder, SystemErrorText(error)});
    }

    // The list itself, and the files that go with it beside it: its lock, its signature, its
    // journal and the files SQLite keeps beside the journal while it is open.
    bool IsListOrItsCompanion(const std::string& path) const {
        // An empty excludePath excludes nothing; otherwise the rest must be nothing or exactly one
        // of the suffixes, so "/d/l.fls2" beside "/d/l.fls" is still listed.
        if (m_exclude.empty() || !path.starts_with(m_exclude))
            return false;
        const std::string_view rest = std::string_view(path).substr(m_exclude.size());
        return rest.empty() || rest == ".lock" || rest == ".sig" || rest == ".journal" ||
               rest == ".journal-wal" || rest == ".journal-shm" || rest == ".journal-journal";
    }

    // These references point at the caller's arguments; each Walker is a temporary that ends with
    // the WalkFolder or VisitFolder call that made it.
    const std::string& m_exclude;
    WalkResult& m_result;
    WalkObserver* m_observer;
    const RunContext& m_context;
    const WalkChoices& m_choices;
    const FileSink* m_sink;
    std::size_t m_rootSize = 0;
    std::string m_path;  // the file at hand: one buffer for the whole walk, not one string per file
    // Declared after m_choices, so it is built from choices already bound; moving it above would
    // read an unbound reference.
    FolderLister m_lister{m_choices.listAhead && CoreCount() > 1, m_choices.includeHidden,
                          m_choices.recordLinks};
};
}  // namespace

void WalkFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                WalkObserver* observer, const RunContext& context, const WalkChoices& choices) {
    // The trailing slash lets every entry path be made as folder plus name.
    Walker(excludePath, result, observer, context, choices).Start(WithTrailingSlash(folder));
}

void VisitFolder(const std::string& folder, const std::string& excludePath, WalkResult& result,
                 const std::function<void(const std::string& path)>& onFile, const RunContext& context,
                 const WalkChoices& choices) {
    Walker(excludePath, result, nullptr, context, choices, &onFile).Start(WithTrailingSlash(folder));
}

std::string LeftOutText(const LeftOutEntry& entry) {
    switch (entry.reason) {
        case LeftOutReason::UnstorableName:
            return entry.path + ": its name holds a line break or a double quote";
        case LeftOutReason::UnreadableFolder:
            return entry.path + ": folder cannot be read (" + entry.detail + ")";
        case LeftOutReason::PathTooLong:
            return entry.path + ": path too long";
        case LeftOutReason::DanglingLink:
            return entry.path + ": symbolic link whose target " +
                   (entry.detail.empty() ? "is missing" : "cannot be reached (" + entry.detail + ")");
    }
    return entry.path;
}

std::string LeftOutSummary(const std::vector<LeftOutEntry>& entries) {
    int names = 0;
    int folders = 0;
    int tooLong = 0;
    int links = 0;
    for (const LeftOutEntry& entry : entries) {
        names += entry.reason == LeftOutReason::UnstorableName ? 1 : 0;
        folders += entry.reason == LeftOutReason::UnreadableFolder ? 1 : 0;
        tooLong += entry.reason == LeftOutReason::PathTooLong ? 1 : 0;
        links += entry.reason == LeftOutReason::DanglingLink ? 1 : 0;
    }
    std::string summary;
    const auto add = [&summary](int n, const char* one, const char* many) {
        if (n == 0)
            return;
        // The separator comes only between parts: 2 unstorable names and 1 unreadable folder give
        // "2 names with line breaks or double quotes, 1 folder that cannot be read".
        summary += (summary.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(names, "name with a line break or a double quote", "names with line breaks or double quotes");
    add(folders, "folder that cannot be read", "folders that cannot be read");
    add(tooLong, "path too long", "paths too long");
    add(links, "dangling link", "dangling links");
    return summary;
}
