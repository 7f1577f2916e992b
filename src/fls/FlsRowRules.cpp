/*
 * Gives the shared rules that classify table rows by comparing stored cells with previous ones or
 * with fixed marker strings. CountFlsRows tallies rows with these rules, and ReportSelectsRow
 * applies the same rules row by row, so a report's rows agree with its count. Comment rows are
 * singled out first in both functions.
 */
#include "fls/FlsRowRules.h"

namespace {
// Row index turned into the subscript type of the columns.
std::size_t At(int row) {
    return static_cast<std::size_t>(row);
}
}  // namespace

// Compares the text exactly, so "0123" and "123" differ. Web types compare sizes only; local types
// also compare digests.
bool RowDiffers(const FlsTable& table, int row, int flsType) {
    const RowValues stored = table.Stored(At(row));
    const RowValues previous = table.Previous(At(row));
    if (stored.size != previous.size)
        return true;
    return IsLocalType(flsType) && stored.dvxn != previous.dvxn;
}

// The marker sits in the size cell for web types and in the digest cell for local types. A type
// that is neither always gives false.
bool RowHasError(const FlsTable& table, int row, int flsType) {
    if (IsWebType(flsType))
        return table.Stored(At(row)).size == kErrorMarker;
    if (IsLocalType(flsType))
        return table.Stored(At(row)).dvxn == kErrorMarker;
    return false;
}

bool RowHasZeroSize(const FlsTable& table, int row) {
    return table.Stored(At(row)).size == kZeroSize;
}

bool RowHasForcedError(const FlsTable& table, int row, int flsType) {
    return flsType == 1 && table.Stored(At(row)).size == kForcedErrorMarker;
}

// A non-comment row can add to several counters at once. For example, for type 1 a size of "ERROR"
// that also differs from the previous size counts as a difference and as an error.
FlsRowCounts CountFlsRows(const FlsTable& table, int rowCount, int flsType) {
    FlsRowCounts counts;
    for (int i = 0; i < rowCount; ++i) {
        if (IsCommentItem(table.Item[At(i)])) {
            ++counts.comments;
        } else {
            counts.differences += RowDiffers(table, i, flsType) ? 1 : 0;
            counts.errors += RowHasError(table, i, flsType) ? 1 : 0;
            counts.zeroSizes += RowHasZeroSize(table, i) ? 1 : 0;
            counts.forcedErrors += RowHasForcedError(table, i, flsType) ? 1 : 0;
        }
    }
    return counts;
}

// Comment rows are handled first, so the switch below deals only with other rows.
bool ReportSelectsRow(ReportKind kind, const FlsTable& table, int row, int flsType) {
    if (IsCommentItem(table.Item[At(row)]))
        return kind == ReportKind::Comments;
    switch (kind) {
        case ReportKind::Differences:
            return RowDiffers(table, row, flsType);
        case ReportKind::Errors:
            return RowHasError(table, row, flsType);
        // Comment rows have already returned above.
        case ReportKind::Comments:
            return false;
        case ReportKind::ZeroSizes:
            return RowHasZeroSize(table, row);
        case ReportKind::ForcedErrors:
            return RowHasForcedError(table, row, flsType);
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Takes leading digits only, then drops leading zeros within them. For example, "007 KB" gives end
// 3 and begin 2, so the result is "7". "000" gives "" and "abc" gives "".
std::string NumericSize(const std::string& cell) {
    std::size_t end = 0;
    while (end < cell.size() && cell[end] >= '0' && cell[end] <= '9')
        ++end;
    std::size_t begin = 0;
    while (begin < end && cell[begin] == '0')
        ++begin;
    return cell.substr(begin, end - begin);
}
