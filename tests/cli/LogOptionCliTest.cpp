#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/TempDir.h"

namespace {
// The scans run with a HOME that does not exist, as for a system user: --log alone says where
// the log goes, and the missing home is never created.
class LogOptionCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("tree/a.txt", "abc");
        std::filesystem::create_directories(dir.File("logs"));
    }
    CliOutcome Run(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, NoHome(), dir.Path());
    }
    std::string NoHome() const { return dir.File("nohome"); }

    // A type 2 list of files that are all missing: every row is a file error and is logged.
    std::string MissingFilesFls(const std::string& name, int rows) const {
        std::string text = Header(2);
        for (int i = 0; i < rows; ++i)
            text += Q({dir.File(name + "/" + std::to_string(i) + ".bin"), "1", "1", kAbc, kAbc});
        return dir.Write(name + ".fls", text);
    }

    TempDir dir;
};

TEST_F(LogOptionCliTest, TheLogGoesToTheFileNamed) {
    const std::string fls =
        dir.Write("tree.fls", Header(2) + Q({dir.File("tree/a.txt"), "3", "3", kAbc, kAbc}));
    const std::string before = TempDir::Read(fls);

    // Relative to the current folder, as other paths are.
    CliOutcome r = Run({"scan", "--log", "logs/last.log", fls});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempDir::Read(dir.File("logs/last.log")), LogHead(2, 0, 0, 1));
    EXPECT_NE(r.out.find("Created log file: " + dir.File("logs/last.log")), std::string::npos) << r.out;
    EXPECT_EQ(TempDir::Read(fls), before);
    EXPECT_FALSE(std::filesystem::exists(NoHome()));

    // A log that is the scanned file itself: the log is written over it, and not rewritten again.
    r = Run({"scan", "--log=" + fls, fls});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("You have scanned a log file!"), std::string::npos) << r.out;
    EXPECT_EQ(TempDir::Read(fls), LogHead(2, 0, 0, 1));

    for (const std::string& folder : {dir.Path(), std::string("logs"), std::string()}) {
        SCOPED_TRACE(folder);
        r = Run({"scan", "--log", folder, fls});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--log takes a file"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(NoHome()));
}

// The log is replaced whole: two scans writing one log leave the whole log of one of them.
TEST_F(LogOptionCliTest, ConcurrentScansLeaveOneWholeLog) {
    constexpr int kRows = 3000;
    const std::string first = MissingFilesFls("first", kRows);
    const std::string second = MissingFilesFls("second", kRows);
    // --quick leaves the FLS files as they are, so every run writes the same log.
    ASSERT_EQ(Run({"scan", "--quick", "--yes", "--log", dir.File("logs/first.log"), first}).status, 1);
    ASSERT_EQ(Run({"scan", "--quick", "--yes", "--log", dir.File("logs/second.log"), second}).status, 1);
    const std::string firstLog = TempDir::Read(dir.File("logs/first.log"));
    const std::string secondLog = TempDir::Read(dir.File("logs/second.log"));
    ASSERT_EQ(firstLog.rfind(LogHead(2, kRows, kRows, kRows), 0), 0u);
    ASSERT_NE(firstLog, secondLog);

    const std::string shared = dir.File("logs/shared.log");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QProcess a;
        QProcess b;
        QStringList aArgs;
        QStringList bArgs;
        PrepareCliProcess(a, {"scan", "--quick", "--yes", "--log", shared, first}, NoHome(), dir.Path(),
                          aArgs);
        PrepareCliProcess(b, {"scan", "--quick", "--yes", "--log", shared, second}, NoHome(), dir.Path(),
                          bArgs);
        a.start(DOVREX_CLI_PATH, aArgs);
        b.start(DOVREX_CLI_PATH, bArgs);
        EXPECT_EQ(FinishedCli(a).status, 1);
        EXPECT_EQ(FinishedCli(b).status, 1);
        const std::string log = TempDir::Read(shared);
        EXPECT_TRUE(log == firstLog || log == secondLog) << log.size() << " bytes";
    }
    // No temporary file is left beside the log.
    EXPECT_EQ(EntriesIn(dir.File("logs")),
              (std::vector<std::string>{"first.log", "second.log", "shared.log"}));
}
}  // namespace
