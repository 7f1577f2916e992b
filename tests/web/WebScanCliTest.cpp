#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "support/CliProcess.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WebScanRun.h"

namespace {

using Outcome = CliOutcome;

// dovrex-cli scan against nginx on 127.0.0.1, beside the same scan run by the engine in-process.
class WebScanCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyEnvironment();
        ASSERT_TRUE(nginx.Start()) << nginx.Error();
        nginx.WriteFile("site/index.html", "<html>home</html>");
        nginx.WriteFile("site/a.zip", std::string(1234, 'a'));
        nginx.WriteFile("site/docs/b.pdf", std::string(99, 'b'));
        nginx.WriteFile("site/docs/c.txt", "text");
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }
    std::string CliLog() const { return home.File("Documents/Calvenor/Dovrex_lastscan.log"); }

    // Rows that change, stay, fail and are comments.
    std::string ListText() const {
        return Header(4) + WebRow(nginx.Url("/site/a.zip"), "1000", "1000") + WebRow("#kept", "x", "y") +
               WebRow(nginx.Url("/site/docs/b.pdf"), "99", "99") +
               WebRow(nginx.TlsUrl("/site/docs/c.txt"), "3", "3") +
               WebRow(nginx.Url("/site/index.html"), "17", "20") +
               WebRow("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gone.zip", "5", "5");
    }

    NginxServer nginx;
    TempDir dir;
    TempDir home;
};

TEST_F(WebScanCliTest, CommandLineScanEqualsTheEngineByteForByte) {
    const std::string text = ListText();
    const std::string cliFls = dir.Write("cli/site.fls", text);
    // The https row's self-signed certificate is accepted by choice, here and in the engine.
    const Outcome cli = Cli({"scan", "--jobs", "3", "--insecure", cliFls});
    ASSERT_EQ(cli.status, 1) << cli.err;  // different sizes and one link error
    EXPECT_EQ(cli.err, "");
    EXPECT_NE(cli.out.find("Output file " + cliFls + " has been changed!\n"), std::string::npos);
    EXPECT_NE(cli.out.find("error: http://127.0.0.1:"), std::string::npos) << cli.out;
    EXPECT_NE(cli.out.find("/gone.zip (no response)\n"), std::string::npos) << cli.out;

    AppState state;
    state.WorkFolder = dir.File("work/");
    state.FlsPath = state.CheckedFlsPath = dir.Write("engine/site.fls", text);
    state.WebOptions.AcceptAnyCertificate = true;
    ScriptedHost host;
    WebScanRecorder observer;
    WebScan scan(state, host, observer);
    ASSERT_EQ(RunWebScan(scan, {state.FlsPath}).outcome, ScanOutcome::Done);

    EXPECT_EQ(TempDir::Read(cliFls), TempDir::Read(state.FlsPath));
    EXPECT_EQ(TempDir::Read(CliLog()), TempDir::Read(state.LastScanLogPath()));
    EXPECT_EQ(TempDir::Read(CliLog()).substr(0, 10), "\"Type\",4\r\n");
    EXPECT_NE(TempDir::Read(cliFls), text);

    // Scanned twice more: the second time nothing differs from either column, so the file stays;
    // the dead link still gives status 1.
    ASSERT_EQ(Cli({"scan", "--jobs", "1", "--insecure", cliFls}).status, 1);
    const std::string settled = TempDir::Read(cliFls);
    const Outcome again = Cli({"scan", "--jobs", "1", "--insecure", cliFls});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("There haven't been the changes. No need for output file to be overwritten!"),
              std::string::npos);
    EXPECT_EQ(TempDir::Read(cliFls), settled);
}

