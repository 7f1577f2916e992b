// UpdateList, the engine behind `update` (and the window's command to come): everything a check
// finds is accepted into the list at once, so that the next check finds nothing.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "RecordingObservers.h"
#include "local/Digest.h"
#include "local/UpdateList.h"
#include "support/FlsText.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestRun.h"

namespace {
struct UpdateFixture {
    TempDir dir;
    AppState state;
    ScriptedHost host;
    ScanRecorder observer;
    TestRun run{1};
    std::string base = dir.File("base/");
    std::string fls = dir.File("rel.fls");

    UpdateFixture() {
        state.WorkFolder = dir.File("work/");
        state.FlsPath = state.CheckedFlsPath = fls;
        dir.Write("base/a.txt", "abc");
        dir.Write("base/b.txt", "bb");
        dir.Write("base/c.txt", "ccc");
    }
    // The list as create --relative makes it, values measured by a first update of its rows.
    void MakeList() {
        dir.Write("rel.fls", Header(3) + Q({"#dovrex:root=", "#", "#", "#", "#"}) +
                                 Q({"a.txt", "0", "0", "X", "X"}) + Q({"b.txt", "0", "0", "X", "X"}) +
                                 Q({"c.txt", "0", "0", "X", "X"}));
        ASSERT_EQ(Update().code, UpdateListCode::Done);
    }
    UpdateListOutcome Update() {
        host.QueueFolder(base);
        return UpdateList(state, host, observer, run.Context(), {base});
    }
    // A check of the list as it stands: its differences and errors.
    LocalScanResult Check() {
        host.QueueFolder(base);
        LocalScan scan(state, host, observer, run.Context());
        scan.KeepFls(true);
        return scan.Run(false);
    }
};
}  // namespace

TEST(UpdateList, AChangeAMoveAnAdditionAndADeletionAreAcceptedAtOnce) {
    UpdateFixture f;
    f.MakeList();
    f.dir.Write("base/a.txt", "abcd");
    std::filesystem::remove(f.base + "b.txt");
    std::filesystem::create_directory(f.base + "sub");
    std::filesystem::rename(f.base + "c.txt", f.base + "sub/c.txt");
    f.dir.Write("base/n.txt", "n");

    const UpdateListOutcome outcome = f.Update();
    ASSERT_EQ(outcome.code, UpdateListCode::Done) << outcome.cause;
    EXPECT_TRUE(f.host.Drained());
    EXPECT_EQ(outcome.scan.diffCount, 3);  // a.txt, and the rows of b.txt and c.txt, both missing
    ASSERT_EQ(outcome.moves.size(), 1u);
    EXPECT_EQ(outcome.moves[0].newPath, f.base + "sub/c.txt");
    EXPECT_EQ(outcome.removed, std::vector<std::string>{f.base + "b.txt"});
    EXPECT_EQ(outcome.added, std::vector<std::string>{f.base + "n.txt"});
    EXPECT_TRUE(outcome.rewritten);
    const std::string list = TempDir::Read(f.fls);
    EXPECT_TRUE(
        list.starts_with(Header(3) + Q({"#dovrex:root=", "#", "#", "#", "#"}) + "\"a.txt\",\"4\",\"3\""))
        << list;
    EXPECT_EQ(list.find("b.txt"), std::string::npos) << list;
    EXPECT_NE(list.find("\"sub/c.txt\",\"3\",\"3\""), std::string::npos) << list;
    EXPECT_TRUE(list.ends_with("\"n.txt\",\"1\",\"1\",\"" + ComputeDvxn(f.base + "n.txt", "1") + "\",\"" +
                               ComputeDvxn(f.base + "n.txt", "1") + "\"\r\n"))
        << list;

    const LocalScanResult check = f.Check();
    EXPECT_EQ(check.outcome, ScanOutcome::Done);
    EXPECT_EQ(check.diffCount, 0);
    EXPECT_EQ(check.errorCount, 0);
    EXPECT_EQ(check.rows, 3);  // a.txt, sub/c.txt, n.txt
}

// A list that cannot be replaced is left byte for byte as it was, and nothing is added to it.
TEST(UpdateList, AListThatCannotBeWrittenStaysAsItWas) {
    UpdateFixture f;
    f.MakeList();
    std::filesystem::remove(f.base + "b.txt");
    f.dir.Write("base/n.txt", "n");
    const std::string before = TempDir::Read(f.fls);
    ASSERT_EQ(chmod(f.fls.c_str(), 0444), 0);
    const UpdateListOutcome outcome = f.Update();
    EXPECT_EQ(outcome.code, UpdateListCode::NotWritten);
    EXPECT_EQ(outcome.cause, "the file is read-only");
    EXPECT_TRUE(outcome.removed.empty());
    EXPECT_TRUE(outcome.added.empty());
    EXPECT_EQ(TempDir::Read(f.fls), before);
}
