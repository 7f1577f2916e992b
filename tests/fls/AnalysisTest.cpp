#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <random>

#include "fls/MainPanelFixture.h"
#include "fls/MarkDuplicates.h"
#include "fls/PickFile.h"

namespace {

// --- PickFile ---

struct PickCase {
    std::string typed;
    int filterIndex;
    std::string expected;
};

TEST(PickFileTest, TrimsAndAppendsTheExtensionOnlyWithTheFlsFilter) {
    const PickCase cases[] = {
        {"/d/list", 1, "/d/list.fls"},
        {"/d/list.FLS", 1, "/d/list.FLS"},
        {"/d/list.Fls", 1, "/d/list.Fls"},
        {"/d/list.fls.txt", 1, "/d/list.fls.txt.fls"},
        {"/d/list", 0, "/d/list"},
        {"  /d/my list  ", 0, "/d/my list"},
        {"  /d/list ", 1, "/d/list.fls"},
        {std::string("/d/a.fls\0junk", 13), 0, "/d/a.fls"},
        {"", 1, ""},
        {"   ", 1, ""},
    };
    for (const PickCase& c : cases) {
        ScriptedHost host;
        host.QueueFile(c.typed, c.filterIndex);
        EXPECT_EQ(PickFile(host, FileDialogMode::Save, "Title"), c.expected) << "typed '" << c.typed << "'";
        EXPECT_EQ(host.Calls().front().kind, "file-save");
        EXPECT_EQ(host.Calls().front().text, "Title");
    }
}

// --- MarkDuplicates ---

// The pairwise procedure the result must match, quadratic but plain.
TextColumn ColumnOf(const std::vector<std::string>& texts) {
    TextColumn column;
    for (const std::string& text : texts)
        column.PushBack(text);
    return column;
}

int PairwiseDuplicates(std::vector<std::string>& list, int n) {
    int count = 0;
    for (int j = 0; j + 1 < n; ++j) {
        if (list[j].empty())
            continue;
        for (int i = j + 1; i < n; ++i) {
            if (!list[i].empty() && list[i] == list[j]) {
                list[i].clear();
                ++count;
            }
        }
    }
    return count;
}

TEST(MarkDuplicatesTest, MatchesThePairwiseProcedureOnRandomLists) {
    std::mt19937 random(7);
    const std::vector<std::string> words = {"a", "A", "b", "#c", "#C", "", "a ", "0123", "123"};
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(random() % 40);
        std::vector<std::string> list;
        for (int i = 0; i < n + 5; ++i)
            list.push_back(words[random() % words.size()]);
        std::vector<std::string> expected = list;
        const int expectedCount = PairwiseDuplicates(expected, n);
        TextColumn column = ColumnOf(list);
        EXPECT_EQ(MarkDuplicates(column, n), expectedCount);
        // Entries past the count are not touched.
        EXPECT_EQ(column.Strings(column.size()), expected);
    }
}

TEST(MarkDuplicatesTest, KeepsTheFirstOfThreeAndIgnoresCase) {
    TextColumn list = ColumnOf({"x", "X", "x", "#note", "x", "#note"});
    EXPECT_EQ(MarkDuplicates(list, 6), 3);
    EXPECT_EQ(list.Strings(6), (std::vector<std::string>{"x", "X", "", "#note", "", ""}));
}

// --- Counting rules ---

struct CountCase {
    const char* name;
    int type;
    std::vector<FlsRow> rows;
    int differences, errors, comments, zeroSizes, forcedErrors;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class CountingRulesTest : public MainPanelFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountingRulesTest, CountsAsTheAnalysisRulesSay) {
    const CountCase& c = GetParam();
    ASSERT_TRUE(Load(Write("c.fls", c.type, c.rows)));
    EXPECT_EQ(Fact(MainFact::Differences), std::to_string(c.differences));
    EXPECT_EQ(Fact(MainFact::Errors), std::to_string(c.errors));
    EXPECT_EQ(Fact(MainFact::Comments), std::to_string(c.comments));
    EXPECT_EQ(model.ZeroSizeCount, c.zeroSizes);
    EXPECT_EQ(model.ForcedErrorCount, c.forcedErrors);
    EXPECT_EQ(Fact(MainFact::Rows), std::to_string(c.rows.size()));
}

