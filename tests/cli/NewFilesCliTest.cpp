#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliAsNobody.h"
#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/ListDigest.h"
#include "support/TempDir.h"

namespace {
using Outcome = CliOutcome;

// dovrex-cli new and scan --new-files over a tree whose FLS `create` made; HOME is the test's
// own, so the scan's log never touches the user's.
class NewFilesCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/sub/b.txt", "bb");
        ASSERT_EQ(Cli({"create", tree, dir.File("abs.fls")}).status, 0);
        ASSERT_EQ(Cli({"create", "--relative", tree, dir.File("rel.fls")}).status, 0);
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }
    std::string Log() const { return TempDir::Read(home.File("Documents/Calvenor/Dovrex_lastscan.log")); }

    TempDir dir;
    TempDir home;
    std::string tree;
};
}  // namespace

TEST_F(NewFilesCliTest, NewPrintsTheNewFilesAndTellsByItsStatus) {
    const std::string abs = dir.File("abs.fls");
    const std::string rel = dir.File("rel.fls");
    EXPECT_EQ(Cli({"new", tree, abs}).status, 0);
    EXPECT_EQ(Cli({"new", "--base", tree, tree, rel}).status, 0);

    dir.Write("tree/.hidden", "h");
    dir.Write("tree/sub/new.txt", "n");
    std::filesystem::rename(tree + "a.txt", tree + "renamed.txt");
    const std::string newLines = tree + "renamed.txt\n" + tree + "sub/new.txt\n";
    Outcome r = Cli({"new", tree, abs});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, newLines);
    EXPECT_EQ(r.err, "");
    r = Cli({"new", "--base", tree, tree + "sub", rel});
    EXPECT_EQ(r.out, tree + "sub/new.txt\n");
    EXPECT_EQ(r.status, 1);

    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string web = dir.Write("web.fls", Header(4) + Q({"http://h/a", "1", "1"}));
    const Refused refused[] = {
        {{"new", tree, rel}, "a type 3 file needs --base FOLDER"},
        {{"new", tree, web}, "wrong type"},
        {{"new", tree, dir.Write("bad.fls", Header(2) + "\"x\",\"1\"\r\n")},
         "not an FLS file: line 2 has 2 fields"},
        {{"new", tree + "a.txt", abs}, "not a folder"},
        {{"new", tree}, "give FOLDER and FILE.fls"},
        {{"new", "--recursive", tree, abs}, "unknown option"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.message);
        r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(NewFilesCliTest, AddAppendsWhatCreateWritesAndNewThenFindsNothing) {
    struct Case {
        std::string fls;
        std::vector<std::string> base;
    };
    for (const Case& c : {Case{"abs.fls", {}}, Case{"rel.fls", {"--base", tree}}}) {
        SCOPED_TRACE(c.fls);
        const std::string fls = dir.File(c.fls);
        const std::string before = TempDir::Read(fls);
        const std::string name = "n-" + c.fls;
        dir.Write("tree/sub/" + name, "abc");

        std::vector<std::string> args{"new", "--add"};
        args.insert(args.end(), c.base.begin(), c.base.end());
        args.insert(args.end(), {tree + "sub/", fls});
        const Outcome added = Cli(args);
        EXPECT_EQ(added.status, 1) << added.err;
        EXPECT_EQ(added.out, tree + "sub/" + name + "\nAdded 1 row to " + fls + ".\n");
        const std::string item = c.base.empty() ? tree + "sub/" + name : "sub/" + name;
        EXPECT_EQ(TempDir::Read(fls), before + Q({item, "3", "3", kAbc, kAbc}));

        args.erase(args.begin() + 1);
        const Outcome again = Cli(args);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, "");
        std::filesystem::remove(tree + "sub/" + name);  // the next case starts from the same tree
        std::filesystem::remove(fls);
        dir.Write(c.fls, before);
    }
}

