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
    EXPECT_EQ(ListSettings::Problem("exclude", "*.log"), "");
    EXPECT_NE(ListSettings::Problem("exclude", "a\"b"), "");
    EXPECT_NE(ListSettings::Problem("exclude", "a\nb"), "");
    EXPECT_NE(ListSettings::Problem("site", "a\rb"), "");
    // "#dovrex:" without a key and "=" is an ordinary annotation, dropped as before.
    ListSettings settings;
    std::string problem;
    EXPECT_EQ(TakeSettingRow("#dovrex:novalue", settings, problem), SettingRow::NotASetting);
    EXPECT_EQ(TakeSettingRow("#Different files:1", settings, problem), SettingRow::NotASetting);
    EXPECT_EQ(TakeSettingRow("#dovrex:exclude=a=b", settings, problem), SettingRow::Taken);
    EXPECT_EQ(settings.ExcludeRules(), std::vector<std::string>{"a=b"});
}

// A hand-edited list is read with the checks its writers apply, and a bad setting is named by
// its line; what the writers may write reads as before.
TEST(ListSettingsTest, HandEditedSettingsAreCheckedAsWrittenOnes) {
    struct Case {
        std::string settingsAndRows;  // after the header of a type 2 list
        std::string cause;            // empty: the list reads
    };
    const std::string row = Q({"/d/a.txt", "3", "3", kAbc, kAbc});
    const Case cases[] = {
        {SettingRow("exclude=", 5) + row, "line 2: the setting \"exclude\": a blank pattern"},
        {SettingRow("exclude=*.o", 5) + SettingRow("exclude=[", 5) + row,
         "line 3: the setting \"exclude\": a \"[\" opens a set that is never closed"},
        {SettingRow("exclude=a\\", 5) + row, "line 2: the setting \"exclude\": it ends in a lone"},
        {SettingRow("exclude=[a-", 5) + row, "line 2: the setting \"exclude\": a set breaks off"},
        {SettingRow("exclude=!/", 5) + row, "line 2: the setting \"exclude\": the pattern names no file"},
        {SettingRow("hidden=maybe", 5) + row, "line 2: the setting \"hidden\": hidden is \"yes\" or \"no\""},
        {SettingRow("hidden=yes", 5) + SettingRow("hidden=yes", 5) + row, "line 3: \"hidden\" is set twice"},
        {SettingRow("root=/d/", 5) + SettingRow("root=/e/", 5) + row, "line 3: \"root\" is set twice"},
        {row + SettingRow("exclude=*.log", 5), "line 3 holds a setting after the rows"},
        {row + SettingRow("hidden=maybe", 5), "line 3 holds a setting after the rows"},
        // Still read: what create writes for a rule given twice, "no", keys of a newer program,
        // and an annotation that only looks like a setting.
        {SettingRow("exclude=*.o", 5) + SettingRow("exclude=*.o", 5) + row, ""},
        {SettingRow("hidden=no", 5) + SettingRow("x=1", 5) + SettingRow("x=2", 5) + row, ""},
        {SettingRow("exclude=[ab]", 5) + SettingRow("exclude=\\[", 5) + row, ""},
        {row + SettingRow("novalue", 5), ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settingsAndRows);
        const std::string path = dir.Write("hand.fls", Header(2) + c.settingsAndRows);
        FlsTable table;
        const FlsResult read = ReadFls(table, path, 0, kAnyType);
        if (c.cause.empty()) {
            EXPECT_TRUE(read) << read.Error().cause;
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error().code, FlsErrorCode::NotAnFls);
        EXPECT_NE(read.Error().cause.find("not an FLS file: " + c.cause), std::string::npos)
            << read.Error().cause;
        // An appended list is checked alike, though its settings are not taken.
        FlsTable loaded;
        const int rows = *ReadFls(loaded, dir.Write("good.fls", Header(2) + row), 0, kAnyType);
        EXPECT_FALSE(ReadFls(loaded, path, rows, ExpectedFlsType::Exactly(2)));
    }
}
}  // namespace
