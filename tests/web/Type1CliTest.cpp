#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "support/CliProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/WebScanRun.h"

namespace {

using Outcome = CliOutcome;

// The lines of a text, sorted: the log rows of a type 1 scan follow the order rows finish.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// dovrex-cli scan of type 1 files and dovrex-cli links, run as the built program with HOME in a
// folder of the test's own, against the scripted server on 127.0.0.1.
class Type1CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyEnvironment();
        server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(3000, 'a')));
        server.Script("/p.html", HttpReply::Ok("text/html", "<p>page</p>"));
        server.Script("/p.htm", HttpReply::Make(200, {"Content-Type: text/html"}, "<html>body</html>"));
        server.Script("/moved", HttpReply::Redirect(301, "/a.zip"));
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path(), dir.Path(), input);
    }
    std::string Work(const std::string& name) const { return home.File("Documents/Calvenor/" + name); }
    std::string Item(const std::string& path) const { return server.HostPath(path); }

    TempDir dir;
    TempDir home;
    ScriptedHttpServer server;
};

TEST_F(Type1CliTest, ScanGivesTheFilesOfTheScanInProcess) {
    const std::string text = WebRow("#site", "c", "c") + WebRow(Item("/a.zip"), "2999", "2999") +
                             WebRow(Item("/p.html"), "11", "11") + WebRow(Item("/p.htm"), "0", "0") +
                             WebRow(Item("/moved"), "5", "5");
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "force-error mode" : "plain");
        const std::string cliFls = dir.Write("cli.fls", text);
        const std::string engineFls = dir.Write("engine.fls", text);
        const Outcome r = Run(forced ? std::vector<std::string>{"scan", "--forced-errors", "cli.fls"}
                                     : std::vector<std::string>{"scan", "cli.fls"});
        EXPECT_EQ(r.status, 1) << r.err;

        AppState state;
        state.WorkFolder = dir.File("work/");
        state.FlsPath = state.CheckedFlsPath = engineFls;
        state.WebOptions.ForcedErrors = forced;
        ScriptedHost host;
        WebScanRecorder observer;
        WebScan scan(state, host, observer);
        const WebScanResult result = RunWebScan(scan, {engineFls});
        ASSERT_EQ(result.outcome, ScanOutcome::Done);

        EXPECT_EQ(TempDir::Read(cliFls), TempDir::Read(engineFls));
        const std::string cliLog = TempDir::Read(Work("Dovrex_lastscan.log"));
        const std::string engineLog = TempDir::Read(state.LastScanLogPath());
        EXPECT_EQ(SortedLines(cliLog), SortedLines(engineLog));
        EXPECT_EQ(cliLog.substr(0, cliLog.find("127.0.0.1")),
                  engineLog.substr(0, engineLog.find("127.0.0.1")));
        EXPECT_EQ(TempDir::Read(engineFls).find("ERROR") != std::string::npos, true);
        EXPECT_NE(r.out.find("Output file " + dir.File("cli.fls") + " has been changed!"), std::string::npos)
            << r.out;
        // With the mode on, the two text pages end as forced errors; without it, with their sizes.
        EXPECT_EQ(TempDir::Read(engineFls).find("FORCED-ERROR") != std::string::npos, forced);
    }
}

