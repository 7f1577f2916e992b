// dovrex-cli update: everything a check reports accepted in one step, so that the next check of
// the same files is clean.
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/JsonLinesOf.h"
#include "support/ListDigest.h"
#include "support/TempDir.h"

namespace {
using Outcome = CliOutcome;

class UpdateCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/b.txt", "bb");
        dir.Write("tree/c.txt", "ccc");
        dir.Write("tree/sub/d.txt", "dddd");
        fls = dir.File("list.fls");
        ASSERT_EQ(Cli({"create", tree, fls}).status, 0);
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    // a.txt changed, b.txt gone, c.txt moved into moved/, e.txt added.
    void ChangeEverything() {
        dir.Write("tree/a.txt", "abcd");
        std::filesystem::remove(tree + "b.txt");
        std::filesystem::create_directory(tree + "moved");
        std::filesystem::rename(tree + "c.txt", tree + "moved/c.txt");
        dir.Write("tree/e.txt", "eeeee");
    }

    TempDir dir;
    TempDir home;
    std::string tree;
    std::string fls;
};

bool Has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}
}  // namespace

TEST_F(UpdateCliTest, AcceptsEveryFindingSoTheNextCheckIsClean) {
    ChangeEverything();
    const std::vector<std::string> findings = {"changed: " + tree + "a.txt (size 3 -> 4)\n",
                                               "removed: " + tree + "b.txt\n", "new: " + tree + "e.txt\n",
                                               "moved: " + tree + "c.txt -> " + tree + "moved/c.txt\n"};
    const Outcome check = Cli({"scan", "-q", "--check", fls});
    ASSERT_EQ(check.status, 1);

    const Outcome update = Cli({"update", fls});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.err, "");
    // What it accepted, in the check's words, then the counts and the list's new digest.
    for (const std::string& finding : findings) {
        EXPECT_TRUE(Has(check.out, finding)) << check.out;
        EXPECT_TRUE(Has(update.out, finding)) << update.out;
    }
    EXPECT_TRUE(update.out.ends_with("1 changed, 1 new, 1 moved, 1 removed.\n" + DigestLine(fls)))
        << update.out;
    const std::string list = TempDir::Read(fls);
    EXPECT_FALSE(Has(list, "b.txt")) << list;
    EXPECT_FALSE(Has(list, "\"" + tree + "c.txt\"")) << list;
    EXPECT_TRUE(Has(list, "\"" + tree + "moved/c.txt\",\"3\",\"3\"")) << list;
    EXPECT_TRUE(Has(list, "\"" + tree + "e.txt\",\"5\",\"5\"")) << list;
    EXPECT_TRUE(list.starts_with(Header(2) + Q({"#dovrex:links=record", "#", "#", "#", "#"}) +
                                 Q({"#dovrex:root=" + tree, "#", "#", "#", "#"})))
        << list;

    const Outcome after = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    EXPECT_EQ(after.out, "");
    // Nothing left to accept: the update says so with its status alone.
    const Outcome again = Cli({"update", "-q", fls});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(Cli({"scan", "-q", "--check", fls}).status, 0);
}

TEST_F(UpdateCliTest, ANameNoRowCanHoldIsLeftOutOnceAndTheRestAccepted) {
    dir.Write("tree/line\nbreak", "x");
    dir.Write("tree/f.txt", "f");
    const Outcome update = Cli({"update", "--json", fls});
    ASSERT_EQ(update.status, 0) << update.err;
    const std::vector<QJsonObject> lines = JsonLines(update.out);
    ASSERT_EQ(lines.size(), 3u) << update.out;
    EXPECT_EQ(lines[0].value("kind").toString(), "new");
    EXPECT_EQ(lines[1].value("kind").toString(), "left-out");
    EXPECT_EQ(lines[1].value("path").toString().toStdString(), tree + "line\nbreak");
    const QJsonObject& summary = lines[2];
    EXPECT_EQ(summary.value("command").toString(), "update");
    EXPECT_EQ(summary.value("exit_status").toInt(), 0);
    EXPECT_EQ(summary.value("fls_sha256").toString().toStdString(), *FileSha256(fls));
    EXPECT_FALSE(Has(TempDir::Read(fls), "line"));
    std::filesystem::remove(tree + "line\nbreak");
    EXPECT_EQ(Cli({"scan", "-q", "--check", fls}).status, 0);
}

