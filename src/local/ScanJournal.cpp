/*
 * Runs one scan's use of the list's journal in one of three modes: writing inside a transaction
 * for an accepting scan, reading only, or making it at the end when an accepting scan finds none.
 * Open must come first; Row then compares and stores each row's attributes, and Record adds the
 * findings to the history. Keep holds only the first failure, which stops later writes and is
 * returned by Commit after a rollback. Commit or Rollback ends the scan.
 */
#include "local/ScanJournal.h"

#include <ctime>
#include <filesystem>

Result<void, JournalError> ScanJournal::Open(const std::string& flsPath, bool accepting,
                                             const WatchedAttributes& watched, int keepHistoryDays) {
    // Every field is set again, so a second Open starts from nothing.
    m_path = ListJournal::PathFor(flsPath);
    m_watched = watched;
    m_accepting = accepting;
    m_writable = false;
    m_keepDays = keepHistoryDays;
    // One time for the whole scan: every history entry carries it, and the pruning cutoff is taken
    // from it.
    m_now = static_cast<std::int64_t>(std::time(nullptr));
    m_failure.reset();
    m_journal.reset();
    m_making = false;
    m_pending.clear();
    // symlink_status does not follow a link, so a link at the path counts as present and no
    // journal is made over it.
    if (accepting && !std::filesystem::exists(std::filesystem::symlink_status(m_path))) {
        // Nothing is opened: findings wait in m_pending, and the journal is made by Commit.
        m_making = true;
        return {};
    }
    if (accepting) {
        auto opened = ListJournal::Open(m_path, JournalAccess::Create);
        if (opened) {
            if (const auto begun = (*opened)->Begin(); begun) {
                m_journal = std::move(*opened);
                m_writable = true;
                return {};
            } else {
                // The failure is kept for Commit; the code goes on to open the journal read-only,
                // so rows are still compared.
                m_failure = begun.Error();
            }
        } else {
            m_failure = opened.Error();
        }
        // Told when the scan would commit, after the list that cannot be replaced, the log that
        // cannot be written, have been told as always; the rows are still compared when the
        // journal can be read.
    }
    auto opened = ListJournal::Open(m_path, JournalAccess::Read);
    if (opened) {
        m_journal = std::move(*opened);
        return {};
    }
    // A list without a journal compares nothing and is no failure.
    if (accepting || opened.Error().code == JournalErrorCode::Missing)
        return {};
    return MakeUnexpected(opened.Error());
}

void ScanJournal::Keep(const Result<void, JournalError>& outcome) {
    // A later failure never replaces the first one.
    if (!outcome && !m_failure)
        m_failure = outcome.Error();
}

std::vector<AttributeChange> ScanJournal::Row(std::string_view item, const FileAttributes* now) {
    if (!m_journal)
        return {};
    const auto kept = m_journal->Attributes(item);
    if (!kept) {
        // A failed read counts as a failure, which also stops every later write, and the row gives
        // no changes.
        Keep(MakeUnexpected(kept.Error()));
        return {};
    }
    if (now == nullptr)
        return {};
    // Written only when something differs: a scan of an unchanged tree writes nothing.
    if (m_writable && !m_failure && (!*kept || **kept != *now))
        Keep(m_journal->PutAttributes(item, *now));
    // With no attributes kept, this is the entry's first sighting and nothing is compared.
    if (!*kept)
        return {};
    return CompareAttributes(**kept, *now, m_watched);
}

void ScanJournal::Record(std::string_view kind, std::string_view item, std::string_view oldValue,
                         std::string_view newValue, std::string_view cause) {
    // In making mode there is no open journal, yet the findings are still collected.
    if (!m_making && (!m_journal || !m_writable || m_failure))
        return;
    HistoryEntry entry{m_now,
                       std::string(kind),
                       std::string(item),
                       std::string(oldValue),
                       std::string(newValue),
                       std::string(cause)};
    if (m_making)
        m_pending.push_back(std::move(entry));
    else
        Keep(m_journal->AddHistory(entry));
}

Result<void, JournalError> ScanJournal::Make(const std::function<void(const RowSink&)>& everyRow) {
    // Fill makes the journal. After the first failure no more writes are tried, though everyRow
    // still walks every row.
    return ListJournal::Fill(m_path, [&](ListJournal& journal, std::optional<JournalError>& failure) {
        const auto keep = [&failure](const ListJournal::Outcome& outcome) {
            if (!outcome && !failure)
                failure = outcome.Error();
        };
        everyRow([&](std::string_view item, const FileAttributes& attributes) {
            if (!failure)
                keep(journal.PutAttributes(item, attributes));
        });
        for (const HistoryEntry& entry : m_pending) {
            if (!failure)
                keep(journal.AddHistory(entry));
        }
    });
}

Result<void, JournalError> ScanJournal::Commit(const std::function<void(const RowSink&)>& everyRow) {
    if (!m_accepting)
        return {};
    m_accepting = false;
    if (m_making) {
        m_making = false;
        return Make(everyRow);
    }
    if (m_writable && !m_failure)
        Keep(m_journal->PruneHistory(m_now - static_cast<std::int64_t>(m_keepDays) * 86400));
    if (m_failure) {
        // The transaction is undone, so a scan with any failure leaves the journal as it was.
        Rollback();
        return MakeUnexpected(*m_failure);
    }
    auto committed = m_journal->Commit();
    // Released after the commit, so a later Rollback finds no journal and does nothing.
    m_journal.reset();
    return committed;
}

void ScanJournal::Rollback() {
    // Only a journal opened for writing has a transaction to undo.
    if (m_journal && m_writable)
        m_journal->Rollback();
    m_journal.reset();
    m_accepting = false;
}
