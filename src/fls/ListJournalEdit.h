#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileAttributes.h"
#include "base/FlsTable.h"
#include "fls/ListJournal.h"

// The journal's part of a rewrite of the list outside a scan (rows added, dropped or moved):
// each change and its history entry in one transaction, committed just before the list is
// renamed into place, so that the list and its journal name the same rows. A list without a
// journal has none to keep in step: the next accepting scan makes it.
class ListJournalEdit {
public:
    // Takes the journal beside flsPath for writing when there is one; fails on one that cannot be
    // written, before the list is touched.
    Result<void, JournalError> Open(const std::string& flsPath);
    bool Active() const { return m_journal != nullptr; }
    const std::string& Path() const { return m_path; }

    // A row added for item; attributes null when its entry could not be looked at.
    void Added(std::string_view item, const FileAttributes* attributes);
    // The row left the list; cause says why, for the history.
    void Dropped(std::string_view item, std::string_view cause);
    // The row names another item now.
    void Moved(std::string_view from, std::string_view to);

    // Commits what was changed, or gives the first failure met (everything then rolled back).
    Result<void, JournalError> Commit();
    void Rollback();

private:
    void Keep(const ListJournal::Outcome& outcome);
    void Record(std::string_view kind, std::string_view item, std::string_view oldValue,
                std::string_view newValue, std::string_view cause);

    std::unique_ptr<ListJournal> m_journal;
    std::string m_path;
    std::int64_t m_now = 0;
    std::optional<JournalError> m_failure;
};

enum class InStepCode {
    Done,
    ListNotWritten,     // the list could not be written: it and its journal are as they were
    JournalNotWritten,  // the journal could not be written: the list is as it was
};

struct InStepOutcome {
    InStepCode code = InStepCode::Done;
    std::string cause;  // the writer's words, or the journal's error named with its path
    explicit operator bool() const { return code == InStepCode::Done; }
};

// WriteFls with the journal's changes committed once the rows are on disk and just before they
// replace the list; a journal that cannot be committed leaves the list as it was.
InStepOutcome WriteFlsInStep(const FlsTable& table, int rowCount, const std::string& path, bool swapped,
                             ListJournalEdit& journal);
