#include "fls/FlsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/AtomicFile.h"
#include "shell/EventPump.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "\",\"";

void PumpThreeTimes() {
    PumpEvents();
    PumpEvents();
    PumpEvents();
}

// Reads an FLS line by line. Only regular files are opened: a FIFO or a device picked by
// mistake would block the window or never end.
class LineReader {
public:
    enum class Result { Line, End, Error };

    explicit LineReader(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (m_file = ::fdopen(fd, "rb")) == nullptr) {
            ::close(fd);
            m_file = nullptr;
        }
    }
    ~LineReader() {
        std::free(m_buffer);
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    // One line without its end: LF or CR LF; the last line may have neither.
    Result Next(std::string& line) {
        const ssize_t n = ::getline(&m_buffer, &m_capacity, m_file);
        if (n < 0)
            return std::ferror(m_file) ? Result::Error : Result::End;
        std::size_t length = static_cast<std::size_t>(n);
        if (length > 0 && m_buffer[length - 1] == '\n')
            --length;
        if (length > 0 && m_buffer[length - 1] == '\r')
            --length;
        line.assign(m_buffer, length);
        return Result::Line;
    }

private:
    std::FILE* m_file = nullptr;
    char* m_buffer = nullptr;
    std::size_t m_capacity = 0;
};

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

// Splits a row line at every `","` and drops every double quote from the pieces.
void SplitRow(std::string_view line, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    while (true) {
        const auto at = line.find(kSeparator, start);
        const auto piece =
            line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        std::string& out = pieces.emplace_back();
        out.reserve(piece.size());
        for (const char c : piece) {
            if (c != '"')
                out.push_back(c);
        }
        if (at == std::string_view::npos)
            break;
        start = at + kSeparator.size();
    }
}

// Quotes would end the field early and line breaks would split the row: neither may be
// written, so that every row the program writes reads back.
void AppendField(std::string& line, const std::string& cell) {
    if (!line.empty())
        line.push_back(',');
    line.push_back('"');
    for (const char c : cell) {
        if (c != '"' && c != '\r' && c != '\n')
            line.push_back(c);
    }
    line.push_back('"');
}

const std::string& Cell(const std::vector<std::string>& column, int row) {
    static const std::string kEmpty;
    return row >= 0 && row < static_cast<int>(column.size()) ? column[static_cast<std::size_t>(row)] : kEmpty;
}

}  // namespace

int DetectFlsType(const std::string& path, int expected) {
    std::string first;
    {
        LineReader reader(path);
        if (!reader.IsOpen() || reader.Next(first) != LineReader::Result::Line)
            return -1;
    }
    const auto header = HeaderType(first);
    if (!header)
        return -1;
    const int type = *header;
    if (type == 1)
        return expected == kAnyType || expected == 1 ? 1 : -2;
    return expected == kAnyType || expected == kTypedFile || expected == type ? type : -2;
}

int ReadFls(FlsTable& table, const std::string& path, int startRow, int expected) {
    if (startRow < 0)
        return -1;
    const int type = DetectFlsType(path, expected);
    if (type < 0)
        return type;

    LineReader reader(path);
    if (!reader.IsOpen())
        return -1;
    std::string line;
    if (type != 1 && reader.Next(line) != LineReader::Result::Line)
        return -1;

    const bool local = IsLocalType(type);
    const std::size_t fieldCount = local ? 5 : 3;
    std::vector<std::string> pieces;
    int row = startRow;
    while (row < FlsTable::kMaxRows) {
        const auto result = reader.Next(line);
        if (result == LineReader::Result::End)
            break;
        if (result == LineReader::Result::Error)
            return -1;
        SplitRow(line, pieces);
        if (pieces.size() != fieldCount)
            return -1;

        table.EnsureRows(row + 1);
        const auto r = static_cast<std::size_t>(row);
        table.Item[r] = std::move(pieces[0]);
        table.NewSize[r] = std::move(pieces[1]);
        table.OldSize[r] = std::move(pieces[2]);
        table.OldSizeAtLoad[r] = table.OldSize[r];
        if (local) {
            table.NewDvxn[r] = std::move(pieces[3]);
            table.OldDvxn[r] = std::move(pieces[4]);
            table.OldDvxnAtLoad[r] = table.OldDvxn[r];
        }
        PumpThreeTimes();
        // A log annotation row is not kept: the next line goes into the same slot.
        if (table.OldSize[r] != "#")
            ++row;
    }
    table.RowsBeyondLimit = row >= FlsTable::kMaxRows && reader.Next(line) == LineReader::Result::Line;
    table.FlsType = type;
    return row;
}

int WriteFls(const FlsTable& table, int rowCount, const std::string& path, bool swapped) {
    const int type = table.FlsType;
    // A table without a valid type has no row format: writing it would destroy the file.
    if (type < 1 || type > 4)
        return -1;
    AtomicFileWriter file(path);
    if (!file.Open())
        return -1;
    if (type > 1 && !file.Write("\"Type\"," + std::to_string(type) + std::string(kLineEnd)))
        return -1;
    for (int i = 0; i < rowCount; ++i) {
        if (i < FlsTable::kMaxRows && !Cell(table.Item, i).empty()) {
            std::string line = FormatFlsRow(table, i, type, swapped);
            line.append(kLineEnd);
            if (!file.Write(line))
                return -1;
        }
        PumpThreeTimes();
    }
    return file.Commit() ? 0 : -1;
}

std::string FormatFlsRow(const FlsTable& table, int row, int flsType, bool swapped) {
    const std::string& first = swapped ? Cell(table.OldSize, row) : Cell(table.NewSize, row);
    const std::string& second = swapped ? Cell(table.NewSize, row) : Cell(table.OldSize, row);
    std::string line;
    AppendField(line, Cell(table.Item, row));
    AppendField(line, first);
    AppendField(line, second);
    if (IsLocalType(flsType)) {
        AppendField(line, swapped ? Cell(table.OldDvxn, row) : Cell(table.NewDvxn, row));
        AppendField(line, swapped ? Cell(table.NewDvxn, row) : Cell(table.OldDvxn, row));
    }
    return line;
}

std::string FormatFields(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& field : fields)
        AppendField(line, field);
    return line;
}
