#include "fls/FlsFile.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "base/AtomicFile.h"
#include "fls/FlsLineReader.h"
#include "fls/ListSettingsRows.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "\",\"";

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// One field of the header test: quoted text up to its closing quote, or bare text up to the
// next comma. `rest` moves past the field and its comma; commaFollows tells whether one did.
std::string_view TakeHeaderField(std::string_view& rest, bool& commaFollows) {
    rest = Trim(rest);
    const bool quoted = !rest.empty() && rest.front() == '"';
    std::string_view field;
    if (quoted) {
        const auto close = rest.find('"', 1);
        field = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view{} : rest.substr(close + 1);
    }
    const auto comma = rest.find(',');
    if (!quoted)
        field = Trim(rest.substr(0, comma));
    commaFollows = comma != std::string_view::npos;
    rest = commaFollows ? rest.substr(comma + 1) : std::string_view{};
    return field;
}

// A field that is not a whole number counts as 0.
int WholeNumber(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The type the first line announces: 2..4 for a valid header, 1 for anything else;
// nullopt when the line has no second field.
std::optional<int> HeaderType(const std::string& line) {
    std::string_view rest = line;
    bool comma = false;
    const std::string_view word = TakeHeaderField(rest, comma);
    if (!comma)
        return std::nullopt;
    const int number = WholeNumber(TakeHeaderField(rest, comma));
    return word == "Type" && number >= 2 && number <= 4 ? number : 1;
}

// The second field of a line that reads as a type header ("Type" and a second field), whatever
// number it names; nullopt for any other line.
std::optional<std::string> HeaderTypeField(const std::string& line) {
    std::string_view rest = line;
    bool comma = false;
    if (TakeHeaderField(rest, comma) != "Type" || !comma)
        return std::nullopt;
    return std::string(TakeHeaderField(rest, comma));
}

// "9" as it stands; any other text is not repeated (it may hold anything).
std::string UnknownTypeText(const std::string& field) {
    const bool number =
        !field.empty() && field.size() <= 20 && field.find_first_not_of("0123456789") == std::string::npos;
    if (field == "1")
        return "type 1 has no \"Type\" header";
    return number ? "unknown type " + field : "the type header names no type number";
}

// Why a line that reads as a type header cannot stand where it does.
std::string HeaderLineProblem(int line, const std::string& field, int type) {
    const std::string at = "not an FLS file: line " + std::to_string(line);
    if (line == 1)
        return at + ": " + UnknownTypeText(field) +
               " (FLS files are of type 2, 3 or 4 with a header, 1 without)";
    if (type == 1)
        return at + " is a \"Type\" header, which only the first line can be";
    return at + " repeats the \"Type\" header";
}

// Appends text with its double quotes dropped, a run between quotes at a time.
void AppendWithoutQuotes(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    std::size_t start = 0;
    for (auto quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"', start)) {
        out.append(text, start, quote - start);
        start = quote + 1;
    }
    out.append(text, start);
}

// Splits a row line at every `","` and drops every double quote from the pieces. The pieces
// keep their buffers from row to row: only those a read moves into the table are made anew.
void SplitRow(std::string_view line, std::vector<std::string>& pieces) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto at = line.find(kSeparator, start);
        const auto piece =
            line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (count == pieces.size())
            pieces.emplace_back();
        std::string& out = pieces[count++];
        out.clear();
        AppendWithoutQuotes(out, piece);
        if (at == std::string_view::npos)
            break;
        start = at + kSeparator.size();
    }
    pieces.resize(count);
}

std::string_view Cell(const TextColumn& column, int row) {
    return row >= 0 && row < static_cast<int>(column.size()) ? column[static_cast<std::size_t>(row)]
                                                             : std::string_view{};
}

// Copies a row's fields (three, or five with digests) into the columns the read fills. An old
// value equal to the new one, and the copies made at load, share the text already stored.
void StoreRow(FlsTable& table, std::size_t r, const std::vector<std::string>& pieces, TableColumns columns) {
    table.Item.Set(r, pieces[0]);
    if (columns == TableColumns::ItemsOnly)
        return;
    const bool copies = columns == TableColumns::All;
    const auto storePair = [r, copies](TextColumn& fresh, TextColumn& old, TextColumn& atLoad,
                                       const std::string& freshText, const std::string& oldText) {
        fresh.Set(r, freshText);
        if (oldText == freshText)
            old.SetFrom(r, fresh, r);
        else
            old.Set(r, oldText);
        if (copies)
            atLoad.SetFrom(r, old, r);
    };
    storePair(table.NewSize, table.OldSize, table.OldSizeAtLoad, pieces[1], pieces[2]);
    if (pieces.size() == 5)
        storePair(table.NewDvxn, table.OldDvxn, table.OldDvxnAtLoad, pieces[3], pieces[4]);
}

