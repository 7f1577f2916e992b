/*
 * MainCommands is exercised through MainPanelFixture without widgets. The tests cover the report
 * written to the work folder, which rows each report lists, refusals before an analysis or while
 * busy, and how Scan, Accept all and Check only hand work to RecordingScans. RunReport finds a
 * report's command index as an offset from ShowDifferences, runs it and splits the file into CR LF
 * lines, and Rows cuts the listed rows out of them. Every test that expects a result first Loads a
 * written list, because commands before an analysis are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Gcc12Restrict.h"
#include "base/ViewFile.h"
#include "base/WorkFolder.h"
#include "fls/MainPanelFixture.h"
#include "fls/ShowReport.h"

namespace {

class ReportsTest : public MainPanelFixture {
protected:
    // This relies on the fixture's WorkFolder ending in a separator.
    std::string ReportPath() const { return state.WorkFolder + kShowReportName; }

    // Runs the report and returns the file's lines (without their CR LF).
    std::vector<std::string> RunReport(ReportKind kind) {
        // ReportKind values follow the report commands in order, starting at ShowDifferences, so
        // Differences plus the ShowDifferences index gives that command.
        commands.Run(static_cast<int>(kind) + static_cast<int>(MainCommand::ShowDifferences));
        std::vector<std::string> lines;
        const std::string text = TempDir::Read(ReportPath());
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            // Text after the last CR LF fails the test and is left out of the lines.
            EXPECT_NE(end, std::string::npos) << "line without CR LF";
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The lines between the title's empty line and the empty line before the last.
    static std::vector<std::string> Rows(const std::vector<std::string>& lines, std::size_t firstRow) {
        // The last two lines, an empty line and "There were N rows.", are dropped. firstRow is the
        // index of the first listed row, so the lines must number at least firstRow plus 2.
        return {lines.begin() + static_cast<std::ptrdiff_t>(firstRow), lines.end() - 2};
    }
};

// Two distinct 32-character digests.
const std::string kD1(32, 'A');
const std::string kD2(32, 'B');

TEST_F(ReportsTest, DifferencesReportHasTheFullLayout) {
    const std::string path = Write("d.fls", 2,
                                   {{"/same", "5", "5", kD1, kD1},
                                    {"/digest", "5", "5", kD1, kD2},
                                    {"#/comment", "1", "2", kD1, kD2},
                                    {"/size", "6", "5", kD1, kD1}});
    ASSERT_TRUE(Load(path));
    const std::vector<std::string> lines = RunReport(ReportKind::Differences);
    // The equal row and the comment row are not listed, even though the comment's sizes and
    // digests differ. The digest row and the size row are listed.
    const std::vector<std::string> expected = {
        "FLS folder: " + dir.Path(),
        "FLS file name: d.fls",
        "Last modified: " + Fact(MainFact::LastModified),
        "Shown differences were from last modified FLS file.",
        "Differences in FLS file:",
        "",
        "\"/digest\",\"5\",\"5\",\"" + kD1 + "\",\"" + kD2 + "\"",
        "\"/size\",\"6\",\"5\",\"" + kD1 + "\",\"" + kD1 + "\"",
        "",
        "There were 2 rows.",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{ReportPath()});
    EXPECT_EQ(model.Status(), "Done.");
    // end()[-2] is the status shown just before the final "Done.".
    EXPECT_EQ(observer.statuses.end()[-2], "Processing...");
    // A report disables the scan view buttons once.
    EXPECT_EQ(window.viewButtonsDisabled, 1);
    EXPECT_EQ(Beeps(), 0);
}

struct SelectionCase {
    const char* name;
    int type;
    ReportKind kind;
    std::vector<FlsRow> rows;
    std::string title;
    std::vector<std::string> listedItems;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportSelectionTest : public ReportsTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ReportSelectionTest, ListsExactlyTheCountedRows) {
    const SelectionCase& c = GetParam();
    ASSERT_TRUE(Load(Write("s.fls", c.type, c.rows)));
    const std::vector<std::string> lines = RunReport(c.kind);
    // These two reports carry one more line before the title, so the title sits at index 4 instead
    // of 3.
    const bool hasNote = c.kind == ReportKind::Differences || c.kind == ReportKind::Errors;
    const std::size_t titleLine = hasNote ? 4 : 3;
    // This guarantees the title, its empty line and the two closing lines exist before indexing
    // into them.
    ASSERT_GT(lines.size(), titleLine + 3);
    EXPECT_EQ(lines[titleLine], c.title);
    std::vector<std::string> listed;
    for (const std::string& row : Rows(lines, titleLine + 2))
        listed.push_back(row.substr(1, row.find('"', 1) - 1));
    EXPECT_EQ(listed, c.listedItems);
    EXPECT_EQ(lines.back(), "There were " + std::to_string(c.listedItems.size()) + " rows.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSelectionTest,
    ::testing::Values(
        SelectionCase{"errors_skip_comment_rows",
                      4,
                      ReportKind::Errors,
                      {{"http://h/a", "ERROR", "1"}, {"#http://h/b", "ERROR", "1"}, {"http://h/c", "1", "1"}},
                      "Errors in FLS file:",
                      {"http://h/a"}},
        SelectionCase{"errors_type2_use_the_digest",
                      2,
                      ReportKind::Errors,
                      {{"/a", "ERROR", "1", kD1, kD1}, {"/b", "ERROR", "1", "ERROR", kD1}},
                      "Errors in FLS file:",
                      {"/b"}},
        SelectionCase{"comments_only_comment_rows",
                      3,
                      ReportKind::Comments,
                      {{"#x", "1", "2", kD1, kD2}, {"y", "1", "2", kD1, kD2}, {"#z", "0", "0", kD1, kD1}},
                      "The comments in FLS file:",
                      {"#x", "#z"}},
        SelectionCase{"zero_sizes",
                      1,
                      ReportKind::ZeroSizes,
                      {{"h/a", "0", "5"}, {"h/b", "00", "0"}, {"#h/c", "0", "0"}, {"h/d", "0", "0"}},
                      "Filesizes of 0 bytes in FLS file:",
                      {"h/a", "h/d"}},
        SelectionCase{
            "forced_errors_type1",
            1,
            ReportKind::ForcedErrors,
            {{"h/a", "FORCED-ERROR", "1"}, {"h/b", "ERROR", "1"}, {"h/c", "FORCED-ERROR", "FORCED-ERROR"}},
            "Forced-errors in FLS file:",
            {"h/a", "h/c"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(ReportsTest, CommentsAreWrittenWithTheirSizesInTheirType) {
    ASSERT_TRUE(Load(Write("c.fls", 1, {{"#h/a", "10", "20"}})));
    const std::vector<std::string> lines = RunReport(ReportKind::Comments);
    // Type 1 has no note line, so its rows start at index 5, right after the title and its empty
    // line.
    EXPECT_EQ(Rows(lines, 5), std::vector<std::string>{"\"#h/a\",\"10\",\"20\""});
}

TEST_F(ReportsTest, TheReportFileShowsNoPasswordAndTheFlsKeepsIt) {
    // A # in the password, an @ inside it and an uppercase scheme are all masked.
    const std::vector<FlsRow> rows = {{"HTTPS://carol:Top#Sec@h/a", "ERROR", "5"},
                                      {"http://al:p@ss@h/b", "ERROR", "7"},
                                      {"#http://cm:hid?den@h/c", "0", "0"}};
    const std::string path = Write("w.fls", 4, rows);
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(Load(path));
    // In each row the password, from after the user name's colon up to the last @ before the host,
    // becomes *** in the report. The Errors report has a note line, so its rows start at 6.
    EXPECT_EQ(Rows(RunReport(ReportKind::Errors), 6),
              (std::vector<std::string>{"\"HTTPS://carol:***@h/a\",\"ERROR\",\"5\"",
                                        "\"http://al:***@h/b\",\"ERROR\",\"7\""}));
    EXPECT_EQ(Rows(RunReport(ReportKind::Comments), 5),
              std::vector<std::string>{"\"#http://cm:***@h/c\",\"0\",\"0\""});
    // Masking applies only to the report; the list file stays byte for byte the same.
    EXPECT_EQ(TempDir::Read(path), before);
}

struct NothingCase {
    ReportKind kind;
    int type;
    std::vector<FlsRow> rows;
    std::string status;
};

TEST_F(ReportsTest, NothingToShowBeepsAndWritesNoReport) {
    // ForcedErrors refuses any type but 1 with its own status. A type 1 list with only plain ERROR
    // rows has no forced errors.
    const NothingCase cases[] = {
        {ReportKind::Differences, 4, {{"http://h/a", "1", "1"}}, "No differences!"},
        {ReportKind::Errors, 4, {{"#http://h/a", "ERROR", "1"}}, "No errors!"},
        {ReportKind::Comments, 4, {{"http://h/a", "1", "1"}}, "No comments!"},
        {ReportKind::ZeroSizes, 4, {{"#http://h/a", "0", "0"}}, "No 0 lengths!"},
        {ReportKind::ForcedErrors, 4, {{"http://h/a", "FORCED-ERROR", "1"}}, "Only for web mode, type 1!"},
        {ReportKind::ForcedErrors, 1, {{"h/a", "ERROR", "1"}}, "No forced-errors!"},
    };
    int beeps = 0;
    for (const NothingCase& c : cases) {
        ASSERT_TRUE(Load(Write("n.fls", c.type, c.rows)));
        commands.ShowReport(c.kind);
        EXPECT_EQ(model.Status(), c.status);
        // Each case adds exactly one beep, and the controls stay enabled.
        EXPECT_EQ(Beeps(), ++beeps) << c.status;
        EXPECT_TRUE(model.ControlsEnabled()) << c.status;
    }
    // None of the cases wrote a report, and the viewer was never called.
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    EXPECT_EQ(host.Count("view"), 0);
}

TEST_F(ReportsTest, TheNextReportReplacesThePreviousOneAndExitDeletesIt) {
    ASSERT_TRUE(Load(Write("r.fls", 1, {{"h/a", "ERROR", "0"}, {"#h/b", "1", "1"}})));
    // h/a counts as a difference because its two sizes differ.
    EXPECT_EQ(RunReport(ReportKind::Differences).back(), "There were 1 rows.");
    EXPECT_EQ(RunReport(ReportKind::Comments).back(), "There were 1 rows.");
    // Folder, name, last modified, title, empty line, one row, empty line and count give 8 lines.
    // The file holds only the latest report, not one appended to the previous one.
    EXPECT_EQ(RunReport(ReportKind::Comments).size(), 8u);
    DeleteShowReport(state.WorkFolder);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    // Nothing left behind beside the report either (temporary files of the writer).
    EXPECT_TRUE(std::filesystem::is_empty(state.WorkFolder));
}

TEST_F(ReportsTest, AReportOrFileNothingCanOpenIsToldAndIsNoDone) {
    const std::string path = Write("r.fls", 4, {{"http://h/a", "1", "2"}});
    ASSERT_TRUE(Load(path));
    // Every later call to the host viewer fails.
    host.FailViewer();
    commands.ShowReport(ReportKind::Differences);
    EXPECT_EQ(host.Texts("view"), std::vector<std::string>{ReportPath()});
    // The report was written and handed to the viewer; the viewer's failure is then shown to the
    // user as a message.
    EXPECT_EQ(host.Texts("message"), std::vector<std::string>{ViewFailedMessage(ReportPath())});
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(Beeps(), 1);

    // Edit opens the list itself and fails in the same way.
    core.Edit();
    EXPECT_EQ(host.Texts("message").back(), ViewFailedMessage(path));
    EXPECT_EQ(model.Status(), "Error!");
}

TEST_F(ReportsTest, AReportReloadsTheFileOnDisk) {
    const std::string path = Write("r.fls", 4, {{"http://h/a", "1", "2"}});
    ASSERT_TRUE(Load(path));
    // The list changes on disk after the analysis; both rows differ in size, so the reload counts
    // 2.
    Write("r.fls", 4, {{"http://h/a", "1", "2"}, {"http://h/b", "3", "4"}});
    EXPECT_EQ(RunReport(ReportKind::Differences).back(), "There were 2 rows.");
}

TEST_F(ReportsTest, ReloadFailureEndsInError) {
    const std::string path = Write("r.fls", 4, {{"http://h/a", "1", "2"}});
    ASSERT_TRUE(Load(path));
    // Deleting the list makes the reload before the report fail.
    std::filesystem::remove(path);
    commands.ShowReport(ReportKind::Differences);
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

TEST_F(ReportsTest, WithoutAWorkingFolderTheReportFails) {
    ASSERT_TRUE(Load(Write("r.fls", 4, {{"http://h/a", "1", "2"}})));
    // With no work folder the report cannot be placed, so the viewer is never called.
    state.WorkFolder.clear();
    commands.ShowReport(ReportKind::Differences);
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(host.Count("view"), 0);
}

TEST_F(ReportsTest, EveryCommandBeforeAnAnalysisIsRefused) {
    // Indices 1 to 9 are the commands other than Scan; each one is refused with a beep.
    for (int index = 1; index <= 9; ++index) {
        const int beepsBefore = Beeps();
        commands.Run(index);
        EXPECT_EQ(model.Status(), kNoListLoaded) << kMainCommandEntries[index];
        EXPECT_EQ(Beeps(), beepsBefore + 1) << kMainCommandEntries[index];
    }
    // Scan, at index 0, shows the same status, but no scan, question or file dialog comes of it.
    commands.Run(0);
    EXPECT_EQ(model.Status(), kNoListLoaded);
    EXPECT_TRUE(scans.started.empty());
    EXPECT_EQ(host.Count("question"), 0);
    EXPECT_EQ(host.Count("file"), 0);
}

TEST_F(ReportsTest, ABusyWindowRefusesTheReport) {
    ASSERT_TRUE(Load(Write("r.fls", 4, {{"http://h/a", "1", "2"}})));
    // Any running operation blocks reports, not only scans.
    state.running = RunningOperation::LocalCreation;
    commands.ShowReport(ReportKind::Differences);
    EXPECT_EQ(host.Texts("message"),
              std::vector<std::string>{"You have to stop the previous action before that."});
    EXPECT_EQ(model.Status(), "Error!");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

// --- The Scan command ---

TEST_F(ReportsTest, ScanStartsTheScanOfTheFilesMode) {
    struct Case {
        int type;
        FlsRow row;
        int panel;
        std::string scan;
    };
    // Types 1 and 4 open the web scan panel (0), and types 2 and 3 open the local one (1).
    const Case cases[] = {
        {1, {"h/a", "1", "1"}, 0, "web"},
        {4, {"http://h/a", "1", "1"}, 0, "web"},
        {2, {"/a", "1", "1", kD1, kD1}, 1, "local"},
        {3, {"a", "1", "1", kD1, kD1}, 1, "local"},
    };
    for (const Case& c : cases) {
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        const std::string path = Write("s" + std::to_string(c.type) + ".fls", c.type, {c.row});
        DOVREX_GCC12_RESTRICT_ON
        ASSERT_TRUE(Load(path));
        // The file changes on disk after the analysis: Scan analyses it again first.
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        Write("s" + std::to_string(c.type) + ".fls", c.type, {c.row, c.row});
        DOVREX_GCC12_RESTRICT_ON
        scans.started.clear();
        window.shownPanels.clear();
        commands.Run(static_cast<int>(MainCommand::Scan));
        // The re-analysis picked up the second row written after Load.
        EXPECT_EQ(Fact(MainFact::Rows), "2");
        EXPECT_EQ(window.shownPanels, std::vector<int>{c.panel});
        EXPECT_EQ(scans.started, std::vector<std::string>{c.scan});
        EXPECT_TRUE(scans.scanFromMainAtStart);
        EXPECT_FALSE(scans.controlsEnabledAtStart);
        EXPECT_EQ(scans.flsPathAtStart, path);
        // Both scans go on after the call; their end hands Main back.
        EXPECT_TRUE(core.ScanFromMain());
        EXPECT_FALSE(model.ControlsEnabled());
        // Calling the stored end callback stands for the scan finishing, and hands the controls
        // back to Main.
        scans.ended(false);
        EXPECT_FALSE(core.ScanFromMain());
        EXPECT_TRUE(model.ControlsEnabled());
    }
}

TEST_F(ReportsTest, ScanWhileBusyOnlyShowsTheBusyMessage) {
    ASSERT_TRUE(Load(Write("s.fls", 4, {{"http://h/a", "1", "1"}})));
    state.running = RunningOperation::WebScan;
    commands.Scan();
    // Unlike a refused report, a busy Scan shows only the message: no beep and no error status.
    EXPECT_EQ(host.Count("message"), 1);
    EXPECT_TRUE(scans.started.empty());
    EXPECT_EQ(Beeps(), 0);
    EXPECT_FALSE(core.ScanFromMain());
}

TEST_F(ReportsTest, ScanWithoutAScanEngineLeavesNothingRunning) {
    ASSERT_TRUE(Load(Write("s.fls", 2, {{"/a", "1", "1", kD1, kD1}})));
    commands.SetScanLauncher(nullptr);
    commands.Scan();
    // With no launcher the matching panel is still shown, but no scan is marked as started from
    // Main.
    EXPECT_EQ(window.shownPanels, std::vector<int>{1});
    EXPECT_FALSE(core.ScanFromMain());
}

TEST_F(ReportsTest, ChangingTheSelectionClearsTheStatus) {
    // Index 1 is refused because nothing is loaded.
    commands.Run(1);
    ASSERT_EQ(model.Status(), kNoListLoaded);
    core.SelectionChanged();
    EXPECT_EQ(model.Status(), "");
    // Indices past the last entry and below 0 do nothing, so the cleared status stays empty.
    commands.Run(static_cast<int>(kMainCommandEntries.size()));
    commands.Run(-1);
    EXPECT_EQ(model.Status(), "");
}

}  // namespace

TEST_F(ReportsTest, AcceptAllAsksFirstAndCheckOnlyScansWithoutWriting) {
    struct Case {
        int type;
        FlsRow row;
        MainCommand command;
        std::vector<bool> answers;  // to the question Accept all changes asks
        std::vector<std::string> started;
        std::string status;
        std::string message;
    };
    const Case cases[] = {
        {2, {"/a", "1", "1", kD1, kD1}, MainCommand::AcceptAll, {true}, {"accept"}, "", ""},
        {3, {"a", "1", "1", kD1, kD1}, MainCommand::AcceptAll, {false}, {}, kStatusCanceled, ""},
        {2, {"/a", "1", "1", kD1, kD1}, MainCommand::CheckOnly, {}, {"check"}, "", ""},
        {4, {"http://h/a", "1", "1"}, MainCommand::AcceptAll, {}, {}, kStatusError, kOnlyLocalLists},
        {1, {"h/a", "1", "1"}, MainCommand::CheckOnly, {}, {}, kStatusError, kOnlyLocalLists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kMainCommandEntries[static_cast<std::size_t>(c.command)]);
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        const std::string path = Write("a" + std::to_string(c.type) + ".fls", c.type, {c.row});
        DOVREX_GCC12_RESTRICT_ON
        ASSERT_TRUE(Load(path));
        scans.started.clear();
        // Counts taken before each case let the checks compare only what this case added.
        const int questions = host.Count("question");
        const int messages = host.Count("message");
        for (bool answer : c.answers)
            host.QueueAnswer(answer);
        commands.Run(static_cast<int>(c.command));
        EXPECT_EQ(scans.started, c.started);
        EXPECT_EQ(host.Count("question") - questions, static_cast<int>(c.answers.size()));
        if (!c.answers.empty()) {
            EXPECT_EQ(host.Texts("question").back(), kAskAcceptAll);
            // The question's default answer is No.
            EXPECT_EQ(host.QuestionDefaults().back(), DefaultAnswer::No);
        }
        EXPECT_EQ(host.Count("message") - messages, c.message.empty() ? 0 : 1);
        if (!c.message.empty()) {
            EXPECT_EQ(host.Texts("message").back(), c.message);
        }
        if (!c.started.empty()) {
            EXPECT_EQ(scans.flsPathAtStart, path);
            EXPECT_FALSE(scans.controlsEnabledAtStart);
            // Ending the scan hands Main back before the status and flag checks below.
            scans.ended(false);
        }
        EXPECT_EQ(model.Status(), c.status);
        EXPECT_FALSE(core.ScanFromMain());
    }
}

TEST_F(ReportsTest, AcceptAllRefusesTheLastLog) {
    std::filesystem::create_directories(dir.File("work"));
    dir.Write("work/" + std::string(kLastScanLogName), FlsText(2, {{"/a", "1", "2", kD1, kD1}}));
    // The last scan log loads and passes the analysis like any list.
    core.LoadLastLog();
    ASSERT_EQ(model.IntegrityState(), Integrity::SeemsOk);
    // Accept all still refuses it, with its own message and no scan started.
    commands.Run(static_cast<int>(MainCommand::AcceptAll));
    EXPECT_TRUE(scans.started.empty());
    EXPECT_EQ(host.Texts("message"), std::vector<std::string>{kLogIsNoList});
    EXPECT_EQ(model.Status(), kStatusError);
}
