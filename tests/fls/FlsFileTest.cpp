/*
 * Tests the reading and writing of FLS lists through DetectFlsType, ReadFls, WriteFls and
 * FormatFields. Each test writes its input into a TempDir and compares results by the short names
 * that Named gives them. Table-driven cases cover type detection from the first line, row parsing
 * under every kind of line end, annotation and malformed rows, and the exact cause text of each
 * failure. The write tests check the header and column order, the swapped column exchange, cell
 * quoting, kept permissions and writing through symlinks. They also check that a failed write
 * leaves the old file and no stray entries, and that neither call runs pending Qt events.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "base/Gcc12Restrict.h"
#include "base/PrivateFiles.h"
#include "fls/FlsFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

// A type 3 list with one row: the type header line, then five quoted fields in the order item, new
// size, old size, NewDvxn, OldDvxn, as StoresColumnsAndCopiesOldValuesAtLoad reads them back.
const std::string kType3Body = "\"Type\",3\r\n\"docs/a.txt\",\"10\",\"9\",\"AAA\",\"BBB\"\r\n";

// The first count values of the Item column; count comes from a FlsResult row count, which is an
// int, hence the cast.
std::vector<std::string> Items(const FlsTable& table, int count) {
    return table.Item.Strings(static_cast<std::size_t>(count));
}

// Sorts the names so that two listings compare equal whatever order directory_iterator yields; the
// write tests use this to prove no temporary file was left behind.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills each row from its index so that every cell is distinct: row i gets /data/file<i>.bin, new
// size 1000+i, old size 2000+i, N<i> and O<i>. For example, row 2 is /data/file2.bin, 1002, 2002,
// N2, O2. This lets a test see which column a swapped write put where.
FlsTable MakeTable(int type, int rows) {
    FlsTable table;
    table.FlsType = type;
    table.EnsureRows(rows);
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        table.Item.Set(r, "/data/file" + std::to_string(i) + ".bin");
        table.NewSize.Set(r, std::to_string(1000 + i));
        table.OldSize.Set(r, std::to_string(2000 + i));
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        table.NewDvxn.Set(r, "N" + std::to_string(i));
        table.OldDvxn.Set(r, "O" + std::to_string(i));
        DOVREX_GCC12_RESTRICT_ON
    }
    return table;
}

// Concatenates line count times; a count of zero gives an empty string.
std::string Repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// A result as the cases name it: the type or row count, or the error's code.
std::string Named(const FlsResult& result) {
    // On success the value is the detected type for DetectFlsType, or the row count for ReadFls.
    if (result)
        return std::to_string(*result);
    switch (result.Error().code) {
        case FlsErrorCode::CannotRead:
            return "cannot read";
        case FlsErrorCode::NotAnFls:
            return "not an FLS";
        case FlsErrorCode::WrongType:
            return "wrong type";
        case FlsErrorCode::InvalidTable:
            return "invalid table";
        case FlsErrorCode::CannotWrite:
            return "cannot write";
        case FlsErrorCode::NotChosen:
            return "not chosen";
        case FlsErrorCode::JournalNotWritten:
            return "journal not written";
    }
    // Reached only for a code outside the enumerators listed above.
    return "?";
}

std::string Named(const FlsWriteResult& result) {
    // A successful write carries no value, so it is named "written"; a failure's error is wrapped
    // in an FlsResult to reuse the names of the overload above.
    return result ? "written" : Named(FlsResult(MakeUnexpected(result.Error())));
}

ExpectedFlsType Type(int type) {
    // Shorthand for demanding exactly one type, so the case tables stay short.
    return ExpectedFlsType::Exactly(type);
}

}  // namespace

// One detection case: content becomes the file, expected is the type the caller demands, and
// result is the Named form of the outcome.
struct DetectCase {
    const char* name;
    std::string content;
    ExpectedFlsType expected;
    std::string result;
};

// Only the first line decides the type. "Type",2 to 4 gives that type; a row, or a "Type" line
// with 1, 7 or a lowercase word, counts as a headerless type 1 file. kTypedFile accepts 3 but
// refuses type 1. A leading byte-order mark is skipped, while an empty file or a blank first line
// is not an FLS.
TEST(FlsFileTest, DetectsTypeFromTheFirstLine) {
    const DetectCase cases[] = {
        {"typed, any", kType3Body, kAnyType, "3"},
        {"typed, typed required", kType3Body, kTypedFile, "3"},
        {"typed, same type", kType3Body, Type(3), "3"},
        {"typed, other type", kType3Body, Type(4), "wrong type"},
        {"typed, type 1 required", kType3Body, Type(1), "wrong type"},
        {"no header, any", "\"h/a\",\"1\",\"2\"\r\n", kAnyType, "1"},
        {"no header, type 1", "\"h/a\",\"1\",\"2\"\r\n", Type(1), "1"},
        {"no header, typed required", "\"h/a\",\"1\",\"2\"\r\n", kTypedFile, "wrong type"},
        {"no header, type 2", "\"h/a\",\"1\",\"2\"\r\n", Type(2), "wrong type"},
        {"ERROR in column 2", "\"h/a\",\"ERROR\",\"2\"\r\n", kAnyType, "1"},
        {"Type 1 header is a row", "\"Type\",1\r\n", kAnyType, "1"},
        {"Type 7", "\"Type\",7\r\n", kAnyType, "1"},
        {"word is case-sensitive", "\"type\",2\r\n", kAnyType, "1"},
        {"quotes optional", "Type,4\n", kAnyType, "4"},
        {"bare LF and no row", "\"Type\",2\n", kAnyType, "2"},
        {"quoted comma in item", "\"h/a,2\",\"3\",\"4\"\r\n", kAnyType, "1"},
        {"empty file", "", kAnyType, "not an FLS"},
        {"no second field", "\"Type\"\r\n\"x\",\"1\",\"2\"\r\n", kAnyType, "not an FLS"},
        {"blank first line", "\r\n\"Type\",2\r\n", kAnyType, "not an FLS"},
        {"byte-order mark before the header", "\xEF\xBB\xBF\"Type\",2\r\n", kTypedFile, "2"},
        {"CR alone after the header", "\"Type\",3\r\"a\",\"1\",\"1\",\"D\",\"D\"\r", kTypedFile, "3"},
    };
    // One file name serves every case; each Write replaces the previous content.
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.Write("detect.fls", c.content);
        EXPECT_EQ(Named(DetectFlsType(path, c.expected)), c.result) << c.name;
    }
    // A missing path and a folder both fail as cannot read, before any content is looked at.
    EXPECT_EQ(Named(DetectFlsType(dir.File("missing.fls"), kAnyType)), "cannot read");
    EXPECT_EQ(Named(DetectFlsType(dir.Path(), kAnyType)), "cannot read") << "a folder";
}

// items holds the expected Item column values, which are checked only when the read succeeds.
struct ReadCase {
    const char* name;
    std::string content;
    ExpectedFlsType expected;
    std::string result;
    std::vector<std::string> items;
};

TEST(FlsFileTest, ReadsRowsAndRejectsMalformedFiles) {
    // One three-field type 1 row without a line end, so each case can choose how it ends.
    const std::string row = "\"h/a\",\"1\",\"2\"";
    // A row whose fields are all "#" is an annotation and is dropped, while a "#" item with real
    // values stays as a row. A doubled quote inside a field is removed, not unescaped, so "h/a""b"
    // reads as h/ab. Any blank line, even a trailing one, spaces after commas, or a wrong field
    // count make the file not an FLS. Lone CR, LF and CR LF each end a line.
    const ReadCase cases[] = {
        {"header only", "\"Type\",4\r\n", kAnyType, "0", {}},
        {"header only, no line end", "\"Type\",4", kAnyType, "0", {}},
        {"one CR LF after last row", row + "\r\n", kAnyType, "1", {"h/a"}},
        {"last row without line end", row + "\r\n\"h/b\",\"3\",\"4\"", kAnyType, "2", {"h/a", "h/b"}},
        {"bare LF line ends",
         "\"Type\",4\n\"http://h/a\",\"1\",\"2\"\n\"http://h/b\",\"1\",\"2\"\n",
         kAnyType,
         "2",
         {"http://h/a", "http://h/b"}},
        {"mixed line ends", row + "\n\"h/b\",\"3\",\"4\"\r\n", kAnyType, "2", {"h/a", "h/b"}},
        {"annotation row dropped",
         row + "\r\n\"#Link errors:1 from 2\",\"#\",\"#\"\r\n",
         kAnyType,
         "1",
         {"h/a"}},
        {"annotation row first", "\"#Links:2\",\"#\",\"#\"\r\n" + row + "\r\n", kAnyType, "1", {"h/a"}},
        {"comment row kept", row + "\r\n\"#h/old\",\"5\",\"6\"\r\n", kAnyType, "2", {"h/a", "#h/old"}},
        {"quotes inside a field dropped", "\"h/a\"\"b\",\"1\",\"2\"\r\n", kAnyType, "1", {"h/ab"}},
        {"empty cells", "\"Type\",2\r\n\"/x\",\"\",\"\",\"\",\"\"\r\n", kAnyType, "1", {"/x"}},
        {"empty file", "", kAnyType, "not an FLS", {}},
        {"Type 1 line is no row", "\"Type\",1\r\n" + row + "\r\n", kAnyType, "not an FLS", {}},
        {"trailing blank line", row + "\r\n\r\n", kAnyType, "not an FLS", {}},
        {"trailing blank LF line", row + "\n\n", kAnyType, "not an FLS", {}},
        {"blank line between rows", row + "\r\n\r\n" + row + "\r\n", kAnyType, "not an FLS", {}},
        {"blanks around commas", "\"h/a\", \"1\", \"2\"\r\n", kAnyType, "not an FLS", {}},
        {"too few fields", "\"Type\",2\r\n\"/x\",\"1\",\"2\"\r\n", kAnyType, "not an FLS", {}},
        {"too many fields", row + ",\"3\"\r\n", kAnyType, "not an FLS", {}},
        {"wrong type", row + "\r\n", kTypedFile, "wrong type", {}},
        {"byte-order mark skipped", "\xEF\xBB\xBF" + row + "\r\n", kAnyType, "1", {"h/a"}},
        {"CR alone ends lines",
         "\"Type\",4\r\"http://h/a\",\"1\",\"2\"\r\"http://h/b\",\"1\",\"2\"\r",
         kAnyType,
         "2",
         {"http://h/a", "http://h/b"}},
        {"CR alone and CR LF mixed",
         row + "\r\"h/b\",\"3\",\"4\"\r\n" + row,
         kAnyType,
         "3",
         {"h/a", "h/b", "h/a"}},
        {"CR alone then a blank line", row + "\r\r", kAnyType, "not an FLS", {}},
        {"a byte-order mark inside is no mark",
         row + "\r\n\xEF\xBB\xBF" + row,
         kAnyType,
         "2",
         {"h/a", "\xEF\xBB\xBFh/a"}},
    };
    TempDir dir;
    // Every set of columns reads and refuses alike.
    for (const TableColumns columns : {TableColumns::All, TableColumns::ItemsOnly}) {
        for (const auto& c : cases) {
            FlsTable table;
            const std::string path = dir.Write("read.fls", c.content);
            // Start row 0 replaces the table's contents from its first row.
            const FlsResult result = ReadFls(table, path, 0, c.expected, columns);
            const std::string name =
                std::string(c.name) + (columns == TableColumns::All ? "" : ", items only");
            EXPECT_EQ(Named(result), c.result) << name;
            // The returned count bounds which Item values are compared.
            if (result) {
                EXPECT_EQ(Items(table, *result), c.items) << name;
                EXPECT_NE(table.FlsType, 0) << name;
            } else {
                // A fresh table has FlsType 0, so a failed read must not set the type it saw in
                // the header.
                EXPECT_EQ(table.FlsType, 0) << name << ": type changed on failure";
            }
        }
    }
}

// Every failed read says why, and for a malformed file on which line.
TEST(FlsFileTest, FailuresNameTheirCause) {
    TempDir dir;
    // A FIFO gives a path that exists but is neither a file nor a folder; the read refuses it by
    // kind, with the cause "not a regular file".
    const std::string fifo = dir.File("fifo.fls");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        ExpectedFlsType expected;
        std::string result;
        std::string why;
    };
    const std::vector<Case> cases = {
        {dir.File("missing.fls"), kAnyType, "cannot read", "no such file or folder"},
        {dir.Path(), kAnyType, "cannot read", "it is a folder"},
        {fifo, kAnyType, "cannot read", "not a regular file"},
        {dir.Write("empty.fls", ""), kAnyType, "not an FLS", "the file is empty"},
        {dir.Write("short.fls", "\"Type\",2\r\n\"/a\",\"1\",\"1\",\"D\",\"D\"\r\n\"/b\",\"1\",\"1\"\r\n"),
         kAnyType, "not an FLS", "not an FLS file: line 3 has 3 fields, type 2 rows have 5"},
        {dir.Write("blank.fls", "\"h/a\",\"1\",\"2\"\r\n\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 2 is blank"},
        {dir.Write("text.fls", "Dear diary,\nnothing\n"), Type(1), "not an FLS",
         "not an FLS file: line 1 holds no \",\" between fields"},
        {dir.Write("words.fls", "hello\n"), kAnyType, "not an FLS",
         "not an FLS file: line 1 has no second field"},
        {dir.Write("web.fls", "\"h/a\",\"1\",\"2\"\r\n"), kTypedFile, "wrong type",
         "wrong type: the file has no type header (type 1); a typed FLS (type 2, 3 or 4) is needed"},
        {dir.Write("four.fls", "\"Type\",4\r\n"), Type(2), "wrong type",
         "wrong type: the file is of type 4; type 2 is needed"},
        {dir.File("missing.fls") + std::string(1, '\0') + "x", kAnyType, "cannot read",
         "no such file or folder"},
        // A header with a number no FLS type has, or a header where a row should be.
        {dir.Write("nine.fls", "\"Type\",9\r\n\"h/a\",\"1\",\"2\"\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 1: unknown type 9 (FLS files are of type 2, 3 or 4 with a header, 1 "
         "without)"},
        {dir.Write("one.fls", "\"Type\",1\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 1: type 1 has no \"Type\" header (FLS files are of type 2, 3 or 4 with a "
         "header, 1 without)"},
        {dir.Write("word.fls", "Type,two\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 1: the type header names no type number (FLS files are of type 2, 3 or 4 "
         "with "
         "a header, 1 without)"},
        {dir.Write("nine-typed.fls", "\"Type\",9\r\n"), kTypedFile, "wrong type",
         "wrong type: line 1: unknown type 9; a typed FLS (type 2, 3 or 4) is needed"},
        {dir.Write("twice.fls", "\"Type\",2\r\n\"Type\",2\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 2 repeats the \"Type\" header"},
        {dir.Write("later.fls", "\"Type\",4\r\n\"http://h/a\",\"1\",\"2\"\r\n\"Type\",3\r\n"), kAnyType,
         "not an FLS", "not an FLS file: line 3 repeats the \"Type\" header"},
        {dir.Write("untyped.fls", "\"h/a\",\"1\",\"2\"\r\n\"Type\",4\r\n"), kAnyType, "not an FLS",
         "not an FLS file: line 2 is a \"Type\" header, which only the first line can be"},
    };
    // SCOPED_TRACE labels any failure with the case's path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FlsTable table;
        const FlsResult result = ReadFls(table, c.path, 0, c.expected);
        EXPECT_EQ(Named(result), c.result);
        // Asserted before Error() is read, because Error is only meaningful on a failed result.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.Error().cause, c.why);
    }
    // A path with a NUL byte never reads the file the bytes before it name.
    const std::string real = dir.Write("real.fls", "\"h/a\",\"1\",\"2\"\r\n");
    FlsTable table;
    EXPECT_EQ(Named(ReadFls(table, real + std::string(1, '\0') + "x", 0, kAnyType)), "cannot read");
}

// A full read fills OldSizeAtLoad and OldDvxnAtLoad as copies of OldSize and OldDvxn, taken at
// load time.
TEST(FlsFileTest, StoresColumnsAndCopiesOldValuesAtLoad) {
    TempDir dir;
    FlsTable table;
    ASSERT_EQ(Named(ReadFls(table, dir.Write("t.fls", kType3Body), 0, kTypedFile)), "1");
    EXPECT_EQ(table.FlsType, 3);
    EXPECT_EQ(table.Item[0], "docs/a.txt");
    EXPECT_EQ(table.NewSize[0], "10");
    EXPECT_EQ(table.OldSize[0], "9");
    EXPECT_EQ(table.OldSizeAtLoad[0], "9");
    EXPECT_EQ(table.NewDvxn[0], "AAA");
    EXPECT_EQ(table.OldDvxn[0], "BBB");
    EXPECT_EQ(table.OldDvxnAtLoad[0], "BBB");
    // The Main panel's reads leave the copies out: only the scans compare with them.
    FlsTable light;
    ASSERT_EQ(Named(ReadFls(light, dir.File("t.fls"), 0, kTypedFile, TableColumns::WithoutCopies)), "1");
    EXPECT_EQ(light.OldDvxn[0], "BBB");
    EXPECT_TRUE(light.OldSizeAtLoad.empty() && light.OldDvxnAtLoad.empty());
    // A comparison of paths reads the items alone.
    FlsTable items;
    ASSERT_EQ(Named(ReadFls(items, dir.File("t.fls"), 0, kTypedFile, TableColumns::ItemsOnly)), "1");
    EXPECT_EQ(items.Item.Strings(items.Item.size()), std::vector<std::string>{"docs/a.txt"});
    EXPECT_TRUE(items.NewSize.empty() && items.OldSize.empty() && items.NewDvxn.empty() &&
                items.OldDvxn.empty());

    // Appending a type 4 file from row 1 leaves row 0 as it was and sets the type.
    ASSERT_EQ(Named(ReadFls(table, dir.Write("w.fls", "\"Type\",4\r\n\"http://h/x\",\"7\",\"8\"\r\n"), 1,
                            kAnyType)),
              "2");
    EXPECT_EQ(table.Item[0], "docs/a.txt");
    EXPECT_EQ(table.Item[1], "http://h/x");
    EXPECT_EQ(table.OldSizeAtLoad[1], "8");
    EXPECT_EQ(table.FlsType, 4);
}

TEST(FlsFileTest, FailedReadKeepsRowsStoredBeforeTheBadLine) {
    TempDir dir;
    FlsTable table = MakeTable(1, 3);
    const std::string content =
        "\"new0\",\"1\",\"2\"\r\n\"new1\",\"1\",\"2\"\r\n\"bad\",\"1\"\r\n\"new3\",\"1\",\"2\"\r\n";
    EXPECT_EQ(Named(ReadFls(table, dir.Write("bad.fls", content), 0, kAnyType)), "not an FLS");
    EXPECT_EQ(table.FlsType, 1);
    EXPECT_EQ(Items(table, 3), (std::vector<std::string>{"new0", "new1", "/data/file2.bin"}));
}

// The table grows with the file: no row past the old 50,000 is dropped, on reading,
// appending or writing.
TEST(FlsFileTest, EveryRowOfALongFileIsReadAndWritten) {
    // 60000 rows of type 1, more than any fixed table size below it.
    constexpr int kRows = 60000;
    TempDir dir;
    const std::string big = dir.Write("big.fls", Repeat("\"h/a\",\"1\",\"2\"\r\n", kRows));
    FlsTable table;
    ASSERT_EQ(Named(ReadFls(table, big, 0, kAnyType)), std::to_string(kRows));
    const std::string ten = dir.Write("ten.fls", Repeat("\"h/b\",\"1\",\"2\"\r\n", 10));
    // Appending 10 rows at start row 60000 returns 60010, and the last row sits at index 60009.
    ASSERT_EQ(Named(ReadFls(table, ten, kRows, Type(1))), std::to_string(kRows + 10));
    EXPECT_EQ(table.Item[kRows - 1], "h/a");
    EXPECT_EQ(table.Item[kRows + 9], "h/b");

    // 60002 rows written and read back; the last index, 60001, gives /data/file60001.bin.
    const FlsTable numbered = MakeTable(3, kRows + 2);
    const std::string path = dir.File("full.fls");
    ASSERT_EQ(Named(WriteFls(numbered, kRows + 2, path, false)), "written");
    FlsTable back;
    EXPECT_EQ(Named(ReadFls(back, path, 0, Type(3))), std::to_string(kRows + 2));
    EXPECT_EQ(back.Item[kRows + 1], "/data/file60001.bin");
}

// A type 1 write has no header and three fields: item, new size, old size. A row whose item is
// empty is left out, so row 1 disappears.
TEST(FlsFileTest, WritesHeaderRowsAndLineEnds) {
    TempDir dir;
    FlsTable table = MakeTable(1, 3);
    table.Item.Set(1, {});  // a removed row
    const std::string web = dir.File("web.fls");
    ASSERT_EQ(Named(WriteFls(table, 3, web, false)), "written");
    EXPECT_EQ(TempDir::Read(web),
              "\"/data/file0.bin\",\"1000\",\"2000\"\r\n\"/data/file2.bin\",\"1002\",\"2002\"\r\n");

    table.FlsType = 4;
    // A swapped write of one type 4 row adds the header and exchanges the sizes, giving 2000
    // before 1000.
    ASSERT_EQ(Named(WriteFls(table, 1, web, true)), "written");
    EXPECT_EQ(TempDir::Read(web), "\"Type\",4\r\n\"/data/file0.bin\",\"2000\",\"1000\"\r\n");

    table.FlsType = 2;
    // Type 2 writes five fields; the swapped form exchanges both the size pair and the dvxn pair.
    ASSERT_EQ(Named(WriteFls(table, 1, web, false)), "written");
    EXPECT_EQ(TempDir::Read(web), "\"Type\",2\r\n\"/data/file0.bin\",\"1000\",\"2000\",\"N0\",\"O0\"\r\n");
    ASSERT_EQ(Named(WriteFls(table, 1, web, true)), "written");
    EXPECT_EQ(TempDir::Read(web), "\"Type\",2\r\n\"/data/file0.bin\",\"2000\",\"1000\",\"O0\",\"N0\"\r\n");

    // A count of zero still writes the header line of a typed list.
    ASSERT_EQ(Named(WriteFls(table, 0, web, false)), "written");
    EXPECT_EQ(TempDir::Read(web), "\"Type\",2\r\n");
}

// Swapping twice must give back byte-identical content, which shows that reading and writing lose
// nothing the swap moves.
TEST(FlsFileTest, SwappedWriteExchangesColumnsAndTwiceRestoresTheFile) {
    TempDir dir;
    const std::string path = dir.File("s.fls");
    ASSERT_EQ(Named(WriteFls(MakeTable(2, 3), 3, path, false)), "written");
    const std::string original = TempDir::Read(path);

    FlsTable table;
    ASSERT_EQ(Named(ReadFls(table, path, 0, kAnyType)), "3");
    ASSERT_EQ(Named(WriteFls(table, 3, path, true)), "written");
    FlsTable swapped;
    ASSERT_EQ(Named(ReadFls(swapped, path, 0, kAnyType)), "3");
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(swapped.NewSize[r], table.OldSize[r]);
        EXPECT_EQ(swapped.OldSize[r], table.NewSize[r]);
        EXPECT_EQ(swapped.NewDvxn[r], table.OldDvxn[r]);
        EXPECT_EQ(swapped.OldDvxn[r], table.NewDvxn[r]);
    }
    ASSERT_EQ(Named(WriteFls(swapped, 3, path, true)), "written");
    EXPECT_EQ(TempDir::Read(path), original);
}

TEST(FlsFileTest, WrittenCellsNeverBreakTheRowSyntax) {
    // Quotes, CR and LF are stripped from each cell, commas survive inside the quoted field, and
    // an empty cell becomes "". For example, a"b is written as "ab" and x CR LF y as "xy".
    EXPECT_EQ(FormatFields({"a\"b", "\",\"", "x\r\ny", ""}), "\"ab\",\",\",\"xy\",\"\"");

    TempDir dir;
    FlsTable table = MakeTable(1, 2);
    // The item's quotes are stripped on write, so its comma stays inside one field and reads back
    // as h/quoted,name.
    table.Item.Set(0, "h/\"quoted\",\"name\"");
    table.NewSize.Set(1, "line\nbreak");
    const std::string path = dir.File("q.fls");
    ASSERT_EQ(Named(WriteFls(table, 2, path, false)), "written");
    FlsTable back;
    ASSERT_EQ(Named(ReadFls(back, path, 0, kAnyType)), "2");
    EXPECT_EQ(back.Item[0], "h/quoted,name");
    EXPECT_EQ(back.NewSize[1], "linebreak");
}

TEST(FlsFileTest, WriteKeepsPermissionsAndWritesThroughLinks) {
    TempDir dir;
    const FlsTable table = MakeTable(2, 1);
    // A user's list (as root it would be private: see PrivateFiles).
    KeepFilesPrivateForTesting(false);
    const mode_t oldMask = umask(022);
    const std::string fresh = dir.File("fresh.fls");
    ASSERT_EQ(Named(WriteFls(table, 1, fresh, false)), "written");
    umask(oldMask);
    KeepFilesPrivateForTesting(std::nullopt);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new FLS must not stay private like a temporary file";

    // A rewrite of an existing file keeps its 0640 mode, not the mode of a new file.
    ASSERT_EQ(chmod(fresh.c_str(), 0640), 0);
    ASSERT_EQ(Named(WriteFls(table, 1, fresh, true)), "written");
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Writing to a symlink leaves the link in place and puts the content into its target,
    // fresh.fls.
    const std::string link = dir.File("link.fls");
    ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
    ASSERT_EQ(Named(WriteFls(table, 1, link, false)), "written");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::Read(fresh), "\"Type\",2\r\n\"/data/file0.bin\",\"1000\",\"2000\",\"N0\",\"O0\"\r\n");
}

TEST(FlsFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string oldContent = "\"Type\",2\r\n\"/old\",\"1\",\"1\",\"A\",\"A\"\r\n";
    const std::string path = dir.Write("keep.fls", oldContent);
    const auto entriesBefore = FolderEntries(dir.Path());
    const FlsTable big = MakeTable(2, 20000);

    {
        // The limit holds only inside this block; 20000 type 2 rows go past 4096 bytes, so the
        // write fails partway and must report the limit as its cause.
        const FileSizeLimit limit(4096);
        const FlsWriteResult written = WriteFls(big, 20000, path, false);
        EXPECT_EQ(Named(written), "cannot write");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.Error().cause, "the file-size limit is reached");
    }
    // After the failed write the old bytes are intact and the folder listing is unchanged, so no
    // partial or temporary file remains.
    EXPECT_EQ(TempDir::Read(path), oldContent);
    EXPECT_EQ(FolderEntries(dir.Path()), entriesBefore);

    FlsTable invalid = MakeTable(2, 2);
    // An FlsType of -1 is refused as an invalid table, and the file on disk is not touched.
    invalid.FlsType = -1;  // after a failed analysis
    EXPECT_EQ(Named(WriteFls(invalid, 2, path, false)), "invalid table");
    EXPECT_EQ(TempDir::Read(path), oldContent);

    // The whole file is written before the rename fails over a folder.
    const std::string folder = dir.Path() + "sub";
    std::filesystem::create_directory(folder);
    dir.Write("sub/inner.txt", "x");
    EXPECT_EQ(Named(WriteFls(big, 20000, folder, false)), "cannot write");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The folder survives the failed write, and nothing but keep.fls and sub is left in the test
    // folder.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"keep.fls", "sub"}));

    // Missing parent folders are not created; the write fails as cannot write.
    EXPECT_EQ(Named(WriteFls(big, 1, dir.Path() + "no/such/folder/x.fls", false)), "cannot write");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "no"));

    // A baseline the user made read-only is not replaced, although its folder is writable.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Named(WriteFls(big, 2, path, true)), "cannot write");
    EXPECT_EQ(TempDir::Read(path), oldContent);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"keep.fls", "sub"}));
}

TEST(FlsFileTest, ReadAndWriteRunNoEventsOfTheirCaller) {
    TempDir dir;
    const std::string path = dir.File("pump.fls");
    int handled = 0;
    // A zero-delay timer is queued before both calls, so it runs only if one of them processes
    // events.
    QTimer::singleShot(0, [&handled] { ++handled; });
    ASSERT_EQ(Named(WriteFls(MakeTable(4, 2), 2, path, false)), "written");
    FlsTable table;
    ASSERT_EQ(Named(ReadFls(table, path, 0, kAnyType)), "2");
    EXPECT_EQ(handled, 0);
    // The event is still pending after both calls, so one explicit processEvents runs it exactly
    // once.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
}
