#include "local/FindNewFiles.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/PlainText.h"
#include "local/ExcludeRules.h"
#include "local/RememberedNames.h"
#include "local/RowPath.h"
#include "local/StringViewSet.h"
#include "local/WalkFolder.h"

namespace {
// The files met before the rows are read are held up to this many bytes.
constexpr std::size_t kHeldBytes = std::size_t{16} << 20;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The paths the rows name, kept below the base folder (the whole path for type 2) as views
// into the table's items: they cost no copy of the rows. A comment row "#a.txt" names
// a.txt, a file that is known but not scanned; its item as it stands is kept too, for a file
// whose own name begins with "#".
class ListedPaths {
public:
    ListedPaths(const FlsTable& table, int rows, const std::string& base) : m_base(base) {
        m_keys.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            const std::string_view item = table.Item[static_cast<std::size_t>(i)];
            Add(item, table.FlsType);
            if (IsCommentItem(item))
                Add(item.substr(1), table.FlsType);
        }
    }

    // Asked from one thread.
    bool Names(std::string_view path) {
        if (!path.starts_with(m_base))
            return false;
        const std::string_view key = path.substr(m_base.size());
        // A list is made by this walk, so its rows mostly come in the order the walk meets the
        // files: the row after the one met last is tried first, with no hashing at all. The set
        // is built the first time a file is not that row (a new file, rows in another order).
        if (m_next < m_keys.size() && m_keys[m_next] == key) {
            ++m_next;
            return true;
        }
        if (!m_set) {
            m_set.emplace(m_keys.size());
            for (const std::string_view listed : m_keys)
                m_set->Insert(listed);
        }
        const std::size_t found = m_set->Find(key);
        if (found == StringViewSet::kNotFound)
            return false;
        m_next = found + 1;
        return true;
    }

private:
    void Add(std::string_view item, int flsType) {
        // The scan's rule for relative items made on Windows: see RowPath.
        if (flsType == 3 && item.find('\\') != std::string_view::npos) {
            const std::string path = RowPath(m_base, std::string(item), flsType);
            if (path != m_base + std::string(item)) {
                m_keys.push_back(m_owned.emplace_back(path.substr(m_base.size())));
                return;
            }
        }
        m_keys.push_back(item);
    }

    std::string m_base;
    std::vector<std::string_view> m_keys;  // in the rows' order
    std::size_t m_next = 0;                // the key after the one found last
    std::optional<StringViewSet> m_set;    // numbers the keys as m_keys does
    std::deque<std::string> m_owned;       // converted items; a deque never moves them
};

std::string BaseFor(const FlsTable& table, const std::string& baseFolder) {
    return table.FlsType == 3 ? WithTrailingSlash(baseFolder) : std::string();
}

// What the walk meets, handed on in its order: the files no row names, and those no row can
// hold (which the walk records among its left-out entries). Until the rows are in, what it meets
// is held, one path after another in one buffer, and compared once they are.
class NewFileSieve {
public:
    NewFileSieve(NewFilesResult& result, WalkResult& walk,
                 const std::function<void(const std::string& path)>& onNew, const std::string& flsPath)
        : m_result(result), m_walk(walk), m_onNew(onNew), m_remembered(flsPath) {}

    // The rows to compare with from now on, the held files first; null: hold on.
    void Compare(ListedPaths* listed) {
        m_listed = listed;
        if (m_listed == nullptr)
            return;
        std::size_t start = 0;
        std::string path;
        for (const auto& [end, unnameable] : m_held) {
            path.assign(m_heldPaths, start, end - start);
            Consider(path, unnameable);
            start = end;
        }
        m_held = {};
        m_heldPaths = {};
    }
    // Room for bytes of held files, taken once: a buffer grown by doubling copies and touches
    // twice what it ends up holding.
    void ReserveHeld(std::size_t bytes) {
        m_heldPaths.reserve(bytes);
        m_held.reserve(bytes / 64);
    }
    // What the held files take, in bytes.
    std::size_t HeldBytes() const { return m_heldPaths.size() + m_held.size() * sizeof(m_held[0]); }
    // Drops what is held and what the walk still meets.
    void Refuse() {
        m_refused = true;
        m_held = {};
        m_heldPaths = {};
    }

