#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileAttributes.h"
#include "base/WatchedAttributes.h"
#include "fls/ListJournal.h"

// What a scan asks of the list's journal.
struct JournalChoices {
    bool use = false;        // off: the scan neither reads nor writes a journal
    std::string attributes;  // the watched set as given for this scan ("+mtime"), or empty
    int keepHistoryDays = 365;
};

// The journal's part of one scan: opens it (made when missing, for a scan that accepts), compares
// each row's attributes with those kept, keeps the fresh ones and the findings, all in one
// transaction that the scan's ending commits before the list is renamed into place.
class ScanJournal {
public:
    // watched: the list's set with the scan's changes applied. A scan that does not accept reads
    // the journal when there is one and writes nothing, and fails here on one it cannot read. A
    // scan that accepts fails at Commit on a journal it cannot write (meanwhile it compares
    // with the journal when it can read it).
    Result<void, JournalError> Open(const std::string& flsPath, bool accepting,
                                    const WatchedAttributes& watched, int keepHistoryDays);
    bool Active() const { return m_journal != nullptr; }
    // The scan accepts: its end must commit (or tell why it cannot).
    bool MustCommit() const { return m_accepting; }
    // Missing, to be made by the commit: nothing is compared meanwhile.
    bool Making() const { return m_making; }
    const std::string& Path() const { return m_path; }

    // The watched attributes of the row that differ from those kept (none when none were kept).
    // now is null when the entry cannot be looked at: the kept ones stay for when it is back.
    std::vector<AttributeChange> Row(std::string_view item, const FileAttributes* now);
    // A finding of this scan for the history.
    void Record(std::string_view kind, std::string_view item, std::string_view oldValue,
                std::string_view newValue, std::string_view cause);

    // Ends the transaction: pruned and committed, or the first failure met since Open. A journal
    // that was missing is made here, so that a scan that ends otherwise leaves none behind:
    // everyRow then hands each row's attributes to the sink it is given.
    using RowSink = std::function<void(std::string_view item, const FileAttributes& attributes)>;
    Result<void, JournalError> Commit(const std::function<void(const RowSink&)>& everyRow);
    void Rollback();

private:
    void Keep(const Result<void, JournalError>& outcome);
    Result<void, JournalError> Make(const std::function<void(const RowSink&)>& everyRow);

    std::unique_ptr<ListJournal> m_journal;
    std::string m_path;
    WatchedAttributes m_watched;
    bool m_accepting = false;
    bool m_writable = false;              // opened for writing, in its transaction
    bool m_making = false;                // missing: made at the commit
    std::vector<HistoryEntry> m_pending;  // the findings of a scan that makes the journal
    std::int64_t m_now = 0;
    int m_keepDays = 365;
    std::optional<JournalError> m_failure;
};
