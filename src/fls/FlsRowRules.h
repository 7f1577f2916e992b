#pragma once

#include <string>

#include "base/FlsTable.h"

// The rules that decide what a row counts as. The analysis counts with them and the reports
// select with them, so a report lists exactly the rows its count counted.
// All comparisons are exact text comparisons: "0123" and "123" differ.

inline constexpr const char* kErrorMarker = "ERROR";
inline constexpr const char* kForcedErrorMarker = "FORCED-ERROR";
inline constexpr const char* kUncheckedMarker = "UNCHECKED";  // a quick check's digest cell
inline constexpr const char* kZeroSize = "0";

// A size cell's leading decimal number without its leading zeros ("" is 0), as the web scan
// compares sizes: exactly, at any length, with no 64-bit overflow.
std::string NumericSize(const std::string& cell);

// Sizes differ, or for local types the digests differ. Comment rows are not excluded here.
bool RowDiffers(const FlsTable& table, int row, int flsType);
// Web types: the size is "ERROR"; local types: the digest is "ERROR".
bool RowHasError(const FlsTable& table, int row, int flsType);
bool RowHasZeroSize(const FlsTable& table, int row);
// Type 1 only.
bool RowHasForcedError(const FlsTable& table, int row, int flsType);

struct FlsRowCounts {
    int comments = 0;
    int differences = 0;
    int errors = 0;
    int zeroSizes = 0;
    int forcedErrors = 0;
};

// Counts rows 0..rowCount-1; comment rows count only as comments.
FlsRowCounts CountFlsRows(const FlsTable& table, int rowCount, int flsType);

// The five Show reports.
enum class ReportKind { Differences = 0, Errors = 1, Comments = 2, ZeroSizes = 3, ForcedErrors = 4 };

// Whether the report of that kind lists the row: comment rows only in the comments report,
// other rows by the counting rules above.
bool ReportSelectsRow(ReportKind kind, const FlsTable& table, int row, int flsType);