    // A file the walk listed, after the entries it left out before it.
    void Meet(const std::string& path) {
        TakeLeftOut();
        Take(path, false);
    }
    // The entries the walk left out since the last look: the unnameable files are new files.
    void TakeLeftOut() {
        for (; m_seen < m_walk.leftOut.size(); ++m_seen) {
            LeftOutEntry& entry = m_walk.leftOut[m_seen];
            if (entry.reason != LeftOutReason::UnstorableName) {
                m_result.leftOut.push_back(std::move(entry));
                continue;
            }
            // Left out by an update and unchanged since: told once, not every night.
            if (!m_remembered.Unchanged(entry.path))
                Take(entry.path, true);
        }
    }

private:
    void Take(const std::string& path, bool unnameable) {
        if (m_refused)
            return;
        if (m_listed != nullptr)
            return Consider(path, unnameable);
        m_heldPaths += path;
        m_held.emplace_back(m_heldPaths.size(), unnameable);
    }

    void Consider(const std::string& path, bool unnameable) {
        if (!unnameable && m_listed->Names(path))
            return;
        ++m_result.newFiles;
        m_onNew(path);
        if (unnameable)
            m_result.unnameable.push_back(path);
    }

    NewFilesResult& m_result;
    WalkResult& m_walk;
    const std::function<void(const std::string& path)>& m_onNew;
    RememberedNames m_remembered;
    ListedPaths* m_listed = nullptr;
    bool m_refused = false;
    std::size_t m_seen = 0;  // the walk's left-out entries taken so far
    std::string m_heldPaths;
    std::vector<std::pair<std::size_t, bool>> m_held;  // each held path's end, and whether no row can hold it
};

WalkChoices ChoicesOf(const ListSettings& settings, const ExcludeRules& rules) {
    WalkChoices choices{settings.IncludesHidden(), rules.Empty() ? nullptr : &rules};
    choices.recordLinks = settings.RecordsLinks();
    return choices;
}
}  // namespace

NewFilesResult FindNewFiles(const FlsTable& table, int rows, const std::string& baseFolder,
                            const std::string& folder, const std::string& excludePath,
                            const std::function<void(const std::string& path)>& onNew,
                            const RunContext& context) {
    NewFilesResult result;
    ListedPaths listed(table, rows, BaseFor(table, baseFolder));
    // The list's own choices, so that a file it was made to leave out is not new now.
    const ExcludeRules rules(table.Settings.ExcludeRules());
    WalkResult walk;
    NewFileSieve sieve(result, walk, onNew, excludePath);
    sieve.Compare(&listed);
    VisitFolder(
        folder, excludePath, walk, [&](const std::string& path) { sieve.Meet(path); }, context,
        ChoicesOf(table.Settings, rules));
    sieve.TakeLeftOut();
    if (context.StopRequested())
        result.outcome = NewFilesOutcome::Stopped;
    return result;
}

std::optional<NewFilesResult> FindNewFilesWhileReading(
    FlsTable& table, const ListSettings& settings, const ListInReading& list, const std::string& baseFolder,
    const std::string& folder, const std::string& excludePath,
    const std::function<void(const std::string& path)>& onNew, const RunContext& context) {
    NewFilesResult result;
    std::optional<int> rows;
    std::optional<ListedPaths> listed;
    std::atomic<bool> read{false};
    // The rows' paths are put in their set on the reader's thread too.
    std::jthread reader([&] {
        rows = list.read(table);
        if (rows)
            listed.emplace(table, *rows, BaseFor(table, baseFolder));
        read.store(true, std::memory_order_release);
    });
    WalkResult walk;
    NewFileSieve sieve(result, walk, onNew, excludePath);
    sieve.ReserveHeld(kHeldBytes);
    bool settled = false;
    bool refused = false;
    const auto settle = [&](bool wait) {
        if (settled || (!wait && !read.load(std::memory_order_acquire)))
            return;
        settled = true;
        reader.join();
        refused = !list.accept(table) || !rows;
        if (!refused)
            return sieve.Compare(&*listed);
        sieve.Refuse();
        context.RequestStop();
    };
    const ExcludeRules rules(settings.ExcludeRules());
    // The reader has the second processor: a lister beside it would only take turns with both.
    WalkChoices choices = ChoicesOf(settings, rules);
    choices.listAhead = false;
    VisitFolder(
        folder, excludePath, walk,
        [&](const std::string& path) {
            // Past a bound the walk waits for the rows rather than hold more.
            settle(sieve.HeldBytes() > kHeldBytes);
            sieve.Meet(path);
        },
        context, choices);
    settle(true);
    sieve.TakeLeftOut();
    if (refused)
        return std::nullopt;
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

std::string NewFilesLine(int count, const std::string& folder, int listed) {
    if (count == 0)
        return "No new files found below " + folder + ".";
    std::string line =
        std::to_string(count) + (count == 1 ? " new file" : " new files") + " found below " + folder;
    if (count > listed)
        line += ", the first " + std::to_string(listed) + " listed above";
    return line + ".";
}
