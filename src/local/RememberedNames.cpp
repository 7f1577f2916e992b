/*
 * Tells whether a file an update left out is still as it was, and keeps a new set of such files in
 * the list's journal. The journal's left-out names are read once, at the first question, into a
 * map of path to stamp; a stamp is the size and the nanosecond mtime taken by lstat. Writing
 * happens in one journal transaction, which is rolled back as a whole on the first failed write.
 */
#include "local/RememberedNames.h"

#include <sys/stat.h>

void RememberedNames::Load() {
    // Set before any early return, so a list without a journal, or one that cannot be read, is not
    // tried again on each call: the map just stays empty.
    m_loaded = true;
    if (m_flsPath.empty())
        return;
    auto journal = ListJournal::Open(ListJournal::PathFor(m_flsPath), JournalAccess::Read);
    if (!journal)
        return;
    auto names = (*journal)->LeftOutNames();
    if (!names)
        return;
    for (auto& [name, stamp] : *names)
        m_names.emplace(std::move(name), stamp);
}

bool RememberedNames::Unchanged(const std::string& path) {
    if (!m_loaded)
        Load();
    // With no names kept, the file itself is never looked at.
    if (m_names.empty())
        return false;
    const auto found = m_names.find(path);
    if (found == m_names.end())
        return false;
    const std::optional<LeftOutStamp> now = LeftOutStampOf(path);
    return now && *now == found->second;
}

std::optional<LeftOutStamp> LeftOutStampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    // lstat stamps a link itself rather than its target; an mtime of 5 s and 20 ns gives
    // 5000000020.
    return LeftOutStamp{static_cast<std::int64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

Result<void, JournalError> RememberLeftOutNames(const std::string& flsPath,
                                                const std::vector<std::string>& paths) {
    if (paths.empty())
        return {};
    auto opened = ListJournal::Open(ListJournal::PathFor(flsPath), JournalAccess::Write);
    if (!opened)
        return MakeUnexpected(opened.Error());
    ListJournal& journal = **opened;
    if (auto begun = journal.Begin(); !begun)
        return begun;
    for (const std::string& path : paths) {
        // A file gone since the walk is not kept: if it comes back, it is new.
        const std::optional<LeftOutStamp> stamp = LeftOutStampOf(path);
        if (!stamp)
            continue;
        // One failed write undoes the whole transaction, so none of the paths is kept.
        if (auto kept = journal.RememberLeftOut(path, *stamp); !kept) {
            journal.Rollback();
            return kept;
        }
    }
    return journal.Commit();
}
