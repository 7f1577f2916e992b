#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/TempDir.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunShow(const std::vector<std::string>& args) {
    QStringList list{"show"};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    QProcess process;
    process.start(DOVREX_CLI_PATH, list);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

class ShowCliTest : public ::testing::Test {
protected:
    std::string Fls() const {
        return dir.Write("data/list.fls",
                         "\"Type\",4\r\n"
                         "\"http://h/a\",\"10\",\"9\"\r\n"
                         "\"http://h/b\",\"ERROR\",\"5\"\r\n"
                         "\"#http://h/c\",\"0\",\"0\"\r\n"
                         "\"http://h/a\",\"0\",\"0\"\r\n");
    }
    TempDir dir;
};

TEST_F(ShowCliTest, PrintsTheFactsOfTheAnalysis) {
    const std::string path = Fls();
    const Outcome r = RunShow({path});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expectedStart = "Folder: " + dir.File("data/") +
                                      "\n"
                                      "FLS file name: list.fls\n"
                                      "Filesize in bytes: " +
                                      std::to_string(TempDir::Read(path).size()) + "\nLast modified: ";
    EXPECT_EQ(r.out.substr(0, expectedStart.size()), expectedStart);
    const std::string expectedEnd =
        "FLS type: new type 4, web mode, URLs\n"
        "Number of rows in a FLS file: 4\n"
        "Rows with errors: 1\n"
        "Rows with differences: 2\n"
        "Duplicate rows: 1\n"
        "Commented rows: 1\n"
        "Integrity check: seems OK\n";
    ASSERT_GE(r.out.size(), expectedEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expectedEnd.size()), expectedEnd);
}

TEST_F(ShowCliTest, ReportOptionsPrintTheRowsThatReportLists) {
    const std::string path = Fls();
    struct Case {
        std::string option;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"--differences", "\"http://h/a\",\"10\",\"9\"\n\"http://h/b\",\"ERROR\",\"5\"\n", ""},
        {"--errors", "\"http://h/b\",\"ERROR\",\"5\"\n", ""},
        {"--comments", "\"#http://h/c\",\"0\",\"0\"\n", ""},
        {"--zero", "\"http://h/a\",\"0\",\"0\"\n", ""},
    };
    for (const Case& c : cases) {
        const Outcome r = RunShow({c.option, path});
        EXPECT_EQ(r.status, 0) << c.option;
        EXPECT_EQ(r.out, c.out) << c.option;
        EXPECT_EQ(r.err, c.err) << c.option;
    }
}

TEST_F(ShowCliTest, ReportRowsOfLinksShowNoPassword) {
    const std::string web =
        dir.Write("data/web.fls", "\"Type\",4\r\n\"https://user:secret@h/b\",\"ERROR\",\"5\"\r\n");
    EXPECT_EQ(RunShow({"--errors", web}).out, "\"https://user:***@h/b\",\"ERROR\",\"5\"\n");
    const std::string type1 = dir.Write("data/t1.fls", "\"user:secret@h\",\"ERROR\",\"5\"\r\n");
    EXPECT_EQ(RunShow({"--errors", type1}).out, "\"user:***@h\",\"ERROR\",\"5\"\n");
}

