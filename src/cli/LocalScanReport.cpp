#include "cli/LocalScanReport.h"

#include <algorithm>

#include "cli/ScanMessage.h"
#include "local/ProgressText.h"

namespace {
// A recording list measures a link by its target text: a new kind or a new target says more than
// the sizes of two texts.
bool NamesItsContent(const std::vector<AttributeChange>& changes) {
    return std::any_of(changes.begin(), changes.end(), [](const AttributeChange& change) {
        return change.attribute == Attribute::Type || change.attribute == Attribute::Target;
    });
}
}  // namespace

LocalScanReport::LocalScanReport(const FlsTable& table, FindingWriter& writer, bool quiet, bool quick)
    : m_table(table), m_writer(writer), m_quiet(quiet), m_quick(quick) {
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
    m_row = row;
    // Into the same buffer every row: no allocation for a line that is mostly not drawn.
    m_path.assign(folder).append(name);
    m_fault.reset();
    m_changes.clear();
    Draw(row, rows, row == 0);
}

void LocalScanReport::OnFileError(const std::string& path, const FileFault& fault) {
    m_path = path;
    m_fault = fault;
}

void LocalScanReport::OnAttributeChanges(const std::string& path,
                                         const std::vector<AttributeChange>& changes) {
    m_path = path;
    m_changes = changes;
}

void LocalScanReport::OnRowDone(const ScanRowProgress& progress) {
    m_percent = progress.percent;
    const auto r = static_cast<std::size_t>(m_row);
    if (m_row >= 0 && r < m_table.Item.size() && !IsCommentItem(m_table.Item[r])) {
        // Most rows are unchanged: a finding is made only for a row that has one.
        const RowValues stored = m_table.Stored(r);
        const RowValues fresh = m_table.Fresh(r);
        const bool sizeDiffers = stored.size != fresh.size;
        const bool contentDiffers = !m_quick && stored.dvxn != fresh.dvxn;
        if (m_fault || sizeDiffers || contentDiffers) {
            Finding finding;
            finding.path = m_path;
            finding.oldSize = stored.size;
            finding.oldDvxn = stored.dvxn;
            finding.newSize = fresh.size;
            finding.newDvxn = fresh.dvxn;
            if (m_fault) {
                const bool missing = m_fault->code == FileFaultCode::Missing;
                finding.kind = missing && m_missingRemoved ? FindingKind::Removed : FindingKind::Error;
                if (finding.kind == FindingKind::Error)
                    finding.cause = FileFaultText(*m_fault);
                if (m_holdMissing && missing)
                    m_held.push_back(finding);
                else
                    m_writer.Write(finding);
            } else if (!NamesItsContent(m_changes)) {
                finding.cause = sizeDiffers ? "size" : "content";
                m_writer.Write(finding);
            }
        }
        for (const AttributeChange& change : m_changes) {
            Finding finding;
            finding.path = m_path;
            finding.cause = change.name;
            finding.attribute = change;
            m_writer.Write(finding);
        }
    }
    Draw(progress.rowsDone, progress.rows, progress.rowsDone == progress.rows);
}

void LocalScanReport::OnRunning(bool running) {
    if (!running)
        m_line.Clear();
}

void LocalScanReport::ReleaseMissing(const std::vector<MovedFile>& moves) {
    for (const Finding& finding : m_held)
        if (std::none_of(moves.begin(), moves.end(),
                         [&](const MovedFile& move) { return move.oldPath == finding.path; }))
            m_writer.Write(finding);
    m_held.clear();
}

void LocalScanReport::OnStatus(const std::string& status) {
    if (status != "Scanning..." && status != "Done.")
        ReleaseMissing({});
}

void LocalScanReport::Draw(int done, int rows, bool force) {
    if (m_line.Due(force))
        m_line.Show(CreationCounterText(done, rows) + " " + PercentText(m_percent) + " " + m_path, force);
}
