/*
 * Keeps each link's content stamp in a ListJournal transaction. Open reads the journal, or creates
 * it and takes the write lock when accepting. Row compares a fresh stamp with the kept one and
 * stores the fresh one. Commit or Rollback ends the transaction. The first journal error is held
 * in m_failure: after it Row returns false, and Commit reports the error and rolls back.
 */
#include "web/LinkContentJournal.h"

#include <cstdio>
#include <filesystem>

bool LinkContentDiffers(const LinkContentStamp& kept, const LinkContentStamp& fresh) {
    const auto differs = [](const std::string& a, const std::string& b) {
        // An empty field on either side counts as unknown, not as a change. "abc" against "" gives
        // false, while "abc" against "abd" gives true.
        return !a.empty() && !b.empty() && a != b;
    };
    return differs(kept.etag, fresh.etag) || differs(kept.lastModified, fresh.lastModified) ||
           differs(kept.md5, fresh.md5);
}

LinkContentJournal::~LinkContentJournal() {
    Rollback();
}

Result<void, JournalError> LinkContentJournal::Open(const std::string& flsPath, bool accepting) {
    // Any earlier journal is dropped first, so a reopen starts clean.
    Rollback();
    m_path = ListJournal::PathFor(flsPath);
    m_accepting = accepting;
    m_failure.reset();
    // symlink_status makes a dangling symlink count as existing, so Rollback never removes what
    // this object did not create.
    m_made = accepting && !std::filesystem::exists(std::filesystem::symlink_status(m_path));
    auto opened = ListJournal::Open(m_path, accepting ? JournalAccess::Create : JournalAccess::Read);
    if (!opened) {
        Rollback();
        return MakeUnexpected(opened.Error());
    }
    m_journal = std::move(*opened);
    if (accepting) {
        // The write lock now: a journal another process writes is told before any request.
        if (const auto begun = m_journal->Begin(); !begun) {
            Rollback();
            return MakeUnexpected(begun.Error());
        }
    }
    return {};
}

bool LinkContentJournal::Row(std::string_view item, const LinkContentStamp& fresh) {
    if (!m_journal || m_failure)
        return false;
    const auto kept = m_journal->LinkContent(item);
    if (!kept) {
        m_failure = kept.Error();
        return false;
    }
    // The stamp is written only when none is kept or it changed. A write failure is recorded, but
    // this row's comparison is still answered.
    if (m_accepting && (!*kept || **kept != fresh)) {
        if (const auto put = m_journal->PutLinkContent(item, fresh); !put)
            m_failure = put.Error();
    }
    // A link with no kept stamp, or one kept at another size, is never reported as changed.
    return *kept && (*kept)->size == fresh.size && LinkContentDiffers(**kept, fresh);
}

Result<void, JournalError> LinkContentJournal::Commit() {
    // A read-only or unopened journal has nothing to commit and succeeds.
    if (!MustCommit())
        return {};
    if (m_failure) {
        const JournalError failure = *m_failure;
        Rollback();
        return MakeUnexpected(failure);
    }
    auto committed = m_journal->Commit();
    if (!committed) {
        Rollback();
        return committed;
    }
    m_journal.reset();
    // Clearing m_made lets the destructor's Rollback keep the committed file.
    m_made = false;
    return {};
}

void LinkContentJournal::Rollback() {
    if (m_journal) {
        m_journal->Rollback();
        m_journal.reset();
    }
    if (m_made) {
        // Removes the database and its "-wal", "-shm" and "-journal" companions. A removal that
        // fails, as for a missing file, is ignored.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((m_path + suffix).c_str());
        m_made = false;
    }
}