TEST_F(ShowCliTest, NoReportAndNoJsonShowsAPassword) {
    // Raw "#", "?" and "@" in passwords, a scheme in capitals, a comment row.
    const std::string web = dir.Write("data/raw.fls",
                                      "\"Type\",4\r\n"
                                      "\"HTTPS://carol:Top#Se?cret@h/a\",\"ERROR\",\"5\"\r\n"
                                      "\"http://al:S3@cr3t@h/b\",\"10\",\"9\"\r\n"
                                      "\"#http://cm:Hidden@h/c\",\"0\",\"0\"\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string shown;  // the masked row the output must hold
    };
    const Case cases[] = {
        {{"--errors"}, "\"HTTPS://carol:***@h/a\",\"ERROR\",\"5\""},
        {{"--differences"}, "\"http://al:***@h/b\",\"10\",\"9\""},
        {{"--comments"}, "\"#http://cm:***@h/c\",\"0\",\"0\""},
        {{"--json", "--errors"}, "\"url\":\"HTTPS://carol:***@h/a\""},
        {{"--json", "--differences"}, "\"url\":\"http://al:***@h/b\""},
        {{"--json", "--comments"}, "\"url\":\"#http://cm:***@h/c\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(web);
        const Outcome r = RunShow(args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        for (const char* secret : {"Top#Se?cret", "S3@cr3t", "Hidden", "Top", "cr3t"})
            EXPECT_EQ((r.out + r.err).find(secret), std::string::npos) << secret << " in " << r.out;
    }
}

// A report the file's type cannot have is refused: forced errors exist in type 1 files only.
TEST_F(ShowCliTest, ForcedErrorsOfAFileNotOfTypeOneAreRefused) {
    const std::string type2 = dir.Write("local.fls", "\"Type\",2\r\n\"/a\",\"1\",\"1\",\"A\",\"A\"\r\n");
    for (const std::string& path : {Fls(), type2}) {
        const Outcome r = RunShow({"--forced", path});
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Only for web mode, type 1!\n");
    }
    const std::string type1 = dir.Write("old.fls", "\"h/a\",\"1\",\"1\"\r\n");
    const Outcome none = RunShow({"--forced", type1});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "No forced-errors!\n");
}

// "--" ends the options as for every other command, so a file named like an option can be shown.
TEST_F(ShowCliTest, DoubleDashEndsTheOptions) {
    const std::string path = Fls();
    dir.Write("-zero.fls", TempDir::Read(path));
    const Outcome plain = RunShow({"--errors", path});
    const Outcome afterDashes = RunShow({"--errors", "--", path});
    EXPECT_EQ(afterDashes.status, 0) << afterDashes.err;
    EXPECT_EQ(afterDashes.out, plain.out);
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(dir.Path()));
    process.start(DOVREX_CLI_PATH, {"show", "--zero", "--", "-zero.fls"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "\"http://h/a\",\"0\",\"0\"\n");
    EXPECT_EQ(RunShow({"--", path, path}).status, 2);
    EXPECT_EQ(RunShow({"--"}).status, 2);
}

// A report that cannot be written to standard output is a failure, named on standard error.
TEST_F(ShowCliTest, OutputThatCannotBeWrittenGivesTwo) {
    const CliOutcome r =
        RunCliWithBrokenOutput(DOVREX_CLI_PATH, {"show", Fls()}, dir.Path(), BrokenOutput::FullDisk);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dovrex-cli show: cannot write standard output: the disk is full\n");
}

TEST_F(ShowCliTest, FailuresAndUsageExitWithTwo) {
    const std::string bad = dir.Write("bad.fls", "\"Type\",2\r\n\"/a\",\"1\",\"1\"\r\n");
    const std::vector<std::vector<std::string>> failing = {
        {bad},         {dir.File("missing.fls")}, {}, {"--nope", Fls()}, {"--errors", "--zero", Fls()},
        {Fls(), Fls()}};
    for (const auto& args : failing) {
        const Outcome r = RunShow(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.front());
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    // The one line on standard error names the cause.
    const std::pair<std::string, std::string> causes[] = {
        {bad, "not an FLS file: line 2 has 3 fields, type 2 rows have 5"},
        {dir.File("missing.fls"), "no such file or folder"},
        {dir.Path(), "it is a folder"},
        {dir.Write("empty.fls", ""), "the file is empty"},
    };
    for (const auto& [path, cause] : causes) {
        const Outcome r = RunShow({path});
        EXPECT_EQ(r.err, "dovrex-cli show: Cannot analyse " + path + ": " + cause + "\n");
    }
    const Outcome help = RunShow({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: dovrex-cli show"), std::string::npos);
}

}  // namespace
