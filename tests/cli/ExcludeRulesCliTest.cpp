#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/TempDir.h"

namespace {
using Outcome = CliOutcome;

std::string Setting(const std::string& setting) {
    return Q({"#dovrex:" + setting, "#", "#", "#", "#"});
}

// A tree with hidden entries, logs and a cache; the lists `create` made of it keep their choices.
class ExcludeRulesCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/.profile", "abc");
        dir.Write("tree/run.log", "abc");
        dir.Write("tree/sub/cache/c.bin", "abc");
        dir.Write("tree/sub/keep.log", "abc");
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    TempDir dir;
    TempDir home;
    std::string tree;
};
}  // namespace

TEST_F(ExcludeRulesCliTest, CreateKeepsTheChoicesAndNewAppliesThem) {
    const std::string fls = dir.File("l.fls");
    const std::string patterns = dir.Write("patterns", "# logs\r\n\r\n*.log   \n!keep.log\n");
    Outcome r = Cli({"create", "--hidden", "--exclude", "cache/", "--exclude-from", patterns, tree, fls});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string written = TempDir::Read(fls);
    const std::string head = Header(2) + Setting("links=record") + Setting("hidden=yes") +
                             Setting("root=" + tree) + Setting("exclude=cache/") + Setting("exclude=*.log") +
                             Setting("exclude=!keep.log");
    ASSERT_EQ(written.substr(0, head.size()), head);
    for (const std::string name : {"a.txt", ".profile", "sub/keep.log"})
        EXPECT_NE(written.find(Q({tree + name, "3", "3", kAbc, kAbc})), std::string::npos) << name;
    EXPECT_EQ(written.find("run.log\""), std::string::npos);
    EXPECT_EQ(written.find("c.bin"), std::string::npos);

    r = Cli({"show", "--rules", fls});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Hidden files: included\nExclude: cache/\nExclude: *.log\nExclude: !keep.log\n");
    // The settings are no rows.
    EXPECT_NE(Cli({"show", fls}).out.find("Number of rows in a FLS file: 3\n"), std::string::npos);

    // Nothing changed: nothing new, although the walk meets hidden and excluded entries.
    r = Cli({"new", tree, fls});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    dir.Write("tree/.ssh/authorized_keys", "k");
    dir.Write("tree/other.log", "l");
    dir.Write("tree/cache/x", "x");
    dir.Write("tree/sub/more.txt", "m");
    const std::string expected = tree + "sub/more.txt\n" + tree + ".ssh/authorized_keys\n";
    r = Cli({"new", tree, fls});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == expected || r.out == tree + ".ssh/authorized_keys\n" + tree + "sub/more.txt\n")
        << r.out;
    r = Cli({"scan", "--new-files", tree, fls});
    EXPECT_NE(r.out.find("2 new files found below " + tree), std::string::npos) << r.out;

    // new --add measures them under the same choices and keeps the settings.
    r = Cli({"new", "--add", tree, fls});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(TempDir::Read(fls).substr(0, head.size()), head);
    EXPECT_EQ(Cli({"new", tree, fls}).status, 0);

    // A scan that accepts a change rewrites the list with its settings; its log holds none.
    dir.Write("tree/a.txt", "changed");
    r = Cli({"scan", fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(TempDir::Read(fls).substr(0, head.size()), head);
    EXPECT_NE(TempDir::Read(fls).find("a.txt\",\"7\""), std::string::npos);
    const std::string log = TempDir::Read(home.File("Documents/Calvenor/Dovrex_lastscan.log"));
    EXPECT_NE(log.find("a.txt"), std::string::npos);
    EXPECT_EQ(log.find("#dovrex:"), std::string::npos);

    // The default still leaves hidden entries out; a list made so reports no dot-file.
    const std::string plain = dir.File("plain.fls");
    ASSERT_EQ(Cli({"create", tree, plain}).status, 0);
    // It keeps the folder it was made from, and no choice.
    EXPECT_NE(TempDir::Read(plain).find(Setting("root=" + tree)), std::string::npos);
    EXPECT_EQ(TempDir::Read(plain).find("#dovrex:hidden"), std::string::npos);
    EXPECT_EQ(TempDir::Read(plain).find("#dovrex:exclude"), std::string::npos);
    EXPECT_EQ(Cli({"show", "--rules", plain}).out, "Hidden files: left out\n");
}

TEST_F(ExcludeRulesCliTest, CreateRefusesRulesItCannotKeep) {
    const std::string fls = dir.File("l.fls");
    const std::string bad = dir.Write("bad", "*.log\nit\"s\n");
    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    const Refused refused[] = {
        {{"create", "--exclude", "a\"b", tree, fls}, "double quote"},
        {{"create", "--exclude", "#x", tree, fls}, "no rule"},
        {{"create", "--exclude-from", bad, tree, fls}, "bad, line 2"},
        {{"create", "--exclude-from", dir.File("missing"), tree, fls}, "missing"},
        {{"create", "--web", "http://h/", "--hidden", tree, fls}, "--web takes no --hidden"},
        {{"create", tree, fls, "--exclude"}, "needs a value"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.message);
        const Outcome r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(fls));
    }
}