TEST_F(NewFilesCliTest, AddIsRefusedOnAReadOnlyFlsWithNothingWritten) {
    const std::string fls = dir.File("abs.fls");
    const std::string before = TempDir::Read(fls);
    dir.Write("tree/new.txt", "n");
    ASSERT_EQ(chmod(fls.c_str(), 0444), 0);
    const Outcome r = Cli({"new", "--add", tree, fls});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(TempDir::Read(fls), before);
    EXPECT_EQ(EntriesIn(dir.Path()),
              (std::vector<std::string>{"abs.fls", "abs.fls.journal", "rel.fls", "rel.fls.journal", "tree"}));

    // Outside the base folder a type 3 row cannot name the files.
    const Outcome outside = Cli({"new", "--add", "--base", tree + "sub", tree, dir.File("rel.fls")});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("below it"), std::string::npos) << outside.err;
}

TEST_F(NewFilesCliTest, ScanWithNewFilesWritesWhatTheScanAloneWritesThenListsThem) {
    const std::string fls = dir.File("abs.fls");
    const std::string created = TempDir::Read(fls);
    const Outcome quiet = Cli({"scan", "--new-files", tree, fls});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_TRUE(
        quiet.out.ends_with(" has been loaded.\nCreated log file: " + home.File("Documents/Calvenor/") +
                            "Dovrex_lastscan.log with 0 records.\nThere haven't been the changes. No "
                            "need for output file to be overwritten!\nNo new files found below " +
                            tree + ".\n" + DigestLine(fls)))
        << quiet.out;

    // A renamed file: the scan alone finds its old row a file error, --new-files a move.
    std::filesystem::rename(tree + "sub/b.txt", tree + "sub/b2.txt");
    dir.Write("tree/c.txt", "c");
    const Outcome alone = Cli({"scan", fls});
    const std::string aloneLog = Log();
    const std::string aloneFls = TempDir::Read(fls);
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(aloneLog.find("\"" + tree + "sub/b.txt\",\"ERROR\",\"2\",\"ERROR\","), std::string::npos)
        << aloneLog;

    dir.Write("abs.fls", created);
    const Outcome both = Cli({"scan", "--new-files", tree, fls});
    EXPECT_EQ(both.status, 1) << both.err;
    // The new files and the move follow the scan's findings and messages, then the counts of
    // all; the moved row's error is told as the move.
    const std::string aloneCounts = "1 error.\n" + DigestLine(fls);
    ASSERT_TRUE(alone.out.ends_with(aloneCounts)) << alone.out;
    const std::string missing = "error: " + tree + "sub/b.txt (no such file)\n";
    std::string scanLines = alone.out.substr(0, alone.out.size() - aloneCounts.size());
    ASSERT_NE(scanLines.find(missing), std::string::npos) << scanLines;
    scanLines.erase(scanLines.find(missing), missing.size());
    EXPECT_EQ(both.out, scanLines + "new: " + tree + "c.txt\nmoved: " + tree + "sub/b.txt -> " + tree +
                            "sub/b2.txt\n1 new file found below " + tree + ".\n1 new, 1 moved.\n" +
                            DigestLine(fls));
    EXPECT_EQ(Log(), aloneLog);
    EXPECT_EQ(TempDir::Read(fls), aloneFls);

    // New files alone give 1 as well.
    std::filesystem::rename(tree + "sub/b2.txt", tree + "sub/b.txt");
    dir.Write("abs.fls", created);
    EXPECT_EQ(Cli({"scan", fls}).status, 0);
    EXPECT_EQ(Cli({"scan", "--new-files", tree, fls}).status, 1);
    const Outcome missingFolder = Cli({"scan", "--new-files", dir.File("nowhere"), fls});
    EXPECT_EQ(missingFolder.status, 2);
    EXPECT_EQ(missingFolder.out, "");
}

