#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "cli/FindingWriter.h"
#include "cli/ProgressLine.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"

// What `dovrex-cli scan` shows of a local scan: each finding on standard output as its row is
// done (a changed file, a file error with its cause), the scan's messages unless quiet or JSON,
// and the row being measured on the progress line unless quiet.
class LocalScanReport : public LocalScanObserver {
public:
    // table is the one the scan reads into; after a row its "new" cells hold the list's values
    // and its "old" cells the fresh ones, until the FLS is written swapped.
    LocalScanReport(const FlsTable& table, FindingWriter& writer, bool quiet, bool quick);

    void OnMessage(const std::string& text) override;
    void OnFailure(const std::string& cause, const std::string& message) override;
    void OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) override;
    void OnRowDone(const ScanRowProgress& progress) override;
    void OnFileError(const std::string& path, const FileFault& fault) override;
    void OnAttributeChanges(const std::string& path, const std::vector<AttributeChange>& changes) override;
    void OnRunning(bool running) override;

    // A missing file may turn out moved: its error waits until the new files are known.
    void HoldMissing() { m_holdMissing = true; }
    // A file that is gone is told as removed from the list, not as an error of the file: what a
    // check reports and an update accepts.
    void ReportMissingAsRemoved() { m_missingRemoved = true; }
    // The held errors of the files that did not move, in row order.
    void ReleaseMissing(const std::vector<MovedFile>& moves);
    // A scan that ends otherwise looks for no new files: the held errors come in their place.
    void OnStatus(const std::string& status) override;

private:
    void Draw(int done, int rows, bool force);

    const FlsTable& m_table;
    FindingWriter& m_writer;
    bool m_quiet;
    bool m_quick;
    ProgressLine m_line;
    int m_row = -1;
    std::string m_path;
    std::optional<FileFault> m_fault;
    std::vector<AttributeChange> m_changes;  // the row's, written after its content finding
    int m_percent = 0;
    bool m_holdMissing = false;
    bool m_missingRemoved = false;
    std::vector<Finding> m_held;
};
