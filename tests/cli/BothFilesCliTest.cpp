// A scan's log and its rewritten list are both written or neither: a list that cannot be
// replaced (read-only, in a folder that cannot be written, a disk without room for it) is found
// before the log is written, and the previous log stays.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliAsNobody.h"
#include "support/CliProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {
constexpr const char* kPreviousLog = "previous log\r\n";

enum class Obstacle { ReadOnlyList, ReadOnlyFolder, FullDisk };

struct Case {
    const char* name;
    Obstacle obstacle;
    const char* cause;
};

TEST(BothFilesCli, AListThatCannotBeReplacedLeavesTheLogAsItWasToo) {
    const Case cases[] = {
        {"read-only list", Obstacle::ReadOnlyList, "the file is read-only"},
        {"folder that cannot be written", Obstacle::ReadOnlyFolder, "permission denied"},
        {"no room for the list", Obstacle::FullDisk, "the file-size limit is reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir home;
        dir.Write("tree/a.txt", "abc");
        // Enough rows that the list is much larger than the log of the one changed row.
        for (int i = 0; i < 8; ++i)
            dir.Write("tree/file" + std::to_string(i) + ".txt", "same");
        const std::string fls = dir.File("out/list.fls");
        std::filesystem::create_directories(dir.File("out"));
        ASSERT_EQ(RunCliProgram(DOVREX_CLI_PATH, {"create", dir.File("tree"), fls}, home.Path()).status, 0);
        const std::string log = home.Write("Documents/Calvenor/Dovrex_lastscan.log", kPreviousLog);
        dir.Write("tree/a.txt", "abcd");
        const std::string list = TempDir::Read(fls);

        if (c.obstacle == Obstacle::ReadOnlyList) {
            ASSERT_EQ(chmod(fls.c_str(), 0444), 0);
        }
        if (c.obstacle == Obstacle::ReadOnlyFolder) {
            ASSERT_EQ(chmod(dir.File("out").c_str(), 0555), 0);
            // As nobody (when root), who may write the log and the list but not in its folder.
            ASSERT_EQ(chmod(log.c_str(), 0666), 0);
            ASSERT_EQ(chmod(fls.c_str(), 0666), 0);
        }
        CliOutcome r;
        if (c.obstacle == Obstacle::FullDisk) {
            // Room for the log of one row, not for the list of nine.
            ASSERT_GT(list.size(), 600u);
            const FileSizeLimit limit(400);
            r = RunCliProgram(DOVREX_CLI_PATH, {"scan", fls}, home.Path());
        } else if (c.obstacle == Obstacle::ReadOnlyFolder) {
            const CliAsNobody cli(
                DOVREX_CLI_PATH, dir.Path(),
                {dir.Path(), home.Path(), home.File("Documents"), home.File("Documents/Calvenor")});
            ASSERT_TRUE(cli.Ready());
            r = cli.Run({"scan", fls}, home.Path());
        } else {
            r = RunCliProgram(DOVREX_CLI_PATH, {"scan", fls}, home.Path());
        }
        chmod(dir.File("out").c_str(), 0755);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("dovrex-cli scan: cannot rewrite " + fls + ": " + c.cause), std::string::npos)
            << r.err;
        EXPECT_EQ(TempDir::Read(fls), list);
        EXPECT_EQ(TempDir::Read(log), kPreviousLog);
        // No temporary file is left beside either (the list's journal and the files SQLite keeps
        // beside it are the journal's).
        for (const std::string& folder : {dir.File("out"), home.File("Documents/Calvenor")}) {
            int entries = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                entries += entry.path().filename().string().starts_with("list.fls.journal") ? 0 : 1;
            EXPECT_EQ(entries, 1) << folder;
        }
    }
}
}  // namespace