const std::string kD1(32, '1');
const std::string kD2(32, '2');

INSTANTIATE_TEST_SUITE_P(
    Cases, CountingRulesTest,
    ::testing::Values(
        CountCase{"exact_text", 4, {{"http://h/a", "0123", "123"}, {"http://h/b", "5", "5"}}, 1, 0, 0, 0, 0},
        CountCase{"comments_never_errors_or_differences",
                  4,
                  {{"#http://h/a", "ERROR", "1"}, {"#http://h/b", "0", "0"}},
                  0,
                  0,
                  2,
                  0,
                  0},
        CountCase{"type2_digest_difference", 2, {{"/a", "5", "5", kD1, kD2}}, 1, 0, 0, 0, 0},
        CountCase{"type2_size_and_digest_differ_count_once", 2, {{"/a", "5", "6", kD1, kD2}}, 1, 0, 0, 0, 0},
        CountCase{"type2_error_only_in_size_column",
                  2,
                  {{"/a", "ERROR", "5", kD1, kD1}, {"/b", "ERROR", "ERROR", "ERROR", kD1}},
                  2,
                  1,
                  0,
                  0,
                  0},
        CountCase{"type1_ignores_digests_and_counts_forced",
                  1,
                  {{"h/a", "FORCED-ERROR", "FORCED-ERROR"}, {"h/b", "ERROR", "ERROR"}, {"h/c", "0", "7"}},
                  1,
                  1,
                  0,
                  1,
                  1},
        CountCase{
            "type4_forced_error_is_not_counted", 4, {{"http://h/a", "FORCED-ERROR", "9"}}, 1, 0, 0, 0, 0},
        CountCase{"type3_zero_and_error",
                  3,
                  {{"d/a", "0", "0", "ERROR", kD1}, {"d/b", "0", "0", kD1, kD1}},
                  1,
                  1,
                  0,
                  2,
                  0},
        CountCase{"error_marker_is_case_sensitive", 4, {{"http://h/a", "error", "error"}}, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// --- Browse, the facts and the duplicates ---

using AnalysisTest = MainPanelFixture;

TEST_F(AnalysisTest, BrowseFillsEveryFact) {
    const std::string path =
        Write("sub/list.fls", 1, {{"h/a", "1", "1"}, {"h/a", "1", "2"}, {"#x", "1", "1"}});
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(host.Texts("file"), std::vector<std::string>{"Enter the file name of FLS file"});
    EXPECT_EQ(Fact(MainFact::Folder), dir.File("sub/"));
    EXPECT_EQ(Fact(MainFact::FileName), "list.fls");
    EXPECT_EQ(Fact(MainFact::Size), std::to_string(TempDir::Read(path).size()));
    const QDateTime modified = QFileInfo(QString::fromStdString(path)).lastModified();
    EXPECT_EQ(Fact(MainFact::LastModified),
              QLocale::system().toString(modified, QLocale::ShortFormat).toStdString());
    EXPECT_EQ(Fact(MainFact::Type), "old type 1, web mode, URLs");
    EXPECT_EQ(Fact(MainFact::Rows), "3");
    EXPECT_EQ(Fact(MainFact::Duplicates), "1");
    EXPECT_EQ(state.CheckedFlsPath, path);
    EXPECT_EQ(observer.controls, (std::vector<bool>{false, true}));
}

TEST_F(AnalysisTest, WebTypesNeverCompareDigestsLeftByAnEarlierLoad) {
    ASSERT_TRUE(Load(Write("local.fls", 2, {{"/a", "1", "1", kD1, kD2}})));
    ASSERT_EQ(Fact(MainFact::Differences), "1");
    ASSERT_TRUE(Load(Write("web.fls", 1, {{"h/a", "1", "1"}})));
    EXPECT_EQ(Fact(MainFact::Differences), "0");
    EXPECT_EQ(Fact(MainFact::Errors), "0");
}

TEST_F(AnalysisTest, TypeLabelsAreBuiltFromTheirPieces) {
    EXPECT_EQ(FlsTypeLabel(2), "type 2, local mode, absolute file paths");
    EXPECT_EQ(FlsTypeLabel(3), "type 3, local mode, relative file paths");
    EXPECT_EQ(FlsTypeLabel(4), "new type 4, web mode, URLs");
    ASSERT_TRUE(Load(Write("t3.fls", 3, {})));
    EXPECT_EQ(Fact(MainFact::Type), FlsTypeLabel(3));
    EXPECT_EQ(Fact(MainFact::Rows), "0");
}

TEST_F(AnalysisTest, CountsDuplicatesUpTo1000RowsOnly) {
    std::vector<FlsRow> rows = NumberedWebRows(999);
    rows.push_back({"host/f0", "1", "1"});
    ASSERT_TRUE(Load(Write("1000.fls", 1, rows)));
    EXPECT_EQ(Fact(MainFact::Duplicates), "1");
    rows.push_back({"host/f1", "1", "1"});
    ASSERT_TRUE(Load(Write("1001.fls", 1, rows)));
    EXPECT_EQ(Fact(MainFact::Duplicates), "use command to remove");
    EXPECT_EQ(Fact(MainFact::Rows), "1001");
}

TEST_F(AnalysisTest, AFailedAnalysisShowsNotApplicableAndKeepsTheLastGoodFile) {
    const std::string good = Write("good.fls", 4, {{"http://h/a", "1", "2"}});
    ASSERT_TRUE(Load(good));
    const std::string bad = dir.Write("bad.fls", "\"Type\",4\r\n\"http://h/a\",\"1\"\r\n");
    EXPECT_FALSE(Load(bad));
    EXPECT_EQ(model.IntegrityState(), Integrity::Error);
    EXPECT_STREQ(IntegrityText(model.IntegrityState()), "Error!");
    EXPECT_EQ(model.Status(), "Error!");
    for (MainFact fact : {MainFact::Rows, MainFact::Type, MainFact::Differences, MainFact::Errors,
                          MainFact::Comments, MainFact::Duplicates})
        EXPECT_EQ(Fact(fact), " n/a");
    EXPECT_EQ(Fact(MainFact::FileName), "bad.fls");
    EXPECT_EQ(state.table.FlsType, -1);
    EXPECT_EQ(state.CheckedFlsPath, good);
    EXPECT_EQ(model.DifferenceCount, 0);
    // The window says why.
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"Cannot analyse " + bad +
                                       ": not an FLS file: line 2 has 2 fields, type 4 rows have 3"});
}

TEST_F(AnalysisTest, CancellingTheDialogChangesNothingButTheFlsPath) {
    ASSERT_TRUE(Load(Write("a.fls", 4, {{"http://h/a", "1", "2"}})));
    observer.statuses.clear();
    host.QueueFile("");
    core.Browse();
    EXPECT_EQ(state.FlsPath, "");
    EXPECT_EQ(model.IntegrityState(), Integrity::SeemsOk);
    EXPECT_EQ(Fact(MainFact::FileName), "a.fls");
    EXPECT_EQ(Fact(MainFact::Differences), "1");
}

TEST_F(AnalysisTest, APathWithoutSeparatorGivesAnEmptyFolder) {
    Write("plain.fls", 1, {{"h/a", "1", "1"}});
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    const bool passed = Load("plain.fls");
    QDir::setCurrent(previous);
    EXPECT_TRUE(passed);
    EXPECT_EQ(Fact(MainFact::Folder), "");
    EXPECT_EQ(Fact(MainFact::FileName), "plain.fls");
}

TEST_F(AnalysisTest, TheStartStateIsNotApplicable) {
    MainPanelModel fresh;
    EXPECT_EQ(fresh.Fact(MainFact::Size), " n/a");
    EXPECT_EQ(fresh.Fact(MainFact::Folder), "n/a");
    EXPECT_EQ(fresh.Fact(MainFact::Duplicates), "n/a");
    EXPECT_STREQ(IntegrityText(fresh.IntegrityState()), "n/a");
    EXPECT_EQ(fresh.Status(), "");
}

// --- The gate ---

TEST_F(AnalysisTest, RefreshRightAfterStartIsRefusedWithABeep) {
    core.Refresh();
    EXPECT_EQ(model.Status(), "Integrity is not OK.");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(model.IntegrityState(), Integrity::NotApplicable);
    EXPECT_EQ(Fact(MainFact::Rows), "n/a");
    EXPECT_EQ(host.Count("file"), 0);
}

TEST_F(AnalysisTest, RefreshAfterAFailedBrowseAlsoShowsTheFailure) {
    EXPECT_FALSE(Load(dir.Write("bad.fls", "")));
    core.Refresh();
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(observer.statuses.end()[-2], "Integrity is not OK.");
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(model.IntegrityState(), Integrity::Error);
}

TEST_F(AnalysisTest, RefreshRereadsTheCheckedFile) {
    const std::string path = Write("a.fls", 4, {{"http://h/a", "1", "1"}});
    ASSERT_TRUE(Load(path));
    Write("a.fls", 4, {{"http://h/a", "1", "1"}, {"http://h/b", "ERROR", "2"}});
    core.Refresh();
    EXPECT_EQ(Fact(MainFact::Rows), "2");
    EXPECT_EQ(Fact(MainFact::Errors), "1");
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(AnalysisTest, MainPanelReadyTellsWhyNot) {
    // Before any list, what to do first.
    EXPECT_FALSE(core.MainPanelReady());
    EXPECT_EQ(model.Status(), kNoListLoaded);
    ASSERT_TRUE(Load(Write("a.fls", 1, {{"h/a", "1", "1"}})));
    EXPECT_TRUE(core.MainPanelReady());
    EXPECT_FALSE(Load(Write("bad.fls", 2, {{"/a", "1"}})));
    EXPECT_FALSE(core.MainPanelReady());
    EXPECT_EQ(model.Status(), kIntegrityNotOk);
    ASSERT_TRUE(Load(Write("a.fls", 1, {{"h/a", "1", "1"}})));
    window.visible = false;
    EXPECT_FALSE(core.MainPanelReady());
    EXPECT_EQ(host.Texts("message").back(), "Frame 'Main' is not visible!");
}

TEST_F(AnalysisTest, EditOpensTheCheckedFileOnlyWhenReady) {
    core.Edit();
    EXPECT_EQ(host.Count("view"), 0);
    EXPECT_EQ(Beeps(), 1);
    const std::string path = Write("a.fls", 1, {{"h/a", "1", "1"}});
    ASSERT_TRUE(Load(path));
    core.Edit();
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{path});
    EXPECT_EQ(model.Status(), "");
}

// --- Load the last log ---

TEST_F(AnalysisTest, LoadTheLastLogWorksAfterAFailedAnalysis) {
    dir.Write("work/Dovrex_lastscan.log",
              FlsText(4, {{"#Link errors:1 from 2", "#", "#"}, {"http://h/a", "ERROR", "5"}}));
    EXPECT_FALSE(Load(dir.Write("bad.fls", "junk")));
    commands.Run(static_cast<int>(MainCommand::LoadLastLog));
    EXPECT_EQ(model.IntegrityState(), Integrity::SeemsOk);
    EXPECT_EQ(state.CheckedFlsPath, state.WorkFolder + "Dovrex_lastscan.log");
    EXPECT_EQ(Fact(MainFact::Folder), state.WorkFolder);
    EXPECT_EQ(Fact(MainFact::FileName), "Dovrex_lastscan.log");
    EXPECT_EQ(Fact(MainFact::Rows), "1");
    EXPECT_EQ(Fact(MainFact::Errors), "1");
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(AnalysisTest, AMissingLastLogIsReported) {
    core.LoadLastLog();
    EXPECT_EQ(host.Texts("message"), std::vector<std::string>{"Last log not found!"});
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(model.IntegrityState(), Integrity::NotApplicable);
}

TEST_F(AnalysisTest, WithoutAWorkingFolderThereIsNoLastLog) {
    dir.Write("Dovrex_lastscan.log", FlsText(1, {{"h/a", "1", "1"}}));
    state.WorkFolder.clear();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path()));
    core.LoadLastLog();
    QDir::setCurrent(previous);
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(state.CheckedFlsPath, "");
}

}  // namespace