TEST_F(WebScanCliTest, ExitStatusesAndOptions) {
    const std::string page = nginx.Url("/site/index.html");
    struct Case {
        std::vector<std::string> options;
        std::string rows;
        int status;
        std::string savedRows;  // the file afterwards; "" when it must stay as it was
    };
    const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    const std::string missing = nginx.Url("/site/deleted.zip");
    const std::string tls = nginx.TlsUrl("/site/index.html");
    const Case cases[] = {
        // A certificate the system does not trust is a link error unless --insecure accepts it.
        {{},
         WebRow(tls, "17", "17") + WebRow(page, "17", "17"),
         1,
         WebRow(tls, "ERROR", "17") + WebRow(page, "17", "17")},
        {{"--insecure"}, WebRow(tls, "17", "17") + WebRow(page, "17", "17"), 0, ""},
        {{}, WebRow(page, "17", "17"), 0, ""},
        {{"--text-sizes-off"}, WebRow(page, "17", "17"), 1, WebRow(page, "0", "17")},
        {{"--jobs", "0"}, WebRow(page, "17", "17"), 2, ""},
        {{"--max-time", "soon"}, WebRow(page, "17", "17"), 2, ""},
        {{"--max-time", "0"}, WebRow(page, "17", "17"), 0, ""},
        // A deleted file: a link error, never the size of nginx's 404 page.
        {{},
         WebRow(missing, "153", "153") + WebRow(page, "17", "17") + WebRow(page, "17", "17"),
         1,
         WebRow(missing, "ERROR", "153") + WebRow(page, "17", "17") + WebRow(page, "17", "17")},
        {{"--quick"}, WebRow(page, "17", "17"), 2, ""},
        {{},
         WebRow(dead, "1", "1") + WebRow(page, "17", "17"),
         1,
         WebRow(dead, "ERROR", "1") + WebRow(page, "17", "17")},
        // More than half of the links fail: nothing is written without --yes.
        {{}, WebRow(dead, "1", "1") + WebRow(dead, "2", "2") + WebRow(page, "17", "17"), 2, ""},
        {{"--yes"},
         WebRow(dead, "1", "1") + WebRow(page, "17", "17") + WebRow(dead, "2", "2"),
         1,
         WebRow(dead, "ERROR", "1") + WebRow(page, "17", "17") + WebRow(dead, "ERROR", "2")},
    };
    for (const Case& c : cases) {
        const std::string text = Header(4) + c.rows;
        const std::string fls = dir.Write("opt.fls", text);
        std::remove(CliLog().c_str());
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(fls);
        const Outcome r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(TempDir::Read(fls), c.savedRows.empty() ? text : Header(4) + c.savedRows);
        if (c.status == 2) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(std::filesystem::exists(CliLog()));
        }
    }
}

// Names that are not URL-safe, created as web rows of both types and scanned against nginx: each
// link reaches its own file, so every size matches and nothing differs. "aA.txt" is there so that
// "a%41.txt" sent unencoded would get its size, and no size is that of an error page.
TEST_F(WebScanCliTest, CreatedRowsOfAnyFileNameReachTheirOwnFile) {
    const std::vector<std::string> names = {"what?.txt", "100%.txt", "a%41.txt",     "aA.txt",
                                            "x#y.txt",   "a b.txt",  "\xc3\xbc.txt", "back\\slash.txt"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string bytes(7 * (i + 1), 'z');
        dir.Write("tree/sub dir/" + names[i], bytes);
        nginx.WriteFile("enc/sub dir/" + names[i], bytes);
    }
    struct Case {
        std::string base;
        std::string row;    // the row of "100%.txt"
        std::string typed;  // the start of links as a user types them
    };
    const Case cases[] = {
        {nginx.Url("/enc"), "\"" + nginx.Url("/enc/sub%20dir/") + "100%25.txt\",\"14\",\"14\"",
         nginx.Url("/enc/")},
        {nginx.HostPath("/enc/"), "\"" + nginx.HostPath("/enc/sub%20dir/") + "100%25.txt\",\"14\",\"14\"",
         nginx.HostPath("/enc/")},
    };
    std::filesystem::create_directories(dir.File("out"));
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const std::string fls = dir.File("out/" + std::to_string(k++) + ".fls");
        const Outcome creation = Cli({"create", "--web", c.base, dir.File("tree"), fls});
        ASSERT_EQ(creation.status, 0) << creation.err;
        const std::string created = TempDir::Read(fls);
        EXPECT_NE(created.find(c.row), std::string::npos) << created;
        for (const char* encoded :
             {"what%3F.txt", "a%2541.txt", "x%23y.txt", "a%20b.txt", "%C3%BC.txt", "back%5Cslash.txt"})
            EXPECT_NE(created.find(encoded), std::string::npos) << encoded << "\n" << created;
        // Typed links keep working: a raw blank, and an escape already there with a query.
        const std::string rows = created + WebRow(c.typed + "sub dir/aA.txt", "28", "28") +
                                 WebRow(c.typed + "sub%20dir/%C3%BC.txt?v=1", "49", "49");
        dir.Write("out/" + std::to_string(k - 1) + ".fls", rows);

        const Outcome scanned = Cli({"scan", "--no-download", fls});
        EXPECT_EQ(scanned.status, 0) << scanned.out << scanned.err;
        EXPECT_EQ(TempDir::Read(fls), rows);
        EXPECT_NE(TempDir::Read(CliLog()).find("Link errors:0"), std::string::npos)
            << TempDir::Read(CliLog());
    }
}

