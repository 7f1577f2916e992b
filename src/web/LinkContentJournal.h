#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fls/ListJournal.h"

// Whether two stamps of a link taken at the same size tell a change of content: an ETag, a
// Last-Modified or a body's MD5 that both have and that differ.
bool LinkContentDiffers(const LinkContentStamp& kept, const LinkContentStamp& fresh);

// The journal's part of a type 4 scan that watches contents (scan --content): each link's stamp
// compared with the one kept and kept in its place, in one transaction that the scan's ending
// commits before the list is renamed into place.
class LinkContentJournal {
public:
    ~LinkContentJournal();
    // accepting: the journal is opened for writing, made when missing; else it is read, and a
    // missing one is a failure too: there is nothing to compare with.
    Result<void, JournalError> Open(const std::string& flsPath, bool accepting);
    bool Active() const { return m_journal != nullptr; }
    bool MustCommit() const { return m_journal != nullptr && m_accepting; }
    const std::string& Path() const { return m_path; }

    // The fresh stamp of a link measured at fresh.size; true when the one kept was taken at the
    // same size and its content differs.
    bool Row(std::string_view item, const LinkContentStamp& fresh);

    // Commits the stamps, or gives the first failure met (everything then rolled back).
    Result<void, JournalError> Commit();
    // Drops what was not committed; a journal this scan made goes with it.
    void Rollback();

private:
    std::unique_ptr<ListJournal> m_journal;
    std::string m_path;
    bool m_accepting = false;
    bool m_made = false;
    std::optional<JournalError> m_failure;
};
