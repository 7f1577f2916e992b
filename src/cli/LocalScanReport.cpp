/*
 * Relays a local scan's callbacks to the terminal. Row and file events go to ScanFindings, which
 * hands each finding to the writer. The progress line shows the row counter, the percent and the
 * current path. The writer holds the same progress line, so it can clear it before printing a
 * finding.
 */
#include "cli/LocalScanReport.h"

#include "cli/ScanMessage.h"
#include "local/ProgressText.h"

LocalScanReport::LocalScanReport(const FlsTable& table, FindingWriter& writer, bool quiet, bool quick)
    : m_writer(writer),
      m_quiet(quiet),
      m_findings(table, quick, [&writer](const Finding& finding) { writer.Write(finding); }) {
    if (quiet)
        m_line.Disable();
    m_writer.SetProgressLine(&m_line);
}

void LocalScanReport::OnMessage(const std::string& text) {
    // Standard output holds JSON alone in that form; quiet keeps the findings only.
    if (!m_quiet && !m_writer.Json())
        PrintScanMessage(m_line, text);
}

void LocalScanReport::OnFailure(const std::string&, const std::string& message) {
    PrintScanFailure(m_line, message);
}

void LocalScanReport::OnRowStarted(int row, int rows, const std::string& folder, const std::string& name) {
    m_findings.RowStarted(row, folder, name);
    // The first row forces a draw, so the line appears at once.
    Draw(row, rows, row == 0);
}

void LocalScanReport::OnFileError(const std::string& path, const FileFault& fault) {
    m_findings.FileError(path, fault);
}

void LocalScanReport::OnAttributeChanges(const std::string& path,
                                         const std::vector<AttributeChange>& changes) {
    m_findings.AttributeChanges(path, changes);
}

void LocalScanReport::OnRowDone(const ScanRowProgress& progress) {
    // Kept for Draw, so a row's start shows the percent from the previous OnRowDone.
    m_percent = progress.percent;
    m_findings.RowDone();
    // The last row forces a draw too, so the line ends on the full count.
    Draw(progress.rowsDone, progress.rows, progress.rowsDone == progress.rows);
}

void LocalScanReport::OnRunning(bool running) {
    if (!running)
        m_line.Clear();
}

void LocalScanReport::OnStatus(const std::string& status) {
    if (status != "Scanning..." && status != "Done.")
        ReleaseMissing({});
}

void LocalScanReport::Draw(int done, int rows, bool force) {
    if (m_line.Due(force))
        m_line.Show(CreationCounterText(done, rows) + " " + PercentText(m_percent) + " " + m_findings.Path(),
                    force);
}