// --log reaches the web program that dovrex-cli hands the web scan to; with links the clipboard's
// FLS goes beside the log. The working folder stays untouched.
TEST_F(WebScanCliTest, LogOptionPlacesTheLogAndTheClipboardFile) {
    const std::string page = nginx.Url("/site/index.html");
    const std::string fls = dir.Write("opt.fls", Header(4) + WebRow(page, "17", "17"));
    const std::string scanLog = dir.File("logs/scan.log");
    std::filesystem::create_directories(dir.File("logs"));
    const Outcome scan = Cli({"scan", "--log", scanLog, fls});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(TempDir::Read(scanLog).substr(0, 10), "\"Type\",4\r\n");

    const std::string linksLog = dir.File("logs/links.log");
    const Outcome links =
        RunCliProgram(DOVREX_CLI_PATH, {"links", "--log", linksLog}, home.Path(), {}, page + "\n");
    EXPECT_LT(links.status, 2) << links.err;
    EXPECT_EQ(TempDir::Read(linksLog).substr(0, 10), "\"Type\",4\r\n");
    EXPECT_NE(TempDir::Read(dir.File("logs/Dovrex_clipboard.txt")).find(WebRow(page, "17", "17")),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.File("Documents")));
}

TEST_F(WebScanCliTest, UntrustedCertificateIsNamedAndTheListKeepsTheUser) {
    const std::string tls = "https://user:secret@" + nginx.TlsHostPath("/site/a.zip");
    // Half of the rows fail: the results are saved without asking.
    const std::string good = WebRow(nginx.Url("/site/a.zip"), "1234", "1234");
    const std::string fls = dir.Write("tls.fls", Header(4) + WebRow(tls, "1234", "1234") + good);
    const Outcome r = Cli({"scan", fls});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("error: https://user:***@" + nginx.TlsHostPath("/site/a.zip") +
                         " (certificate not trusted)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
    // The FLS and the log keep the row as written.
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(tls, "ERROR", "1234") + good);
    EXPECT_NE(TempDir::Read(CliLog()).find(WebRow(tls, "ERROR", "1234")), std::string::npos);

    // Neither a local nor a type 1 list takes --insecure.
    const std::string type1 = dir.Write("t1.fls", WebRow(nginx.HostPath("/site/a.zip"), "1234", "1234"));
    const Outcome refused = Cli({"scan", "--insecure", type1});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "dovrex-cli scan: --insecure is for type 4 files; type 1 links are plain HTTP\n");
    const std::string local = dir.Write("local.fls", Q({"/etc/hostname", "1", "1", "A", "A"}));
    EXPECT_EQ(Cli({"scan", "--insecure", local}).status, 2);
}

TEST_F(WebScanCliTest, RowsAreAskedAsTheirUrlMeansAndKeptAsWritten) {
    // "HTTPS://" in capitals goes over TLS (plain HTTP to the TLS port would get nginx's 400), a
    // password with a raw "@" and "#" is part of the user part, the fragment is never asked,
    // and a row the parser cannot read is an error with that cause.
    const std::string tls = "HTTPS://carol:Top@Se#cret@" + nginx.TlsHostPath("/site/a.zip") + "#part";
    const std::string plain = "hTTp://" + nginx.HostPath("/site/docs/b.pdf#page=2");
    const std::string unreadable = "http://dave:Pw@127.0.0.1:99999/gone.zip";
    const std::string fls =
        dir.Write("cases.fls", Header(4) + WebRow(tls, "1", "1") + WebRow(plain, "99", "99") +
                                   WebRow(unreadable, "5", "5"));
    const Outcome r = Cli({"scan", "--insecure", fls});
    EXPECT_EQ(r.status, 1) << r.err;
    // The FLS keeps every row byte for byte as written; only the sizes are new.
    EXPECT_EQ(TempDir::Read(fls), Header(4) + WebRow(tls, "1234", "1") + WebRow(plain, "99", "99") +
                                      WebRow(unreadable, "ERROR", "5"));
    EXPECT_NE(r.out.find("error: http://dave:***@127.0.0.1:99999/gone.zip (URL cannot be read)\n"),
              std::string::npos)
        << r.out;
    for (const char* secret : {"Top@Se#cret", "Se#cret", "Pw@"})
        EXPECT_EQ((r.out + r.err).find(secret), std::string::npos) << secret;
    // Each line: serial, "." or "r" over TLS ("" over plain HTTP), the request line. nginx writes
    // a line after its answer has gone.
    for (int wait = 0; wait < 200 && nginx.AccessLog().size() < 2; ++wait)
        QThread::msleep(10);
    const std::vector<std::string> asked = nginx.AccessLog();
    ASSERT_EQ(asked.size(), 2u);
    const auto line = [&asked](const std::string& path) {
        const auto it = std::find_if(asked.begin(), asked.end(),
                                     [&](const std::string& l) { return l.find(path) != std::string::npos; });
        return it == asked.end() ? std::string() : *it;
    };
    EXPECT_NE(line("/site/a.zip").find(" . HEAD /site/a.zip HTTP/1.1"), std::string::npos)
        << line("/site/a.zip");
    EXPECT_NE(line("/site/docs/b.pdf").find(" HEAD /site/docs/b.pdf HTTP/1.1"), std::string::npos)
        << line("/site/docs/b.pdf");
    EXPECT_EQ(line("/site/docs/b.pdf").find(" . HEAD"), std::string::npos) << line("/site/docs/b.pdf");
    for (const std::string& line : asked)
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
}

