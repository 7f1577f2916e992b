/*
 * Keeps a list's journal in step with a rewrite of the list done outside a scan. Open takes the
 * journal for writing and begins one transaction; Added, Dropped and Moved each change the kept
 * attributes and add a history entry stamped with the time read at Open. Only the first failure
 * among them is remembered. Commit then ends the transaction, or rolls everything back when a
 * change failed, and WriteFlsInStep places that commit after the new list is prepared on disk and
 * before it replaces the old one. With no journal, the change methods and Commit do nothing.
 */
#include "fls/ListJournalEdit.h"

#include <ctime>

#include "base/AtomicFile.h"
#include "fls/FlsFile.h"

Result<void, JournalError> ListJournalEdit::Open(const std::string& flsPath) {
    m_path = ListJournal::PathFor(flsPath);
    m_now = static_cast<std::int64_t>(std::time(nullptr));
    m_failure.reset();
    m_journal.reset();
    auto opened = ListJournal::Open(m_path, JournalAccess::Write);
    // A missing journal is no failure: m_journal stays null, so the edit is inactive and the list
    // is rewritten alone.
    if (!opened)
        return opened.Error().code == JournalErrorCode::Missing ? Result<void, JournalError>()
                                                                : MakeUnexpected(opened.Error());
    // Begin takes the write lock now, so a journal held by another process fails here, before the
    // list is touched.
    if (auto begun = (*opened)->Begin(); !begun)
        return begun;
    m_journal = std::move(*opened);
    return {};
}

void ListJournalEdit::Keep(const ListJournal::Outcome& outcome) {
    // Only the first failure is kept, so Commit reports that cause rather than a later one.
    if (!outcome && !m_failure)
        m_failure = outcome.Error();
}

void ListJournalEdit::Record(std::string_view kind, std::string_view item, std::string_view oldValue,
                             std::string_view newValue, std::string_view cause) {
    Keep(m_journal->AddHistory({m_now, std::string(kind), std::string(item), std::string(oldValue),
                                std::string(newValue), std::string(cause)}));
}

void ListJournalEdit::Added(std::string_view item, const FileAttributes* attributes) {
    // Once a change has failed, the rest are skipped: Commit will roll the transaction back
    // anyway.
    if (!m_journal || m_failure)
        return;
    if (attributes != nullptr)
        Keep(m_journal->PutAttributes(item, *attributes));
    Record("new", item, {}, {}, "added");
}

void ListJournalEdit::Dropped(std::string_view item, std::string_view cause) {
    if (!m_journal || m_failure)
        return;
    Keep(m_journal->RemoveAttributes(item));
    Record("dropped", item, {}, {}, cause);
}

void ListJournalEdit::Moved(std::string_view from, std::string_view to) {
    // A move to the same item changes nothing and adds no history entry.
    if (!m_journal || m_failure || from == to)
        return;
    Keep(m_journal->MoveAttributes(from, to));
    // The entry is filed under the new item, with the old and new names as its old and new values.
    Record("moved", to, from, to, "item");
}

Result<void, JournalError> ListJournalEdit::Commit() {
    if (!m_journal)
        return {};
    if (m_failure) {
        Rollback();
        return MakeUnexpected(*m_failure);
    }
    auto committed = m_journal->Commit();
    // The journal is let go after the commit, so a second Commit finds no journal and returns
    // success.
    m_journal.reset();
    return committed;
}

void ListJournalEdit::Rollback() {
    if (m_journal)
        m_journal->Rollback();
    m_journal.reset();
}

InStepOutcome WriteFlsInStep(const FlsTable& table, int rowCount, const std::string& path, bool swapped,
                             ListJournalEdit& journal) {
    AtomicFileWriter file(path);
    // A failure before the journal commits rolls it back, so the list and its journal both stay as
    // they were.
    if (const FlsWriteResult written = WriteFlsContent(file, table, rowCount, swapped); !written) {
        journal.Rollback();
        return {InStepCode::ListNotWritten, written.Error().cause};
    }
    if (!file.Prepare()) {
        journal.Rollback();
        return {InStepCode::ListNotWritten, file.Problem()};
    }
    // The journal commits between Prepare and the file's Commit, so a journal that cannot be
    // committed leaves the old list in place.
    if (const auto committed = journal.Commit(); !committed)
        return {InStepCode::JournalNotWritten, JournalErrorText(journal.Path(), committed.Error())};
    if (!file.Commit())
        return {InStepCode::ListNotWritten, file.Problem()};
    return {};
}
