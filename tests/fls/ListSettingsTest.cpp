#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fls/FlsFile.h"
#include "fls/ListSettingsRows.h"
#include "support/FlsText.h"
#include "support/TempDir.h"

namespace {
std::string SettingRow(const std::string& setting, int fields) {
    return fields == 5 ? Q({"#dovrex:" + setting, "#", "#", "#", "#"}) : Q({"#dovrex:" + setting, "#", "#"});
}

// A list whose settings hold every kind: known keys and one a newer program wrote.
const std::string kLocalWithSettings =
    Header(2) + SettingRow("hidden=yes", 5) + SettingRow("exclude=*.log", 5) +
    SettingRow("site=http://h/", 5) + SettingRow("exclude=cache/", 5) +
    Q({"/d/a.txt", "3", "3", kAbc, kAbc}) + Q({"/d/b.txt", "1", "2", "X", "Y"});

TEST(ListSettingsTest, ReadTakesThemOutOfTheRowsAndWriteKeepsThemInOrder) {
    TempDir dir;
    const std::string path = dir.Write("a.fls", kLocalWithSettings);
    FlsTable table;
    const FlsResult read = ReadFls(table, path, 0, kAnyType);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, 2);
    EXPECT_EQ(table.Item[0], "/d/a.txt");
    EXPECT_TRUE(table.Settings.IncludesHidden());
    EXPECT_EQ(table.Settings.ExcludeRules(), (std::vector<std::string>{"*.log", "cache/"}));

    // Unknown keys keep their place through a rewrite, swapped or not.
    ASSERT_TRUE(WriteFls(table, *read, path, false));
    EXPECT_EQ(TempDir::Read(path), kLocalWithSettings);
    ASSERT_TRUE(WriteFls(table, *read, path, true));
    ASSERT_TRUE(ReadFls(table, path, 0, kAnyType));
    ASSERT_TRUE(WriteFls(table, *read, path, true));
    EXPECT_EQ(TempDir::Read(path), kLocalWithSettings);
    EXPECT_EQ(ReadListSettings(path), table.Settings);

    // Changed rules take the old ones' place among the other keys.
    ASSERT_TRUE(ReadFls(table, path, 0, kAnyType));
    table.Settings.SetExcludeRules({"*.tmp"});
    table.Settings.SetIncludesHidden(false);
    ASSERT_TRUE(WriteFls(table, *read, path, false));
    EXPECT_EQ(TempDir::Read(path),
              Header(2) + SettingRow("exclude=*.tmp", 5) + SettingRow("site=http://h/", 5) +
                  Q({"/d/a.txt", "3", "3", kAbc, kAbc}) + Q({"/d/b.txt", "1", "2", "X", "Y"}));
}

TEST(ListSettingsTest, AListWithoutThemReadsAndWritesAsBefore) {
    TempDir dir;
    const std::string plain = Header(3) + Q({"a.txt", "3", "3", kAbc, kAbc});
    const std::string path = dir.Write("a.fls", plain);
    FlsTable table;
    table.Settings.SetIncludesHidden(true);  // left from an earlier list: a new read drops it
    ASSERT_TRUE(ReadFls(table, path, 0, kAnyType));
    EXPECT_TRUE(table.Settings.Empty());
    ASSERT_TRUE(WriteFls(table, 1, path, false));
    EXPECT_EQ(TempDir::Read(path), plain);
    EXPECT_TRUE(ReadListSettings(path).Empty());
}

TEST(ListSettingsTest, WebListsKeepThemInThreeFieldsAndTypeOneNever) {
    TempDir dir;
    const std::string web = Header(4) + SettingRow("site=http://h/", 3) + Q({"http://h/a", "1", "1"});
    const std::string path = dir.Write("w.fls", web);
    FlsTable table;
    ASSERT_EQ(*ReadFls(table, path, 0, kAnyType), 1);
    ASSERT_TRUE(WriteFls(table, 1, path, true));
    EXPECT_EQ(TempDir::Read(path), web);

    table.FlsType = 1;
    ASSERT_TRUE(WriteFls(table, 1, path, false));
    EXPECT_EQ(TempDir::Read(path), Q({"http://h/a", "1", "1"}));
}

TEST(ListSettingsTest, AppendingKeepsTheLoadedListsSettings) {
    TempDir dir;
    const std::string first = dir.Write("a.fls", kLocalWithSettings);
    const std::string second =
        dir.Write("b.fls", Header(2) + SettingRow("exclude=*.bak", 5) + Q({"/e/c.txt", "1", "1", "Z", "Z"}));
    FlsTable table;
    const int rows = *ReadFls(table, first, 0, kAnyType);
    const ListSettings loaded = table.Settings;
    const FlsResult total = ReadFls(table, second, rows, ExpectedFlsType::Exactly(2));
    ASSERT_TRUE(total);
    EXPECT_EQ(*total, 3);
    EXPECT_EQ(table.Item[2], "/e/c.txt");
    EXPECT_EQ(table.Settings, loaded);
    EXPECT_FALSE(ReadListSettings(second) == loaded);
}

TEST(ListSettingsTest, ValuesThatWouldBreakTheirRowAreRefused) {
    EXPECT_EQ(SettingValueProblem("*.log"), "");
    EXPECT_NE(SettingValueProblem("a\"b"), "");
    EXPECT_NE(SettingValueProblem("a\nb"), "");
    EXPECT_NE(SettingValueProblem("a\rb"), "");
    // "#dovrex:" without a key and "=" is an ordinary annotation, dropped as before.
    ListSettings settings;
    EXPECT_FALSE(TakeSettingRow("#dovrex:novalue", settings));
    EXPECT_FALSE(TakeSettingRow("#Different files:1", settings));
    EXPECT_TRUE(TakeSettingRow("#dovrex:exclude=a=b", settings));
    EXPECT_EQ(settings.ExcludeRules(), std::vector<std::string>{"a=b"});
}
}  // namespace
