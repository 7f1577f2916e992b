// A signed list: keygen makes the pair, sign and update --key sign, and a check given the public
// key refuses a list that anyone changed since, before it measures anything.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {
using Outcome = CliOutcome;

class SignedListCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.Unset("DOVREX_VERIFY_KEY");
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/b.txt", "bb");
        fls = dir.File("list.fls");
        ASSERT_EQ(Cli({"create", tree, fls}).status, 0);
        std::filesystem::create_directory(dir.File("keys"));
        const Outcome keygen = Cli({"keygen", dir.File("keys")});
        ASSERT_EQ(keygen.status, 0) << keygen.err;
        EXPECT_EQ(keygen.out, "Private key: " + privateKey + "\nPublic key: " + publicKey + "\n");
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }
    std::string LogPath() const { return home.File("Documents/Calvenor/Dovrex_lastscan.log"); }

    ScopedEnvironment environment;
    TempDir dir;
    TempDir home;
    std::string tree;
    std::string fls;
    const std::string privateKey = dir.File("keys/dovrex-sign.key");
    const std::string publicKey = dir.File("keys/dovrex-sign.pub");
};

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
}  // namespace

TEST_F(SignedListCliTest, KeygenKeepsThePrivateKeyPrivateAndNeverOverwrites) {
    EXPECT_EQ(ModeOf(privateKey), 0600u);
    EXPECT_TRUE(TempDir::Read(privateKey).starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(TempDir::Read(publicKey).starts_with("-----BEGIN PUBLIC KEY-----\n"));
    const std::string kept = TempDir::Read(privateKey);
    const Outcome again = Cli({"keygen", dir.File("keys")});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "dovrex-cli keygen: " + privateKey + ": exists; a key is never overwritten\n");
    EXPECT_EQ(TempDir::Read(privateKey), kept);
}

TEST_F(SignedListCliTest, AListEditedByHandIsRefusedBeforeAnythingIsMeasured) {
    const Outcome signedList = Cli({"sign", "--key", privateKey, fls});
    ASSERT_EQ(signedList.status, 0) << signedList.err;
    EXPECT_EQ(signedList.out, "Signed: " + fls + ".sig\n");
    Outcome check = Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(check.status, 0) << check.err;

    // An intruder makes a changed file pass: the list now names its new size.
    dir.Write("tree/a.txt", "abcd");
    std::string list = TempDir::Read(fls);
    const std::string row = "a.txt\",\"3\",\"3\"";
    ASSERT_NE(list.find(row), std::string::npos) << list;
    list.replace(list.find(row), row.size(), "a.txt\",\"4\",\"4\"");
    dir.Write("list.fls", list);
    std::filesystem::remove(LogPath());
    const std::string refusal = "dovrex-cli scan: " + fls + ": the list does not match its signature\n";
    check = Cli({"scan", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, refusal);
    EXPECT_EQ(check.out, "");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    // The timer's way of naming the key, and a plain scan, are refused the same.
    environment.Set("DOVREX_VERIFY_KEY", publicKey);
    check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, refusal);
    EXPECT_EQ(Cli({"scan", "-q", fls}).status, 2);
    EXPECT_EQ(TempDir::Read(fls), list);
    EXPECT_EQ(Cli({"update", fls}).status, 2);
    EXPECT_EQ(TempDir::Read(fls), list);
    environment.Unset("DOVREX_VERIFY_KEY");

    // A list without a signature, or a key of the wrong kind, is no pass either.
    std::filesystem::remove(fls + ".sig");
    check = Cli({"scan", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.err.find("has no signature to check"), std::string::npos) << check.err;
    check = Cli({"scan", "--check", "--verify-key", privateKey, fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_NE(check.err.find("no Ed25519 public key"), std::string::npos) << check.err;
}

TEST_F(SignedListCliTest, UpdateSignsWhatItAccepted) {
    ASSERT_EQ(Cli({"sign", "--key", privateKey, fls}).status, 0);
    dir.Write("tree/a.txt", "abcd");
    dir.Write("tree/c.txt", "c");
    EXPECT_EQ(Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls}).status, 1);
    const Outcome update = Cli({"update", "-q", "--verify-key", publicKey, "--key", privateKey, fls});
    EXPECT_EQ(update.status, 0) << update.err;
    const Outcome check = Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
    // Without --key the accepted list is no longer the one signed.
    dir.Write("tree/b.txt", "changed");
    EXPECT_EQ(Cli({"update", "-q", fls}).status, 0);
    EXPECT_EQ(Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls}).status, 2);
}

// The journal's stored attributes are part of the baseline: a mode written into it by hand (so
// that a file made setuid would pass) is refused as an edited list is.
TEST_F(SignedListCliTest, AJournalEditedByHandIsRefusedUntilSignedAgain) {
    ASSERT_EQ(Cli({"sign", "--key", privateKey, fls}).status, 0);
    ASSERT_EQ(Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls}).status, 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((fls + ".journal").c_str(), &db), SQLITE_OK);
    const std::string edit =
        "UPDATE attributes SET mode = mode | 2048 WHERE item = CAST('" + tree + "a.txt' AS BLOB)";
    const int edited = sqlite3_exec(db, edit.c_str(), nullptr, nullptr, nullptr);
    const int rows = sqlite3_changes(db);
    sqlite3_close(db);
    ASSERT_EQ(edited, SQLITE_OK);
    ASSERT_EQ(rows, 1);

    const Outcome check = Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, "dovrex-cli scan: " + fls + ": the list does not match its signature\n");
    EXPECT_EQ(check.out, "");
    const Outcome update = Cli({"update", "-q", "--key", privateKey, fls});
    EXPECT_EQ(update.status, 0) << update.err;
    const Outcome after = Cli({"scan", "-q", "--check", "--verify-key", publicKey, fls});
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    EXPECT_EQ(after.err, "");
}

// Run as root the lists, signatures and logs hold a system's baseline: no other user reads them.
// (As a user the umask decides; PrivateFiles' own test covers both without root.)
TEST_F(SignedListCliTest, AsRootEveryFileMadeIsPrivate) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    EXPECT_EQ(ModeOf(fls), 0600u);
    ASSERT_EQ(Cli({"sign", "--key", privateKey, fls}).status, 0);
    EXPECT_EQ(ModeOf(fls + ".sig"), 0600u);
    std::filesystem::remove_all(home.File("Documents"));
    ASSERT_EQ(Cli({"scan", "-q", fls}).status, 0);
    EXPECT_EQ(ModeOf(LogPath()), 0600u);
    EXPECT_EQ(ModeOf(home.File("Documents")), 0700u);
    EXPECT_EQ(ModeOf(home.File("Documents/Calvenor")), 0700u);
}

// A list kept inside the folder it watches: its signature is no new file (nor its lock, while a
// writer holds it).
TEST_F(SignedListCliTest, TheListsOwnFilesBesideItAreNoNewFiles) {
    const std::string inside = tree + "watch.fls";
    ASSERT_EQ(Cli({"create", tree, inside}).status, 0);
    ASSERT_EQ(Cli({"sign", "--key", privateKey, inside}).status, 0);
    dir.Write("tree/a.txt", "abcd");
    ASSERT_EQ(Cli({"update", "-q", "--key", privateKey, inside}).status, 0);
    const Outcome check = Cli({"scan", "-q", "--check", "--verify-key", publicKey, inside});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
}
