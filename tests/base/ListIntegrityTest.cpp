// What keeps a list trustworthy: its SHA-256 in every report, and files no other user reads.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "base/AtomicFile.h"
#include "base/FileSha256.h"
#include "base/PrivateFiles.h"
#include "base/WorkFolder.h"
#include "support/TempDir.h"

namespace {
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
}  // namespace

// FIPS 180-2's vectors: one block, none, and a million bytes read in many pieces.
TEST(FileSha256, MatchesTheStandardsVectors) {
    TempDir dir;
    const struct {
        std::string bytes;
        const char* sha256;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const Result<std::string, std::string> got = FileSha256(dir.Write("f", c.bytes));
        ASSERT_TRUE(got) << got.Error();
        EXPECT_EQ(*got, c.sha256);
    }
    const Result<std::string, std::string> missing = FileSha256(dir.File("none"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "no such file or folder");
}

// Lists, logs and their folders as root: private whatever the umask; as a user: the umask's.
TEST(PrivateFiles, NewFilesAndFoldersFollowWhoRunsTheProgram) {
    TempDir dir;
    const mode_t umaskBefore = umask(027);
    struct Case {
        bool asRoot;
        mode_t file;
        mode_t folder;
    } cases[] = {{true, 0600, 0700}, {false, 0640, 0750}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asRoot);
        KeepFilesPrivateForTesting(c.asRoot);
        const std::string name = c.asRoot ? "root" : "user";
        AtomicFileWriter writer(dir.File(name + ".fls"));
        ASSERT_TRUE(writer.Open() && writer.Write("x") && writer.Commit()) << writer.Problem();
        EXPECT_EQ(ModeOf(dir.File(name + ".fls")), c.file);
        const std::string work = dir.File(name + "/Documents/Calvenor/");
        EnsureWorkFolder(work);
        EXPECT_EQ(ModeOf(dir.File(name)), c.folder);
        EXPECT_EQ(ModeOf(work), c.folder);
    }
    // A file replaced keeps the mode its owner gave it.
    const std::string kept = dir.Write("kept.fls", "old");
    ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
    KeepFilesPrivateForTesting(true);
    AtomicFileWriter writer(kept);
    ASSERT_TRUE(writer.Open() && writer.Write("new") && writer.Commit());
    EXPECT_EQ(ModeOf(kept), 0644u);
    KeepFilesPrivateForTesting(std::nullopt);
    umask(umaskBefore);
}
