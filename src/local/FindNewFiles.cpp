#include "local/FindNewFiles.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <utility>

#include "base/PlainText.h"
#include "local/ExcludeRules.h"
#include "local/RowPath.h"
#include "local/StringViewSet.h"
#include "local/WalkFolder.h"

namespace {
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The paths the rows name, kept below the base folder (the whole path for type 2) as views
// into the table's items: the set costs no copy of the rows. A comment row "#a.txt" names
// a.txt, a file that is known but not scanned; its item as it stands is kept too, for a file
// whose own name begins with "#".
class ListedPaths {
public:
    ListedPaths(const FlsTable& table, int rows, const std::string& base)
        : m_base(base), m_keys(static_cast<std::size_t>(rows)) {
        for (int i = 0; i < rows; ++i) {
            const std::string_view item = table.Item[static_cast<std::size_t>(i)];
            Add(item, table.FlsType);
            if (IsCommentItem(item))
                Add(item.substr(1), table.FlsType);
        }
    }

    bool Names(std::string_view path) const {
        return path.starts_with(m_base) && m_keys.Contains(path.substr(m_base.size()));
    }

private:
    void Add(std::string_view item, int flsType) {
        // The scan's rule for relative items made on Windows: see RowPath.
        if (flsType == 3 && item.find('\\') != std::string_view::npos) {
            const std::string path = RowPath(m_base, std::string(item), flsType);
            if (path != m_base + std::string(item)) {
                m_keys.Insert(m_owned.emplace_back(path.substr(m_base.size())));
                return;
            }
        }
        m_keys.Insert(item);
    }

    std::string m_base;
    StringViewSet m_keys;
    std::deque<std::string> m_owned;  // converted items; a deque never moves them
};

std::string BaseFor(const FlsTable& table, const std::string& baseFolder) {
    return table.FlsType == 3 ? WithTrailingSlash(baseFolder) : std::string();
}
}  // namespace

NewFilesResult FindNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                            const std::string& folder, const std::string& excludePath,
                            const std::function<void(const std::string& path)>& onNew,
                            const RunContext& context) {
    NewFilesResult result;
    const ListedPaths listed(table, rows, BaseFor(table, baseFolder));
    // The list's own choices, so that a file it was made to leave out is not new now.
    const ExcludeRules rules(table.Settings.ExcludeRules());
    const WalkChoices choices{table.Settings.IncludesHidden(), rules.Empty() ? nullptr : &rules};
    WalkResult walk;
    // The walk records a left-out entry as it meets it: taking them in before each file keeps
    // the unnameable new files in the walk's order.
    std::size_t seen = 0;
    const auto takeLeftOut = [&] {
        for (; seen < walk.leftOut.size(); ++seen) {
            LeftOutEntry& entry = walk.leftOut[seen];
            if (entry.reason != LeftOutReason::UnstorableName) {
                result.leftOut.push_back(std::move(entry));
                continue;
            }
            ++result.newFiles;
            onNew(entry.path);
            result.unnameable.push_back(std::move(entry.path));
        }
    };
    VisitFolder(
        folder, excludePath, walk,
        [&](const std::string& path) {
            takeLeftOut();
            if (listed.Names(path))
                return;
            ++result.newFiles;
            onNew(path);
        },
        context, choices);
    takeLeftOut();
    if (context.StopRequested())
        result.outcome = NewFilesOutcome::Stopped;
    return result;
}

bool HasUnreadableFolder(const NewFilesResult& result) {
    return std::any_of(result.leftOut.begin(), result.leftOut.end(), [](const LeftOutEntry& entry) {
        return entry.reason == LeftOutReason::UnreadableFolder;
    });
}

std::string RowsCommonFolder(const FlsTable& table, int rows, const std::string& baseFolder) {
    const std::string base = BaseFor(table, baseFolder);
    bool first = true;
    std::string common;
    for (int i = 0; i < rows; ++i) {
        const std::string_view item = table.Item[static_cast<std::size_t>(i)];
        if (IsCommentItem(item))
            continue;
        const std::string folder = FolderOf(RowPath(base, item, table.FlsType));
        if (first) {
            common = folder;
            first = false;
            continue;
        }
        const auto differ = std::mismatch(common.begin(), common.end(), folder.begin(), folder.end());
        common = FolderOf(std::string(common.begin(), differ.first));
    }
    return common;
}

NewFilesSummary SummariseNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                                  const std::string& excludePath, int listed, const RunContext& context) {
    NewFilesSummary summary;
    summary.folder = RowsCommonFolder(table, rows, baseFolder);
    if (summary.folder.empty())
        return summary;
    const auto below = summary.folder.size();
    summary.result = FindNewFiles(
        table, rows, baseFolder, summary.folder, excludePath,
        [&](const std::string& path) {
            if (static_cast<int>(summary.first.size()) < listed)
                summary.first.push_back(path.substr(below));
        },
        context);
    return summary;
}

std::string NewFilesLine(int count, const std::string& folder, int listed) {
    if (count == 0)
        return "No new files found below " + folder + ".";
    std::string line =
        std::to_string(count) + (count == 1 ? " new file" : " new files") + " found below " + folder;
    if (count > listed)
        line += ", the first " + std::to_string(listed) + " listed above";
    return line + ".";
}
