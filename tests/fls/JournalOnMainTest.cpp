// What the Main panel shows of a list's journal: its last scans, and the history as a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/WorkFolder.h"
#include "fls/ListJournal.h"
#include "fls/MainPanelFixture.h"
#include "fls/ShowReport.h"

namespace {

// One 32-character value used for both dvxn columns of every row.
const std::string kD1(32, 'A');

class JournalOnMainTest : public MainPanelFixture {
protected:
    std::string List() {
        // A type 2 list of two rows, each with equal old and new sizes and dvxn values; returns
        // its path.
        return Write("list.fls", 2, {{"/d/a.txt", "3", "3", kD1, kD1}, {"/d/b.txt", "3", "3", kD1, kD1}});
    }
    // A journal beside the list holding the entries, as scans keep them.
    static void Keep(const std::string& fls, const std::vector<HistoryEntry>& entries) {
        // Create makes the journal at the path PathFor derives from the list; the entries go in
        // within one Begin and Commit.
        auto journal = ListJournal::Open(ListJournal::PathFor(fls), JournalAccess::Create);
        ASSERT_TRUE(journal);
        // An ASSERT in this static helper returns only from Keep, not from the calling test.
        ASSERT_TRUE((*journal)->Begin());
        for (const HistoryEntry& entry : entries)
            ASSERT_TRUE((*journal)->AddHistory(entry));
        ASSERT_TRUE((*journal)->Commit());
    }
    // The report file that ShowHistory and ShowFileHistory write into the work folder.
    std::string Report() const { return TempDir::Read(state.WorkFolder + kShowReportName); }
};

// Three distinct timestamps form three scans of 2, 1 and 3 entries. The description names them
// newest first with counts 3, 1 and 2, while the report lists all six oldest first, in the order
// they went in.
const std::vector<HistoryEntry> kEntries = {
    {1728000000, "changed", "/d/a.txt", "3", "4", "size"},
    {1728000000, "error", "/d/b.txt", "", "", "no such file"},
    {1728003600, "changed", "/d/a.txt", "0644", "4755", "mode"},
    {1728090061, "new", "/d/c.txt", "", "", "added"},
    {1728090061, "changed", "/d/b.txt", "3", "5", "size"},
    {1728090061, "changed", "/d/a.txt", "4", "4", "content"},
};

TEST_F(JournalOnMainTest, BeforeAnyListMainSaysWhatToDoFirst) {
    EXPECT_EQ(model.Description(), kNoListLoaded);
    // Before any load, a Scan only sets the same introduction as its status.
    commands.Run(static_cast<int>(MainCommand::Scan));
    EXPECT_EQ(model.Status(), kNoListLoaded);
    ASSERT_TRUE(Load(List()));
    // A list without a journal: the introduction again.
    EXPECT_EQ(model.Description(), "");
}

TEST_F(JournalOnMainTest, TheDescriptionNamesTheLastScansAndTheHistoryIsAReport) {
    const std::string fls = List();
    Keep(fls, kEntries);
    ASSERT_TRUE(Load(fls));
    EXPECT_EQ(model.Description(),
              "Last scans in the list's journal: 2024-10-05T01:01:01Z, 3 findings; 2024-10-04T01:00:00Z, 1 "
              "finding; "
              "2024-10-04T00:00:00Z, 2 findings. Show the history lists them.");

    // The whole history becomes a report ending in the count of findings, 6 here.
    commands.Run(static_cast<int>(MainCommand::ShowHistory));
    EXPECT_EQ(model.Status(), kStatusDone);
    EXPECT_EQ(Report(), "History of " + fls +
                            ":\r\n"
                            "2024-10-04T00:00:00Z changed: /d/a.txt (size 3 -> 4)\r\n"
                            "2024-10-04T00:00:00Z error: /d/b.txt (no such file)\r\n"
                            "2024-10-04T01:00:00Z changed: /d/a.txt (mode 0644 -> 4755)\r\n"
                            "2024-10-05T01:01:01Z new: /d/c.txt (added)\r\n"
                            "2024-10-05T01:01:01Z changed: /d/b.txt (size 3 -> 5)\r\n"
                            "2024-10-05T01:01:01Z changed: /d/a.txt (content 4 -> 4)\r\n"
                            "There were 6 findings.\r\n");

    // One file's: its row's item, whether the row names it absolutely or below a base folder.
    for (const std::string picked : {"/d/a.txt", "/x/d/a.txt"}) {
        // The picked path is queued for the host's file dialog, which the command opens with
        // kPickHistoryFileTitle.
        host.QueueFile(picked);
        commands.Run(static_cast<int>(MainCommand::ShowFileHistory));
        EXPECT_EQ(host.Texts("file").back(), kPickHistoryFileTitle);
        const std::string report = Report();
        if (picked == std::string("/d/a.txt")) {
            EXPECT_EQ(report, "History of " + fls +
                                  " for /d/a.txt:\r\n"
                                  "2024-10-04T00:00:00Z changed: /d/a.txt (size 3 -> 4)\r\n"
                                  "2024-10-04T01:00:00Z changed: /d/a.txt (mode 0644 -> 4755)\r\n"
                                  "2024-10-05T01:01:01Z changed: /d/a.txt (content 4 -> 4)\r\n"
                                  "There were 3 findings.\r\n");
        } else {
            // /x/d/a.txt gives a report with no findings.
            EXPECT_TRUE(report.ends_with("There were 0 findings.\r\n")) << report;
        }
    }
    // Three views: one for the whole history and one for each pick.
    EXPECT_EQ(host.Count("view"), 3);
}

TEST_F(JournalOnMainTest, AMissingOrDamagedJournalIsNamed) {
    const std::string fls = List();
    ASSERT_TRUE(Load(fls));
    // With no journal file, ShowHistory sets kNoHistory and shows one message naming the path it
    // looked for.
    commands.Run(static_cast<int>(MainCommand::ShowHistory));
    EXPECT_EQ(model.Status(), kNoHistory);
    ASSERT_EQ(host.Count("message"), 1);
    EXPECT_NE(host.Texts("message").back().find("has no journal (" + fls + ".journal)"), std::string::npos);

    // 4096 bytes of 'x' in place of the journal make it damaged; the description then begins with
    // that cause instead of the scans.
    dir.Write("list.fls.journal", std::string(4096, 'x'));
    ASSERT_TRUE(Load(fls));
    EXPECT_TRUE(model.Description().starts_with("The list's journal cannot be read: the journal " + fls +
                                                ".journal is damaged"))
        << model.Description();
    commands.Run(static_cast<int>(MainCommand::ShowHistory));
    EXPECT_EQ(model.Status(), kStatusError);
    EXPECT_NE(host.Texts("message").back().find("is damaged"), std::string::npos);
    // A damaged journal opens no view.
    EXPECT_EQ(host.Count("view"), 0);
}

}  // namespace
