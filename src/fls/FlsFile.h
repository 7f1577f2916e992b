#pragma once

#include <initializer_list>
#include <string>

#include "base/FlsTable.h"
#include "base/RunContext.h"

// Expected-type arguments: -1 any type, -2 a typed file (with header), 1..4 exactly that type.
inline constexpr int kAnyType = -1;
inline constexpr int kTypedFile = -2;

// Every function below that can fail takes an optional `why`: on failure it gets the cause in
// the user's words ("permission denied", "not an FLS file: line 3 has 4 fields, type 2 rows have
// 5", "the disk is full"), so that no refusal is left unexplained. The reader and the writer
// offer the context's sink its turns between the rows.

// The type of the file at path: 1..4, -2 wrong type, -1 cannot be opened or read.
int DetectFlsType(const std::string& path, int expected, std::string* why = nullptr);

// Reads the rows of the file into the table from startRow on, as many as the file holds.
// Returns the new row count, -1 (unreadable or malformed) or -2 (wrong type). Sets
// table.FlsType only on success. A UTF-8 byte-order mark at the start is skipped; LF, CR LF
// and a CR alone end a line; annotation rows (third field "#") are dropped.
int ReadFls(FlsTable& table, const std::string& path, int startRow, int expected, std::string* why = nullptr,
            TableColumns columns = TableColumns::All, const RunContext& context = {});

// Writes rows 0..rowCount-1 (empty items skipped) in normal or swapped column order.
// Writes a temporary file beside the target, flushes it and renames it over the target,
// so a failure leaves the old file byte for byte as it was. 0 on success, -1 on failure.
int WriteFls(const FlsTable& table, int rowCount, const std::string& path, bool swapped,
             std::string* why = nullptr, const RunContext& context = {});

// One row line in FLS syntax (without the line end), normal or swapped order, for the
// given type. Double quotes inside cells are dropped so that every written row reads back.
std::string FormatFlsRow(const FlsTable& table, int row, int flsType, bool swapped);

// Quoted-field line from raw cells; quotes inside cells are dropped.
std::string FormatFields(std::initializer_list<std::string> fields);