// A new file's path is printed as every path is: one holding a backslash is escaped and marked,
// so a script reading one path a line gets each name back whole.
TEST_F(NewFilesCliTest, NewFilesWithBackslashesArePrintedEscaped) {
    dir.Write("tree/back\\slash.txt", "b");
    const std::string line = "\\" + tree + "back\\\\slash.txt\n";
    const Outcome r = Cli({"new", tree, dir.File("abs.fls")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, line);
    const Outcome scan = Cli({"scan", "--new-files", tree, dir.File("abs.fls")});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_NE(scan.out.find("\nnew: " + line), std::string::npos) << scan.out;
}

// A name no row can hold is a new file all the same: printed escaped, counted, status 1; --add
// names it as not added and adds the others.
TEST_F(NewFilesCliTest, UnnameableFilesAreNewButGetNoRow) {
    const std::string fls = dir.File("abs.fls");
    const std::string before = TempDir::Read(fls);
    dir.Write("tree/line\nbreak", "l");
    dir.Write("tree/sub/quo\"te", "q");
    const std::string lines[] = {"\\" + tree + "line\\nbreak\n", tree + "sub/quo\"te\n"};

    const Outcome r = Cli({"new", tree, fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, lines[0] + lines[1]);
    EXPECT_EQ(r.err, "");
    const Outcome scan = Cli({"scan", "--new-files", tree, fls});
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_NE(
        scan.out.find("\nnew: " + lines[0] + "new: " + lines[1] + "2 new files found below " + tree + ".\n"),
        std::string::npos)
        << scan.out;
    EXPECT_EQ(scan.err, "");

    dir.Write("tree/sub/fine.txt", "abc");
    const Outcome added = Cli({"new", "--add", tree, fls});
    EXPECT_EQ(added.status, 1) << added.err;
    EXPECT_NE(added.out.find(tree + "sub/fine.txt\n"), std::string::npos) << added.out;
    EXPECT_TRUE(added.out.ends_with("Added 1 row to " + fls + ".\n")) << added.out;
    EXPECT_EQ(added.err, "dovrex-cli new: not added: " + lines[0].substr(0, lines[0].size() - 1) +
                             ": its name holds a line break or a double quote\n"
                             "dovrex-cli new: not added: " +
                             lines[1].substr(0, lines[1].size() - 1) +
                             ": its name holds a line break or a double quote\n");
    EXPECT_EQ(TempDir::Read(fls), before + Q({tree + "sub/fine.txt", "3", "3", kAbc, kAbc}));
    EXPECT_EQ(Cli({"new", tree, fls}).out, lines[0] + lines[1]);
}

// What was below a folder that cannot be read went unseen: new and scan --new-files name the
// folder and give status 1. Root reads every folder, so then the program runs as nobody.
TEST_F(NewFilesCliTest, AnUnreadableFolderIsNamedAndGivesStatusOne) {
    const std::string fls = dir.File("abs.fls");
    dir.Write("tree/shut/x.txt", "x");  // a folder that came after the list: no row's file is in it
    ASSERT_EQ(chmod(dir.File("tree/shut").c_str(), 0), 0);
    // Made by root, the list is root's alone: nobody is let read it, only not the folder.
    ASSERT_EQ(chmod(fls.c_str(), 0644), 0);
    // The scan accepts, so it writes the list's journal as it may write the list.
    ASSERT_EQ(chmod((fls + ".journal").c_str(), 0666), 0);
    const CliAsNobody cli(DOVREX_CLI_PATH, dir.Path(), {dir.Path(), home.Path()});
    ASSERT_TRUE(cli.Ready());
    const auto run = [&](std::vector<std::string> args) { return cli.Run(std::move(args), home.Path()); };
    const Outcome r = run({"new", tree, fls});
    const Outcome scan = run({"scan", "--new-files", tree, fls});
    chmod(dir.File("tree/shut").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string named = tree + "shut/: folder cannot be read (permission denied)\n";
    EXPECT_EQ(r.err, "dovrex-cli new: left out: " + named);
    EXPECT_EQ(scan.status, 1) << scan.err;
    EXPECT_NE(scan.out.find("No new files found below " + tree + ".\n"), std::string::npos) << scan.out;
    EXPECT_EQ(scan.err, "dovrex-cli scan: left out: " + named);
}

// A moved file is reported as a move on every scan until --follow-moves makes its row name the
// new place; the log never tells of it, and the next scan after following is clean.
TEST_F(NewFilesCliTest, MovesAreReportedOnEveryScanUntilFollowed) {
    struct Case {
        std::string fls;
        std::vector<std::string> base;
        std::string oldItem, newItem;
    };
    const std::string abs = dir.File("abs.fls");
    const std::string rel = dir.File("rel.fls");
    for (const Case& c : {Case{abs, {}, tree + "a.txt", tree + "moved/a.txt"},
                          Case{rel, {"--base", tree}, "a.txt", "moved/a.txt"}}) {
        SCOPED_TRACE(c.fls);
        const std::string created = TempDir::Read(c.fls);
        std::filesystem::create_directory(tree + "moved");
        std::filesystem::rename(tree + "a.txt", tree + "moved/a.txt");
        std::vector<std::string> args{"scan", "--new-files", tree};
        args.insert(args.end(), c.base.begin(), c.base.end());
        args.push_back(c.fls);
        const std::string moved = "moved: " + tree + "a.txt -> " + tree + "moved/a.txt\n";
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const Outcome r = Cli(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_TRUE(r.out.ends_with(moved + "No new files found below " + tree + ".\n1 moved.\n" +
                                        DigestLine(c.fls)))
                << r.out;
            EXPECT_EQ(r.out.find("error:"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
            // The row stays an error in the FLS and the log, with its values kept beside it.
            EXPECT_NE(TempDir::Read(c.fls).find(Q({c.oldItem, "ERROR", "3", "ERROR", kAbc})),
                      std::string::npos)
                << TempDir::Read(c.fls);
            EXPECT_NE(Log().find("\"" + c.oldItem + "\",\"ERROR\","), std::string::npos) << Log();
            EXPECT_EQ(Log().find("moved"), std::string::npos) << Log();
        }

        args.insert(args.begin() + 1, "--follow-moves");
        const Outcome followed = Cli(args);
        EXPECT_EQ(followed.status, 1) << followed.err;
        EXPECT_NE(followed.out.find(moved), std::string::npos) << followed.out;
        EXPECT_TRUE(
            followed.out.ends_with("Followed 1 moved file in " + c.fls + ".\n1 moved.\n" + DigestLine(c.fls)))
            << followed.out;
        const std::string fls = TempDir::Read(c.fls);
        EXPECT_NE(fls.find(Q({c.newItem, "3", "3", kAbc, kAbc})), std::string::npos) << fls;
        EXPECT_EQ(fls.find("\"" + c.oldItem + "\""), std::string::npos) << fls;

        args.erase(args.begin() + 1);
        const Outcome clean = Cli(args);
        EXPECT_EQ(clean.status, 0) << clean.out;
        EXPECT_EQ(TempDir::Read(c.fls), fls);

        std::filesystem::rename(tree + "moved/a.txt", tree + "a.txt");
        std::filesystem::remove(tree + "moved");
        dir.Write(c.fls.substr(dir.Path().size()), created);
    }
}

TEST_F(NewFilesCliTest, NewAddFollowsMovesAndAddsTheOtherFiles) {
    const std::string fls = dir.File("abs.fls");
    const std::string before = TempDir::Read(fls);
    std::filesystem::rename(tree + "sub/b.txt", tree + "sub/renamed.txt");
    dir.Write("tree/other.txt", "xy");  // the size of b.txt, other content: new, not moved

    // Without --follow-moves nothing changes: the renamed file is a new file like the other.
    EXPECT_EQ(Cli({"new", tree, fls}).out, tree + "other.txt\n" + tree + "sub/renamed.txt\n");

    const Outcome r = Cli({"new", "--add", "--follow-moves", tree, fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, tree + "other.txt\nmoved: " + tree + "sub/b.txt -> " + tree +
                         "sub/renamed.txt\nFollowed 1 moved file in " + fls + ".\nAdded 1 row to " + fls +
                         ".\n");
    std::string expected = before;
    const std::string oldRow = "\"" + tree + "sub/b.txt\"";
    expected.replace(expected.find(oldRow), oldRow.size(), "\"" + tree + "sub/renamed.txt\"");
    const std::string written = TempDir::Read(fls);
    ASSERT_TRUE(written.starts_with(expected)) << written;
    EXPECT_TRUE(written.substr(expected.size()).starts_with("\"" + tree + "other.txt\",\"2\",\"2\",\""))
        << written;

    EXPECT_EQ(Cli({"new", tree, fls}).status, 0);
    const Outcome scan = Cli({"scan", fls});
    EXPECT_EQ(scan.status, 0) << scan.out;
}

TEST_F(NewFilesCliTest, FollowMovesIsRefusedWhereNothingAcceptsTheMoves) {
    const std::string fls = dir.File("abs.fls");
    const std::string before = TempDir::Read(fls);
    std::filesystem::rename(tree + "a.txt", tree + "z.txt");
    const std::vector<std::string> refused[] = {
        {"scan", "--follow-moves", fls},
        {"scan", "--follow-moves", "--quick", "--new-files", tree, fls},
        {"scan", "--follow-moves", "--check", "--new-files", tree, fls},
        {"new", "--follow-moves", tree, fls},
    };
    for (const auto& args : refused) {
        const Outcome r = Cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--follow-moves needs"), std::string::npos) << r.err;
    }
    EXPECT_EQ(TempDir::Read(fls), before);

    // A quick check reads no contents: the file error and the new file, as they are.
    const Outcome quick = Cli({"scan", "--quick", "--new-files", tree, fls});
    EXPECT_EQ(quick.status, 1);
    EXPECT_NE(quick.out.find("error: " + tree + "a.txt (no such file)\n"), std::string::npos) << quick.out;
    EXPECT_NE(quick.out.find("new: " + tree + "z.txt\n1 new file found below"), std::string::npos)
        << quick.out;
    EXPECT_EQ(quick.out.find("moved:"), std::string::npos) << quick.out;

    // A scan that saves nothing looks for no new files: its file errors come where they always did.
    std::filesystem::remove(tree + "sub/b.txt");
    const Outcome canceled = Cli({"scan", "--new-files", tree, fls});
    EXPECT_EQ(canceled.status, 2);
    EXPECT_NE(
        canceled.out.find("error: " + tree + "a.txt (no such file)\nerror: " + tree +
                          "sub/b.txt (no such file)\nSaving the resulting FLS file and log was canceled"),
        std::string::npos)
        << canceled.out;
}

// In JSON a move is one object with both paths and the values the row and the file share; a
// check tells it and leaves the list alone.
TEST_F(NewFilesCliTest, AMoveInJsonNamesBothPathsAndACheckWritesNothing) {
    const std::string fls = dir.File("abs.fls");
    const std::string before = TempDir::Read(fls);
    std::filesystem::rename(tree + "a.txt", tree + "moved.txt");
    const Outcome r = Cli({"scan", "--check", "--json", "--new-files", tree, fls});
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<QJsonObject> lines;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.out.substr(start, end - start)), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
        lines.push_back(document.object());
    }
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const QJsonObject& moved = lines[0];
    EXPECT_EQ(moved.value("kind").toString(), "moved");
    EXPECT_EQ(moved.value("path").toString().toStdString(), tree + "moved.txt");
    EXPECT_EQ(moved.value("old_path").toString().toStdString(), tree + "a.txt");
    EXPECT_EQ(moved.value("old_size").toInt(), 3);
    EXPECT_EQ(moved.value("new_size").toInt(), 3);
    EXPECT_EQ(moved.value("old_dvxn").toString().toStdString(), kAbc);
    EXPECT_EQ(moved.value("new_dvxn").toString().toStdString(), kAbc);
    EXPECT_TRUE(moved.value("cause").isNull());
    const QJsonObject counts = lines[1].value("counts").toObject();
    EXPECT_EQ(counts.value("moved").toInt(), 1);
    EXPECT_EQ(counts.value("error").toInt(), 0);
    EXPECT_EQ(counts.value("new").toInt(), 0);
    EXPECT_FALSE(lines[1].value("fls_rewritten").toBool());
    EXPECT_EQ(TempDir::Read(fls), before);
}