TEST_F(ExcludeRulesCliTest, RulesChangesTheRulesAndKeepsTheBaseline) {
    const std::string fls = dir.File("l.fls");
    // Made with links followed, as lists were made before: the root is its only settings row.
    ASSERT_EQ(Cli({"create", "--follow-links", tree, fls}).status, 0);
    const std::string root = Setting("root=" + tree);
    const std::string rows = TempDir::Read(fls).substr(Header(2).size() + root.size());
    Outcome r = Cli({"rules", fls});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    r = Cli({"rules", "--add", "*.log", "--add", "cache/", fls});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 rules kept in " + fls + ".\n");
    // A list made before it kept rules: they go after its root, the rows stay as they were.
    EXPECT_EQ(TempDir::Read(fls),
              Header(2) + root + Setting("exclude=*.log") + Setting("exclude=cache/") + rows);
    EXPECT_EQ(Cli({"rules", fls}).out, "*.log\ncache/\n");

    // Refusals leave the file as it was.
    const std::string before = TempDir::Read(fls);
    for (const auto& args : std::vector<std::vector<std::string>>{{"rules", "--remove", "nope", fls},
                                                                  {"rules", "--add", "x\"y", fls},
                                                                  {"rules", "--add", "/", fls}}) {
        r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[2];
        EXPECT_NE(r.err, "");
    }
    EXPECT_EQ(TempDir::Read(fls), before);
    const std::string web = dir.Write("w.fls", Header(4) + Q({"http://h/a", "1", "1"}));
    r = Cli({"rules", "--add", "*.log", web});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("local lists"), std::string::npos);

    // Without --apply the excluded rows stay; with it they go, and the count is told.
    r = Cli({"rules", "--remove", "cache/", "--add", "!keep.log", fls});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TempDir::Read(fls),
              Header(2) + root + Setting("exclude=*.log") + Setting("exclude=!keep.log") + rows);
    r = Cli({"rules", "--add", "/sub/cache/", "--apply", fls});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 rules kept in " + fls + ".\n2 rows dropped: the rules exclude their files.\n");
    const std::string after = TempDir::Read(fls);
    EXPECT_EQ(after.find("run.log\""), std::string::npos);
    EXPECT_EQ(after.find("c.bin"), std::string::npos);
    EXPECT_NE(after.find(Q({tree + "sub/keep.log", "3", "3", kAbc, kAbc})), std::string::npos);
    EXPECT_NE(after.find(Q({tree + "a.txt", "3", "3", kAbc, kAbc})), std::string::npos);
    EXPECT_NE(Cli({"show", fls}).out.find("Number of rows in a FLS file: 2\n"), std::string::npos);
}

TEST_F(ExcludeRulesCliTest, AnExcludedFolderIsNeverEntered) {
    // A dangling link is left out with a word and status 1, when a walk that follows links meets it.
    ASSERT_EQ(symlink("nowhere", dir.File("tree/sub/cache/dangling").c_str()), 0);
    Outcome r = Cli({"create", "--follow-links", tree, dir.File("all.fls")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    r = Cli({"create", "--exclude", "/sub/cache/", tree, dir.File("some.fls")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = Cli({"new", tree, dir.File("some.fls")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

// A list edited by hand is refused where its setting is bad, as a malformed row is, and `rules`
// refuses to write the same setting.
TEST_F(ExcludeRulesCliTest, HandEditedSettingsAreRefusedWithTheirLine) {
    const std::string row = Q({tree + "a.txt", "3", "3", kAbc, kAbc});
    const Outcome malformed = Cli({"show", dir.Write("m.fls", Header(2) + row + Q({"x", "1"}))});
    ASSERT_NE(malformed.status, 0);
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {Header(2) + Setting("exclude=") + row, "line 2: the setting \"exclude\": a blank pattern"},
        {Header(2) + Setting("exclude=[") + row, "line 2: the setting \"exclude\": a \"[\" opens a set"},
        {Header(2) + Setting("hidden=maybe") + row,
         "line 2: the setting \"hidden\": hidden is \"yes\" or \"no\""},
        {Header(2) + Setting("hidden=yes") + Setting("hidden=yes") + row, "line 3: \"hidden\" is set twice"},
        {Header(2) + row + Setting("exclude=*.log"), "line 3 holds a setting after the rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string fls = dir.Write("hand.fls", c.text);
        for (const std::string command : {"show", "rules"}) {
            const Outcome r = Cli({command, fls});
            EXPECT_EQ(r.status, malformed.status) << command;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << command << ": " << r.err;
        }
        EXPECT_EQ(TempDir::Read(fls), c.text);
    }
    const std::string fls = dir.Write("l.fls", Header(2) + row);
    for (const std::string pattern : {"", "[", "a\\"}) {
        const Outcome r = Cli({"rules", "--add", pattern, fls});
        EXPECT_EQ(r.status, 2) << pattern;
        EXPECT_NE(r.err.find("pattern '"), std::string::npos) << r.err;
    }
    EXPECT_EQ(TempDir::Read(fls), Header(2) + row);
}