Unexpected<FlsError> Fail(FlsErrorCode code, std::string cause) {
    return MakeUnexpected(FlsError{code, std::move(cause)});
}

std::string FieldsProblem(int line, std::size_t pieces, int type, std::size_t wanted) {
    if (pieces == 1 && line > 0)
        return "not an FLS file: line " + std::to_string(line) + " holds no \",\" between fields";
    return "not an FLS file: line " + std::to_string(line) + " has " + std::to_string(pieces) +
           " fields, type " + std::to_string(type) + " rows have " + std::to_string(wanted);
}

}  // namespace

// Quotes would end the field early and line breaks would split the row: neither may be
// written, so that every row the program writes reads back.
void AppendFlsField(std::string& line, std::string_view cell) {
    if (!line.empty())
        line.push_back(',');
    line.push_back('"');
    const auto unwritable = [](char c) { return c == '"' || c == '\r' || c == '\n'; };
    // Almost every cell has none of them: appended whole, not a character at a time.
    if (std::none_of(cell.begin(), cell.end(), unwritable)) {
        line.append(cell);
    } else {
        for (const char c : cell) {
            if (!unwritable(c))
                line.push_back(c);
        }
    }
    line.push_back('"');
}

FlsResult DetectFlsType(const std::string& path, ExpectedFlsType expected) {
    std::string first;
    {
        FlsLineReader reader(path);
        if (!reader.IsOpen())
            return Fail(FlsErrorCode::CannotRead, reader.Problem());
        const auto result = reader.Next(first);
        if (result == FlsLineReader::Result::End)
            return Fail(FlsErrorCode::NotAnFls, "the file is empty");
        if (result != FlsLineReader::Result::Line)
            return Fail(FlsErrorCode::CannotRead, reader.Problem());
    }
    const auto header = HeaderType(first);
    if (!header) {
        return Fail(FlsErrorCode::NotAnFls, first.empty() ? "not an FLS file: line 1 is blank"
                                                          : "not an FLS file: line 1 has no second field");
    }
    const int type = *header;
    if (expected.Accepts(type))
        return type;
    if (type == 1) {
        // A header with a number no FLS type has reads as type 1: say which number it was.
        std::vector<std::string> pieces;
        SplitRow(first, pieces);
        const auto field = pieces.size() == 3 ? std::nullopt : HeaderTypeField(first);
        return Fail(FlsErrorCode::WrongType,
                    "wrong type: " +
                        (field ? "line 1: " + UnknownTypeText(*field)
                               : std::string("the file has no type header (type 1)")) +
                        "; " + expected.Need());
    }
    return Fail(FlsErrorCode::WrongType,
                "wrong type: the file is of type " + std::to_string(type) + "; " + expected.Need());
}

