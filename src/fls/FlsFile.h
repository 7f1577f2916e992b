#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/AtomicFile.h"
#include "base/FlsTable.h"
#include "base/Result.h"
#include "fls/ExpectedFlsType.h"
#include "fls/FlsError.h"

// DetectFlsType and ReadFls: the type (1..4) or the row count, or why not. WriteFls: done, or why not.
using FlsResult = Result<int, FlsError>;
using FlsWriteResult = Result<void, FlsError>;

// The type of the file at path: 1..4; WrongType when it is not of the expected type; CannotRead
// or NotAnFls otherwise.
FlsResult DetectFlsType(const std::string& path, ExpectedFlsType expected);

// Reads the rows of the file into the table from startRow on, as many as the file holds.
// Gives the new row count. Sets table.FlsType only on success. A UTF-8 byte-order mark at the
// start is skipped; LF, CR LF and a CR alone end a line; annotation rows (third field "#") are
// dropped.
FlsResult ReadFls(FlsTable& table, const std::string& path, int startRow, ExpectedFlsType expected,
                  TableColumns columns = TableColumns::All);

// Writes rows 0..rowCount-1 (empty items skipped) in normal or swapped column order.
// Writes a temporary file beside the target, flushes it and renames it over the target,
// so a failure leaves the old file byte for byte as it was.
FlsWriteResult WriteFls(const FlsTable& table, int rowCount, const std::string& path, bool swapped);

// WriteFls without the commit: opens the writer (which checks that its target can be replaced)
// and writes the rows into its temporary file; the caller commits it, maybe with another file.
FlsWriteResult WriteFlsContent(AtomicFileWriter& file, const FlsTable& table, int rowCount, bool swapped);

// One row line in FLS syntax (without the line end), normal or swapped order, for the
// given type. Double quotes inside cells are dropped so that every written row reads back.
std::string FormatFlsRow(const FlsTable& table, int row, int flsType, bool swapped);

// Quoted-field line from raw cells; quotes inside cells are dropped.
std::string FormatFields(std::initializer_list<std::string> fields);
// Appends one quoted field to a row line (a comma first unless the line is empty), dropping the
// quotes and line breaks of the cell.
void AppendFlsField(std::string& line, std::string_view cell);
