/*
 * Collects what the scan reports of the row at hand between RowStarted and RowDone. At RowDone it
 * compares the table's stored and fresh values and sends at most one error or content finding,
 * then one finding per attribute change, to the sink. Missing-file errors can be held back and
 * released later, without those whose files turned out moved.
 */
#include "local/ScanFindings.h"

#include <algorithm>
#include <utility>

namespace {
// A recording list measures a link by its target text: a new kind or a new target says more than
// the sizes of two texts.
bool NamesItsContent(const std::vector<AttributeChange>& changes) {
    // A change of type or target is itself told as an attribute finding, so it takes the place of
    // the plain size or content finding.
    return std::any_of(changes.begin(), changes.end(), [](const AttributeChange& change) {
        return change.attribute == Attribute::Type || change.attribute == Attribute::Target;
    });
}
}  // namespace

ScanFindings::ScanFindings(const FlsTable& table, bool quick, Sink sink)
    : m_table(table), m_quick(quick), m_sink(std::move(sink)) {}

void ScanFindings::RowStarted(int row, const std::string& folder, const std::string& name) {
    m_row = row;
    // Into the same buffer every row: no allocation for a path that is mostly not told.
    m_path.assign(folder).append(name);
    // Cleared for each row, so a fault or change of the previous row is never told again.
    m_fault.reset();
    m_changes.clear();
}

void ScanFindings::FileError(const std::string& path, const FileFault& fault) {
    // The path of the report replaces the one joined at RowStarted.
    m_path = path;
    m_fault = fault;
}

void ScanFindings::AttributeChanges(const std::string& path, const std::vector<AttributeChange>& changes) {
    m_path = path;
    m_changes = changes;
}

void ScanFindings::RowDone() {
    const auto r = static_cast<std::size_t>(m_row);
    // Rows outside the table and comment rows give no finding.
    if (m_row < 0 || r >= m_table.Item.size() || IsCommentItem(m_table.Item[r]))
        return;
    // Most rows are unchanged: a finding is made only for a row that has one.
    const RowValues stored = m_table.Stored(r);
    const RowValues fresh = m_table.Fresh(r);
    const bool sizeDiffers = stored.size != fresh.size;
    // A quick scan measures sizes only, so its DVXN values are not compared.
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
            // A missing file becomes Removed, with no cause, only when ReportMissingAsRemoved was
            // called; every other fault, and a missing file without that call, is an Error
            // carrying the fault's text.
            finding.kind = missing && m_missingRemoved ? FindingKind::Removed : FindingKind::Error;
            if (finding.kind == FindingKind::Error)
                finding.cause = FileFaultText(*m_fault);
            // Only missing files are held; any other error goes to the sink at once.
            if (m_holdMissing && missing)
                m_held.push_back(finding);
            else
                m_sink(finding);
        } else if (!NamesItsContent(m_changes)) {
            // When both differ, the size is named as the cause.
            finding.cause = sizeDiffers ? "size" : "content";
            m_sink(finding);
        }
    }
    // Every attribute change becomes its own finding after the row's content finding, even when a
    // fault was reported.
    for (const AttributeChange& change : m_changes) {
        Finding finding;
        finding.path = m_path;
        finding.cause = change.name;
        finding.attribute = change;
        m_sink(finding);
    }
}

void ScanFindings::ReleaseMissing(const std::vector<MovedFile>& moves) {
    // TakeHeld empties the held list, so a second call sends nothing again.
    for (const Finding& finding : NotMoved(TakeHeld(), moves))
        m_sink(finding);
}

std::vector<Finding> NotMoved(const std::vector<Finding>& held, const std::vector<MovedFile>& moves) {
    std::vector<Finding> left;
    // A finding is dropped when some move's old path equals its path exactly.
    for (const Finding& finding : held)
        if (std::none_of(moves.begin(), moves.end(),
                         [&](const MovedFile& move) { return move.oldPath == finding.path; }))
            left.push_back(finding);
    return left;
}
