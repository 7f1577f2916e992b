#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "cli/FindingWriter.h"
#include "cli/ProgressLine.h"
#include "local/FindMoves.h"
#include "local/LocalScan.h"
#include "local/ScanFindings.h"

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

    // See ScanFindings.
    void HoldMissing() { m_findings.HoldMissing(); }
    void ReportMissingAsRemoved() { m_findings.ReportMissingAsRemoved(); }
    void ReleaseMissing(const std::vector<MovedFile>& moves) { m_findings.ReleaseMissing(moves); }
    // A scan that ends otherwise looks for no new files: the held errors come in their place.
    void OnStatus(const std::string& status) override;

private:
    void Draw(int done, int rows, bool force);

    FindingWriter& m_writer;
    bool m_quiet;
    ProgressLine m_line;
    ScanFindings m_findings;
    int m_percent = 0;
};