TEST_F(Type1CliTest, OptionsOfTheOtherWebTypeAreRefused) {
    const std::string type1 = WebRow(Item("/a.zip"), "1", "1");
    const std::string type4 = Header(4) + WebRow(server.Url("/a.zip"), "1", "1");
    struct Case {
        std::string text;
        std::vector<std::string> options;
        std::string errPart;
    };
    const Case cases[] = {
        {type1, {"--jobs", "2"}, "--jobs and --text-sizes-off are for type 4 files"},
        {type1, {"--text-sizes-off"}, "--jobs and --text-sizes-off are for type 4 files"},
        {type1, {"--max-time", "5s"}, "--max-time takes a whole number of seconds"},
        {type4, {"--forced-errors"}, "--forced-errors is for type 1 files"},
        {Header(2) + Q({"/a", "1", "1", "X", "X"}), {"--forced-errors"}, "are for web FLS files"},
    };
    for (const Case& c : cases) {
        const std::string fls = dir.Write("list.fls", c.text);
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("list.fls");
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << c.errPart;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(TempDir::Read(fls), c.text);
        EXPECT_FALSE(std::filesystem::exists(Work("Dovrex_lastscan.log")));
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Type1CliTest, MaxTimeIsTakenAndHostileAnswersNameTheirCause) {
    HttpReply flood = HttpReply::Make(200, {"Content-Type: application/zip"});
    flood.mode = HttpReply::Mode::EndlessHeaders;
    server.Script("/flood.zip", flood);
    dir.Write("list.fls", WebRow(Item("/a.zip"), "3000", "3000") + WebRow(Item("/flood.zip"), "7", "7"));
    const Outcome r = Run({"scan", "--max-time", "30", "list.fls"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("error: " + Item("/flood.zip") + " (headers longer than 256 KiB)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(TempDir::Read(dir.File("list.fls")),
              WebRow(Item("/a.zip"), "3000", "3000") + WebRow(Item("/flood.zip"), "ERROR", "7"));
}

TEST_F(Type1CliTest, LinksScansAListAsTheClipboardPanelDoes) {
    // Type 4 from standard input: the links as they stand, no question however many fail.
    const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort());
    // A 404 is a broken link, not the size of its error page.
    server.Script("/gone.zip", HttpReply::Make(404, {"Content-Type: text/html", "Content-Length: 153"}));
    const std::string links4 =
        server.Url("/a.zip") + "\n  \n" + dead + "/x\n" + dead + "/y\n" + server.Url("/gone.zip") + "\n";
    Outcome r = Run({"links", "--max-time", "60"}, links4);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(TempDir::Read(Work("Dovrex_clipboard.txt")),
              Header(4) + WebRow(server.Url("/a.zip"), "3000", "3000") +
                  WebRow(dead + "/x", "ERROR", "ERROR") + WebRow(dead + "/y", "ERROR", "ERROR") +
                  WebRow(server.Url("/gone.zip"), "ERROR", "ERROR"));
    EXPECT_NE(r.out.find("Created log file: " + Work("Dovrex_lastscan.log")), std::string::npos) << r.out;

    // Type 1 from a file: prefixes removed, force-error mode.
    dir.Write("links.txt", "HTTP://" + Item("/a.zip") + "\r\nhttps://" + Item("/p.html") + "\r\n#mine\r\n");
    r = Run({"links", "--type1", "links.txt"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(TempDir::Read(Work("Dovrex_clipboard.txt")), WebRow(Item("/a.zip"), "3000", "3000") +
                                                               WebRow(Item("/p.html"), "FORCED-ERROR", "0") +
                                                               WebRow("#mine", "0", "0"));
    EXPECT_EQ(TempDir::Read(Work("Dovrex_lastscan.log")).substr(0, 2), "\"#");  // type 1: no type record

    // Nothing to do: status 0.
    r = Run({"links", "-"}, server.Url("/a.zip"));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Type1CliTest, LinksRefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string errPart;
    };
    const Case cases[] = {
        {{"links"}, "", "no links given"},
        {{"links", "nowhere.txt"}, "", "nowhere.txt: cannot be read"},
        {{"links", "a.txt", "b.txt"}, "", "give at most one FILE"},
        {{"links", "--type4"}, "x", "unknown option '--type4'"},
        {{"links", "--max-time", "5s"}, "x", "--max-time takes a whole number of seconds"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.errPart;
        EXPECT_EQ(r.err.rfind("dovrex-cli links: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(home.File("Documents"))) << c.errPart;
    }
}

}  // namespace
