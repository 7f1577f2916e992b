#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "support/CliProcess.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

// dovrex-cli probe: the built program against the scripted server.

namespace {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProbe(const QStringList& arguments) {
    QProcess process;
    process.start(DOVREX_CLI_PATH, QStringList{"probe"} + arguments);
    ProcessResult run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

class ProbeCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyEnvironment();
        server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(1234, 'a')));
        server.Script("/page.html", HttpReply::Make(200, {"Content-Type: text/html"}, std::string(500, 'p')));
        server.Script("/sized.html", HttpReply::Ok("text/html", std::string(80, 's')));
    }
    QString Url(const std::string& path) const { return QString::fromStdString(server.Url(path)); }

    ScriptedHttpServer server;
};

}  // namespace

TEST_F(ProbeCliTest, PrintsResultAndUrlPerLine) {
    const QString hostOnly = QString::fromStdString(server.HostPath("/a.zip"));
    const ProcessResult run = RunProbe({Url("/a.zip"), Url("/page.html"), Url("/sized.html"), hostOnly});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1234 " + server.Url("/a.zip") + "\n500 " + server.Url("/page.html") + "\n80 " +
                           server.Url("/sized.html") + "\n1234 " + server.HostPath("/a.zip") + "\n");
}

TEST_F(ProbeCliTest, OptionsOfTheTextSizes) {
    const QStringList urls{Url("/a.zip"), Url("/page.html"), Url("/sized.html")};
    EXPECT_EQ(RunProbe(QStringList{"--no-download"} + urls).out, "1234 " + server.Url("/a.zip") + "\n0 " +
                                                                     server.Url("/page.html") + "\n80 " +
                                                                     server.Url("/sized.html") + "\n");
    EXPECT_EQ(RunProbe(QStringList{"--text-sizes-off"} + urls).out, "1234 " + server.Url("/a.zip") + "\n0 " +
                                                                        server.Url("/page.html") + "\n0 " +
                                                                        server.Url("/sized.html") + "\n");
}

TEST_F(ProbeCliTest, ExitStatuses) {
    HttpReply closes;
    closes.mode = HttpReply::Mode::CloseAtOnce;
    server.Script("/closes", closes);
    const ProcessResult failed = RunProbe({Url("/closes"), Url("/a.zip")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "ERROR " + server.Url("/closes") + "\n1234 " + server.Url("/a.zip") + "\n");
    EXPECT_EQ(failed.err, "dovrex-cli probe: " + server.Url("/closes") + ": no response\n");
    // A broken link is an error, however well its error page is served.
    server.Script("/gone.zip", HttpReply::Make(404, {"Content-Type: text/html", "Content-Length: 153"}));
    const ProcessResult gone = RunProbe({Url("/gone.zip")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.out, "ERROR " + server.Url("/gone.zip") + "\n");
    EXPECT_EQ(gone.err, "dovrex-cli probe: " + server.Url("/gone.zip") + ": HTTP status 404\n");

    for (const QStringList& bad :
         {QStringList{}, QStringList{"--jobs", Url("/a.zip")}, QStringList{"--max-time", "-1", Url("/a.zip")},
          QStringList{"--max-time", "1.5", Url("/a.zip")}, QStringList{"--max-time"}}) {
        const ProcessResult refused = RunProbe(bad);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.out.empty());
        EXPECT_NE(refused.err.find("dovrex-cli probe: "), std::string::npos);
    }
    EXPECT_EQ(server.RequestLines().size(), 3u);  // refused arguments send nothing
}

TEST_F(ProbeCliTest, MaxTimeEndsALinkThatNeverEnds) {
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/plain"});
    endless.mode = HttpReply::Mode::EndlessBody;
    server.Script("/endless.txt", endless);
    QElapsedTimer took;
    took.start();
    const ProcessResult capped = RunProbe({"--max-time", "1", Url("/endless.txt"), Url("/a.zip")});
    EXPECT_EQ(capped.exitCode, 1) << capped.err;
    EXPECT_EQ(capped.out, "ERROR " + server.Url("/endless.txt") + "\n1234 " + server.Url("/a.zip") + "\n");
    EXPECT_EQ(capped.err, "dovrex-cli probe: " + server.Url("/endless.txt") + ": over the time cap\n");
    EXPECT_GE(took.elapsed(), 900);
    EXPECT_LT(took.elapsed(), 10000);  // not the default cap of 120 s
    // 0: no cap, and nothing else changes.
    EXPECT_EQ(RunProbe({"--max-time=0", Url("/a.zip")}).out, "1234 " + server.Url("/a.zip") + "\n");
}

TEST_F(ProbeCliTest, SchemesInAnyCaseRawSignsInPasswordsAndUnreadableLinks) {
    const std::string at = server.HostPath("/a.zip");
    // "HTTPS://" is https: a TLS handshake reaches the plain server, never "HEAD" and the password.
    const std::string tls = "HTTPS://carol:TopSecret@" + at;
    const std::string raw = "http://alice:S3#cr?3t@" + at + "#frag";
    const std::string port = "http://dave:Pw@127.0.0.1:99999/a.zip";
    const std::string ftp = "ftp://erin:Pw@" + at;
    const ProcessResult run =
        RunProbe({"--max-time", "1", QString::fromStdString(tls), QString::fromStdString(raw),
                  QString::fromStdString(port), QString::fromStdString(ftp)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "ERROR HTTPS://carol:***@" + at + "\n1234 http://alice:***@" + at +
                           "#frag\nERROR http://dave:***@127.0.0.1:99999/a.zip\nERROR ftp://erin:***@" + at +
                           "\n");
    EXPECT_EQ(run.err, "dovrex-cli probe: HTTPS://carol:***@" + at +
                           ": over the time cap\n"
                           "dovrex-cli probe: http://dave:***@127.0.0.1:99999/a.zip: URL cannot be read\n"
                           "dovrex-cli probe: ftp://erin:***@" +
                           at + ": scheme is not http or https\n");
    // Only the "#" link was asked in plain HTTP, with its whole password and without its fragment.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "HEAD /a.zip HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nAuthorization: Basic " +
                               QByteArray("alice:S3#cr?3t").toBase64().toStdString() + "\r\n"),
              std::string::npos);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].substr(0, 2), std::string("\x16\x03", 2));
    EXPECT_EQ(received[0].find("TopSecret"), std::string::npos);
}

