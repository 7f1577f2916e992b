#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/FlsTable.h"
#include "base/TextColumn.h"

TEST(TextColumnTest, ViewsStayValidWhileCellsChangeAndBlocksFill) {
    TextColumn column;
    column.resize(40);
    // A megabyte a cell: the texts fill two blocks and begin a third.
    std::vector<std::string_view> first;
    for (std::size_t i = 0; i < column.size(); ++i) {
        column.Set(i, std::string(1 << 20, static_cast<char>('a' + i % 26)));
        first.push_back(column[i]);
    }
    for (std::size_t i = 0; i < column.size(); ++i)
        column.Set(i, "row " + std::to_string(i));
    for (std::size_t i = 0; i < column.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(column[i], "row " + std::to_string(i));
        ASSERT_EQ(first[i].size(), std::size_t{1} << 20);
        EXPECT_EQ(first[i].find_first_not_of(static_cast<char>('a' + i % 26)), std::string_view::npos);
    }
}

TEST(TextColumnTest, EmptyLongAndUnusualTextsReadBackExactly) {
    const std::string longText(std::size_t{1} << 24, 'x');  // longer than a block's cell can say
    const std::vector<std::string> texts{"", std::string("a\0b", 3), "\"q\",\r\n", longText, "after"};
    TextColumn column;
    for (const std::string& text : texts)
        column.PushBack(text);
    EXPECT_EQ(column.Strings(column.size()), texts);
    column.Set(3, "");
    EXPECT_TRUE(column[3].empty());
    EXPECT_EQ(column[4], "after");
}

TEST(TextColumnTest, CellsMoveBetweenColumnsOfOneArenaOrOfTwo) {
    FlsTable table;
    table.EnsureRows(1);
    table.NewSize.Set(0, "12");
    table.OldSize.Set(0, "34");
    SwapCells(table.NewSize, table.OldSize, 0);
    EXPECT_EQ(table.NewSize[0], "34");
    EXPECT_EQ(table.OldSize[0], "12");

    TextColumn other;  // an arena of its own
    other.PushBack("56");
    SwapCells(table.NewSize, other, 0);
    EXPECT_EQ(table.NewSize[0], "56");
    EXPECT_EQ(other[0], "34");
    table.OldDvxn.SetFrom(0, other, 0);
    EXPECT_EQ(table.OldDvxn[0], "34");

    // A copy of the table is independent: setting its cells leaves the first as it was.
    FlsTable copy = table;
    copy.NewSize.Set(0, "78");
    EXPECT_EQ(table.NewSize[0], "56");
    EXPECT_EQ(copy.NewSize[0], "78");
}
