#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/PrivateFiles.h"
#include "support/FileSizeLimit.h"
#include "support/FlsText.h"
#include "support/ScopedUnnamedFiles.h"
#include "support/TempDir.h"

namespace {

// Runs the test body once with unnamed files (where the file system has them) and once with the
// named temporary file that other file systems get.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    const ScopedUnnamedFiles m_unnamed{GetParam()};
};

TEST_P(AtomicFileTest, CommitReplacesTheTargetAndLeavesNoOtherEntry) {
    TempDir dir;
    const std::string target = dir.Write("list.fls", "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open());
    EXPECT_EQ(writer.Unnamed(), GetParam());
    ASSERT_TRUE(writer.Write("new content"));
    // Until Commit the target keeps its bytes; only the named fallback shows a second entry.
    EXPECT_EQ(TempDir::Read(target), "old");
    EXPECT_EQ(EntriesIn(dir.Path()).size(), GetParam() ? 1u : 2u);
    ASSERT_TRUE(writer.Commit()) << writer.Problem();
    EXPECT_EQ(TempDir::Read(target), "new content");
    EXPECT_EQ(EntriesIn(dir.Path()), std::vector<std::string>{"list.fls"});
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A user's new file follows the umask (as root it would be private: see PrivateFiles).
    KeepFilesPrivateForTesting(false);
    const mode_t oldMask = umask(022);
    EXPECT_TRUE(WriteFileAtomically(dir.File("fresh.fls"), "x"));
    umask(oldMask);
    KeepFilesPrivateForTesting(std::nullopt);
    ASSERT_EQ(stat(dir.File("fresh.fls").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// kill -9 in the middle of a write: the target keeps its bytes, and an unnamed file goes with
// the process, where a named one would stay behind for good.
TEST_P(AtomicFileTest, AKilledWriterLeavesOnlyWhatTheFileSystemForces) {
    TempDir dir;
    const std::string target = dir.Write("list.fls", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileWriter writer(target);
        if (!writer.Open() || !writer.Write(std::string(100000, 'x')))
            _exit(3);
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer did not get as far as the kill";
    EXPECT_EQ(TempDir::Read(target), "old");
    EXPECT_EQ(EntriesIn(dir.Path()).size(), GetParam() ? 1u : 2u);
}

TEST_P(AtomicFileTest, FailuresNameTheirCause) {
    TempDir dir;
    const std::string target = dir.Write("list.fls", "old");
    struct Case {
        std::string path;
        std::string problem;
    };
    ASSERT_EQ(chmod(dir.Write("ro.fls", "ro").c_str(), 0444), 0);
    const Case cases[] = {
        {dir.File("no/such/folder/x.fls"), "no such file or folder"},
        {dir.File("ro.fls"), "the file is read-only"},
        {dir.Path() + "sub", "it is a folder"},
        {target + std::string(1, '\0') + "x", "no such file or folder"},
    };
    std::filesystem::create_directory(dir.Path() + "sub");
    dir.Write("sub/inner", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(WriteFileAtomically(c.path, "new", &why));
        EXPECT_EQ(why, c.problem);
    }

    std::string why;
    bool written = true;
    {
        const FileSizeLimit limit(4096);
        written = WriteFileAtomically(target, std::string(100000, 'y'), &why);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(why, "the file-size limit is reached");
    EXPECT_EQ(TempDir::Read(target), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), (std::vector<std::string>{"list.fls", "ro.fls", "sub"}));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, AtomicFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Unnamed" : "Named";
                         });

}  // namespace