TEST_F(ProbeCliTest, CertificatesAreCheckedUnlessInsecureAndPasswordsAreMasked) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("a.zip", std::string(1234, 'a'));
    const std::string tls = nginx.TlsUrl("/a.zip");
    const ProcessResult checked = RunProbe({QString::fromStdString(tls)});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(checked.out, "ERROR " + tls + "\n");
    EXPECT_EQ(checked.err, "dovrex-cli probe: " + tls + ": certificate not trusted\n");
    const ProcessResult lenient = RunProbe({"--insecure", QString::fromStdString(tls)});
    EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
    EXPECT_EQ(lenient.out, "1234 " + tls + "\n");

    // The password goes to the server, never to the terminal.
    const std::string withUser = "http://user:secret@" + server.HostPath("/a.zip");
    const ProcessResult masked = RunProbe({QString::fromStdString(withUser)});
    EXPECT_EQ(masked.exitCode, 0) << masked.err;
    EXPECT_EQ(masked.out, "1234 http://user:***@" + server.HostPath("/a.zip") + "\n");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos);
}

// SIGTERM is the Stop button: the probe in flight is abandoned and the command ends at once,
// after the lines of the URLs already probed.
TEST_F(ProbeCliTest, SignalStopsTheProbeInFlight) {
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    server.Script("/silent", silent);
    QProcess process;
    process.start(DOVREX_CLI_PATH, QStringList{"probe", Url("/a.zip"), Url("/silent"), Url("/page.html")});
    QElapsedTimer waited;
    waited.start();
    while (server.RequestLines().size() < 2 && waited.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_EQ(server.RequestLines().size(), 2u);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "1234 " + server.Url("/a.zip") + "\n");
    EXPECT_EQ(process.readAllStandardError().toStdString(), "dovrex-cli probe: stopped\n");
    EXPECT_EQ(server.RequestLines().size(), 2u);
}

// The web commands run in dovrex-cli-web, found beside dovrex-cli (or in the installed helper
// folder). Without it each web command fails with the cause; the local commands still run.
TEST(WebProgramHandOver, WebCommandsWithoutTheirProgramFailWithTheCause) {
    TempDir dir;
    const std::string cli = dir.File("dovrex-cli");
    ASSERT_TRUE(QFile::copy(DOVREX_CLI_PATH, QString::fromStdString(cli)));
    const std::string web = dir.Write("web.fls", "\"Type\",4\r\n\"http://127.0.0.1:9/a\",\"1\",\"1\"\r\n");
    const std::string sample = dir.Write("sample.txt", "abc");
    const std::vector<std::vector<std::string>> webCommands = {
        {"probe", "http://127.0.0.1:9/a"}, {"links", web}, {"scan", web}, {"probe", "--help"}};
    for (const auto& args : webCommands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliOutcome run = RunCliProgram(cli.c_str(), args, dir.File("home"));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(
            run.err.find("the program of the web commands, dovrex-cli-web, is not installed (looked for " +
                         dir.File("dovrex-cli-web")),
            std::string::npos)
            << run.err;
    }
    const CliOutcome local = RunCliProgram(cli.c_str(), {"dvxn", sample}, dir.File("home"));
    EXPECT_EQ(local.status, 0) << local.err;
    EXPECT_EQ(local.out.rfind("3 ", 0), 0u) << local.out;
}