FlsResult ReadFls(FlsTable& table, const std::string& path, int startRow, ExpectedFlsType expected,
                  TableColumns columns) {
    if (startRow < 0)
        return Fail(FlsErrorCode::CannotRead, "no row to start at");
    FlsResult detected = DetectFlsType(path, expected);
    if (!detected)
        return detected;
    const int type = *detected;

    FlsLineReader reader(path);
    if (!reader.IsOpen())
        return Fail(FlsErrorCode::CannotRead, reader.Problem());
    std::string line;
    if (type != 1 && reader.Next(line) != FlsLineReader::Result::Line)
        return Fail(FlsErrorCode::CannotRead, reader.Problem());
    int row = startRow;
    // A load from the first row fills fresh columns, so a reload frees the texts of the last one;
    // whatever way the read ends, the rows it did not reach hold what they held before.
    struct KeepUnreadRows {
        FlsTable& table;
        const int& row;
        TableColumns columns;
        std::optional<FlsTable> earlier;
        ~KeepUnreadRows() {
            if (earlier)
                table.KeepRowsFrom(*earlier, row, columns);
        }
    } keep{table, row, columns, std::nullopt};
    if (startRow == 0)
        keep.earlier = table.TakeRows();
    const std::size_t expectedRows = reader.CountLineFeeds() + 1;
    if (expectedRows + static_cast<std::size_t>(startRow) <
        static_cast<std::size_t>(std::numeric_limits<int>::max()))
        table.ReserveRows(startRow + static_cast<int>(expectedRows), columns);

    const std::size_t fieldCount = IsLocalType(type) ? 5 : 3;
    // Appending keeps the loaded list's settings: the other list's are not taken.
    const bool takeSettings = startRow == 0 && type != 1;
    if (startRow == 0)
        table.Settings.Clear();
    ListSettings otherSettings;
    bool dataRows = false;  // in this file
    std::vector<std::string> pieces;
    while (true) {
        const auto result = reader.Next(line);
        if (result == FlsLineReader::Result::End)
            break;
        if (result == FlsLineReader::Result::Error)
            return Fail(FlsErrorCode::CannotRead, reader.Problem());
        if (line.empty())
            return Fail(FlsErrorCode::NotAnFls,
                        "not an FLS file: line " + std::to_string(reader.LineNumber()) + " is blank");
        SplitRow(line, pieces);
        if (pieces.size() != fieldCount) {
            if (const auto field = HeaderTypeField(line))
                return Fail(FlsErrorCode::NotAnFls, HeaderLineProblem(reader.LineNumber(), *field, type));
            return Fail(FlsErrorCode::NotAnFls,
                        FieldsProblem(reader.LineNumber(), pieces.size(), type, fieldCount));
        }
        if (row == std::numeric_limits<int>::max())
            return Fail(FlsErrorCode::NotAnFls, "the file holds more rows than can be counted");

        table.EnsureRows(row + 1, columns);
        // A log annotation row is not kept: the next line goes into the same slot.
        const bool annotation = pieces[2] == "#";
        // Settings stand after the header, before the first row, and pass the checks a writer's
        // do (an appended list's are checked, not taken). No writer puts one after a row.
        if (annotation && type != 1) {
            std::string problem;
            const SettingRow setting =
                TakeSettingRow(pieces[0], takeSettings ? table.Settings : otherSettings, problem);
            if (setting != SettingRow::NotASetting && dataRows)
                return Fail(FlsErrorCode::NotAnFls, "not an FLS file: line " +
                                                        std::to_string(reader.LineNumber()) +
                                                        " holds a setting after the rows (settings stand "
                                                        "right after the header)");
            if (setting == SettingRow::Refused)
                return Fail(FlsErrorCode::NotAnFls,
                            "not an FLS file: line " + std::to_string(reader.LineNumber()) + ": " + problem);
            if (setting == SettingRow::Taken)
                continue;
        }
        StoreRow(table, static_cast<std::size_t>(row), pieces, columns);
        if (!annotation) {
            ++row;
            dataRows = true;
        }
    }
    table.FlsType = type;
    return row;
}

FlsWriteResult WriteFlsContent(AtomicFileWriter& file, const FlsTable& table, int rowCount, bool swapped) {
    const int type = table.FlsType;
    // A table without a valid type has no row format: writing it would destroy the file.
    if (type < 1 || type > 4)
        return Fail(FlsErrorCode::InvalidTable, "the table holds no valid FLS");
    const auto fail = [&file] { return Fail(FlsErrorCode::CannotWrite, file.Problem()); };
    if (!file.Open())
        return fail();
    if (type > 1 && !file.Write("\"Type\"," + std::to_string(type) + std::string(kLineEnd)))
        return fail();
    if (!file.Write(FormatSettingRows(table.Settings, type)))
        return fail();
    std::string line;
    for (int i = 0; i < rowCount; ++i) {
        if (!Cell(table.Item, i).empty()) {
            line = FormatFlsRow(table, i, type, swapped);
            line.append(kLineEnd);
            if (!file.Write(line))
                return fail();
        }
    }
    return {};
}

FlsWriteResult WriteFls(const FlsTable& table, int rowCount, const std::string& path, bool swapped) {
    AtomicFileWriter file(path);
    if (FlsWriteResult written = WriteFlsContent(file, table, rowCount, swapped); !written)
        return written;
    if (!file.Commit())
        return Fail(FlsErrorCode::CannotWrite, file.Problem());
    return {};
}

std::string FormatFlsRow(const FlsTable& table, int row, int flsType, bool swapped) {
    const std::string_view first = swapped ? Cell(table.OldSize, row) : Cell(table.NewSize, row);
    const std::string_view second = swapped ? Cell(table.NewSize, row) : Cell(table.OldSize, row);
    std::string line;
    AppendFlsField(line, Cell(table.Item, row));
    AppendFlsField(line, first);
    AppendFlsField(line, second);
    if (IsLocalType(flsType)) {
        AppendFlsField(line, swapped ? Cell(table.OldDvxn, row) : Cell(table.NewDvxn, row));
        AppendFlsField(line, swapped ? Cell(table.NewDvxn, row) : Cell(table.OldDvxn, row));
    }
    return line;
}

std::string FormatFields(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& field : fields)
        AppendFlsField(line, field);
    return line;
}
