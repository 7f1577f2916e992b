#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/FlsTable.h"
#include "base/WatchedAttributes.h"
#include "local/FileFault.h"
#include "local/FindMoves.h"
#include "local/Finding.h"

// The findings of a local scan's rows, made as each row is done from what the scan reported of
// it and the cells it measured: a changed file, a file error with its cause, an attribute that
// changed. The command line prints them; the window lists them.
class ScanFindings {
public:
    using Sink = std::function<void(const Finding&)>;

    // table is the one the scan reads into; after a row its "new" cells hold the list's values
    // and its "old" cells the fresh ones, until the FLS is written swapped. quick: sizes only.
    ScanFindings(const FlsTable& table, bool quick, Sink sink);

    void RowStarted(int row, const std::string& folder, const std::string& name);
    void FileError(const std::string& path, const FileFault& fault);
    void AttributeChanges(const std::string& path, const std::vector<AttributeChange>& changes);
    void RowDone();

    // A missing file may turn out moved: its error waits until the new files are known.
    void HoldMissing() { m_holdMissing = true; }
    // A file that is gone is told as removed from the list, not as an error of the file: what a
    // check reports and an update accepts.
    void ReportMissingAsRemoved() { m_missingRemoved = true; }
    // The held errors of the files that did not move, in row order.
    void ReleaseMissing(const std::vector<MovedFile>& moves);
    // The held errors, for a caller that learns the moves elsewhere (NotMoved).
    std::vector<Finding> TakeHeld() { return std::exchange(m_held, {}); }

    // The path of the row at hand.
    const std::string& Path() const { return m_path; }

private:
    const FlsTable& m_table;
    bool m_quick;
    Sink m_sink;
    int m_row = -1;
    std::string m_path;
    std::optional<FileFault> m_fault;
    std::vector<AttributeChange> m_changes;  // the row's, told after its content finding
    bool m_holdMissing = false;
    bool m_missingRemoved = false;
    std::vector<Finding> m_held;
};

// The held findings whose files did not turn out moved, in their order.
std::vector<Finding> NotMoved(const std::vector<Finding>& held, const std::vector<MovedFile>& moves);