// A refusal names its cause on standard error, as the local scan's does.
TEST_F(WebScanCliTest, ARefusalNamesItsCause) {
    const std::string malformed =
        dir.Write("bad.fls", Header(4) + WebRow(nginx.Url("/site/a.zip"), "1", "1") + Q({"http://h/b", "1"}));
    const Outcome bad = Cli({"scan", malformed});
    EXPECT_EQ(bad.status, 2);
    // The scan's word for a failure goes to standard error too, before the line naming the cause.
    EXPECT_EQ(bad.err, "Error!\ndovrex-cli scan: " + malformed +
                           ": not an FLS file: line 3 has 2 fields, type 4 rows have 3\n");
    EXPECT_EQ(bad.out, "");

    // The log's place is taken by a folder.
    std::filesystem::create_directories(CliLog() + "/inside");
    const std::string fls = dir.Write("ok.fls", Header(4) + WebRow(nginx.Url("/site/a.zip"), "1234", "1234"));
    const Outcome noLog = Cli({"scan", fls});
    EXPECT_EQ(noLog.status, 2);
    EXPECT_TRUE(noLog.err.starts_with("Error!\ndovrex-cli scan: cannot write the log " + CliLog() + ": "))
        << noLog.err;
    EXPECT_GT(noLog.err.size(),
              ("Error!\ndovrex-cli scan: cannot write the log " + CliLog() + ": \n").size());
    EXPECT_EQ(noLog.out.find("Error!"), std::string::npos) << noLog.out;
}

// SIGINT, SIGTERM and SIGHUP are the Stop button: the scan ends at once, its requests in flight
// included (servers that never answer, a body that never ends), and writes nothing.
TEST_F(WebScanCliTest, SignalsStopTheScanAtOnceAndWriteNothing) {
    ScriptedHttpServer server;
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    server.Script("/silent", silent);
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/plain"});
    endless.mode = HttpReply::Mode::EndlessBody;
    server.Script("/endless.txt", endless);
    struct Case {
        int signal;
        int rows;           // eight are handed out at once
        std::size_t asked;  // requests the server holds when the signal comes
    };
    const Case cases[] = {
        {SIGTERM, 12, 9},  // rows left to hand out: eight HEADs and the endless one's GET
        {SIGINT, 4, 5},    // every row handed out: three silent HEADs, the endless one's HEAD and GET
        {SIGHUP, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal));
        std::string text = Header(4) + WebRow(server.Url("/endless.txt"), "1", "1");
        for (int i = 1; i < c.rows; ++i)
            text += WebRow(server.Url("/silent"), "1", "1");
        const std::string fls = dir.Write("silent.fls", text);
        home.Write("Documents/Calvenor/Dovrex_lastscan.log", "previous log");
        const std::size_t before = server.RequestLines().size();

        QProcess scan;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.Path()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File(".config")));
        env.remove("XDG_DOCUMENTS_DIR");
        scan.setProcessEnvironment(env);
        scan.start(DOVREX_CLI_PATH, {"scan", QString::fromStdString(fls)});
        QElapsedTimer waited;
        waited.start();
        while (server.RequestLines().size() < before + c.asked && waited.elapsed() < 30000)
            QThread::msleep(5);
        ASSERT_EQ(server.RequestLines().size(), before + c.asked);
        QElapsedTimer stopping;
        stopping.start();
        ::kill(static_cast<pid_t>(scan.processId()), c.signal);
        // Not the 30 s the silent servers would take to time out.
        ASSERT_TRUE(scan.waitForFinished(10000));
        EXPECT_LT(stopping.elapsed(), 5000);
        EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
        // A shell reads 128 + 2 as "ended by Ctrl-C".
        EXPECT_EQ(scan.exitCode(), c.signal == SIGINT ? 130 : 2);
        EXPECT_NE(scan.readAllStandardOutput().toStdString().find("\nStopped.\n"), std::string::npos);
        EXPECT_EQ(scan.readAllStandardError().toStdString(),
                  "dovrex-cli scan: stopped; nothing was written\n");
        EXPECT_EQ(TempDir::Read(fls), text);
        EXPECT_EQ(TempDir::Read(CliLog()), "previous log");
    }
}

}  // namespace