// The attributes are accepted with the rest: a file made setuid is reported by the check, named
// by the update that accepts it, and not reported again.
TEST_F(UpdateCliTest, AnAttributeChangeIsAcceptedIntoTheJournal) {
    std::filesystem::permissions(tree + "a.txt", std::filesystem::perms::set_uid,
                                 std::filesystem::perm_options::add);
    const Outcome check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(Has(check.out, "changed: " + tree + "a.txt (mode 0644 -> 4644)")) << check.out;
    const Outcome update = Cli({"update", "-q", fls});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.out, "changed: " + tree + "a.txt (mode 0644 -> 4644)\n");
    const Outcome after = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    EXPECT_EQ(after.out, "");
}

// The journal keeps the names an update left out: the nightly runs are quiet about them until
// such a file changes, and then tell it again.
TEST_F(UpdateCliTest, ANameLeftOutIsNotReportedAgainUntilItsFileChanges) {
    const std::string odd = tree + "say \"hi\"";
    dir.Write("tree/say \"hi\"", "x");
    const Outcome update = Cli({"update", "-q", fls});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_TRUE(Has(update.err, "left out: ")) << update.err;

    Outcome check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
    const Outcome listed = Cli({"new", tree, fls});
    EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
    EXPECT_EQ(listed.out, "");
    const Outcome again = Cli({"update", "-q", fls});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");

    // Same size, another mtime: a changed file is new again, and an update keeps it afresh.
    dir.Write("tree/say \"hi\"", "y");
    std::filesystem::last_write_time(odd, std::filesystem::last_write_time(odd) + std::chrono::seconds(5));
    check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_TRUE(Has(check.out, "new: ")) << check.out;
    EXPECT_TRUE(Has(Cli({"update", "-q", fls}).err, "left out: "));
    EXPECT_EQ(Cli({"scan", "-q", "--check", fls}).status, 0);
}

TEST_F(UpdateCliTest, AListThatKnowsNoFolderAddsNewFilesOnlyFromTheFolderNamed) {
    const std::string listed = TempDir::Read(fls);
    const std::size_t root = listed.find("\"#dovrex:root=");
    const std::string old =
        dir.Write("old.fls", listed.substr(0, root) + listed.substr(listed.find('\n', root) + 1));
    dir.Write("tree/e.txt", "e");
    Outcome update = Cli({"update", old});
    EXPECT_EQ(update.status, 0);
    EXPECT_EQ(update.err, "dovrex-cli update: " + old +
                              " keeps no folder it was made from: no new files added (give --new-files "
                              "FOLDER)\n");
    EXPECT_FALSE(Has(TempDir::Read(old), "e.txt"));
    update = Cli({"update", "--new-files", tree, old});
    EXPECT_EQ(update.status, 0) << update.err;
    EXPECT_TRUE(Has(update.out, "new: " + tree + "e.txt\n")) << update.out;
    EXPECT_EQ(Cli({"scan", "-q", "--check", "--new-files", tree, old}).status, 0);
}

TEST_F(UpdateCliTest, RefusalsWriteNothing) {
    const std::string web = dir.Write("w.fls", Header(4) + Q({"http://127.0.0.1:9/a", "1", "1"}));
    const std::string listed = TempDir::Read(fls);
    dir.Write("tree/a.txt", "changed");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"update", web}, "wrong type"},
        {{"update", "--log", fls, fls}, "--log cannot name FILE.fls"},
        {{"update", "--new-files", dir.File("none"), fls}, "not a folder"},
        {{"update", fls, fls}, "give one FLS file"},
    };
    for (const Case& c : cases) {
        const Outcome r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(TempDir::Read(fls), listed);
}
