// dovrex-cli as an audit tool: the findings named on standard output, scan --check that reports
// without accepting, JSON Lines for machines and -q for timers.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/JsonLinesOf.h"
#include "support/ListDigest.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace {
using Outcome = CliOutcome;

const std::string kEmptyDvxn = "D41D8CD98F00B204E9800998ECF8427E";

std::string Text(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}

class AuditCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = dir.File("tree/");
        dir.Write("tree/a.txt", "abc");
        dir.Write("tree/b.txt", "bb");
        dir.Write("tree/c.txt", "cc");
        dir.Write("tree/d.txt", "dd");
        fls = dir.File("list.fls");
        ASSERT_EQ(Cli({"create", tree, dir.File("made.fls")}).status, 0);
        // The rows in the order of their names, whatever order the folder lists them in.
        const std::string made = TempDir::Read(dir.File("made.fls"));
        const std::size_t header = made.find('\n') + 1;
        std::vector<std::string> rows;
        for (std::size_t at = header; at < made.size();) {
            const std::size_t end = made.find('\n', at) + 1;
            rows.push_back(made.substr(at, end - at));
            at = end;
        }
        std::sort(rows.begin(), rows.end());
        std::string sorted = made.substr(0, header);
        for (const std::string& row : rows)
            sorted += row;
        dir.Write("list.fls", sorted);
        std::filesystem::remove(dir.File("made.fls"));
    }

    Outcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }
    std::string LogPath() const { return home.File("Documents/Calvenor/Dovrex_lastscan.log"); }

    // a.txt grows, b.txt keeps its size with other bytes, c.txt is gone.
    void Change() {
        dir.Write("tree/a.txt", "abcd");
        dir.Write("tree/b.txt", "xy");
        std::filesystem::remove(tree + "c.txt");
    }

    TempDir dir;
    TempDir home;
    std::string tree;
    std::string fls;
};
}  // namespace

TEST_F(AuditCliTest, CheckNamesEveryFindingAndKeepsFailingUntilAScanAccepts) {
    Change();
    const std::string listed = TempDir::Read(fls);
    const std::string findings = "changed: " + tree + "a.txt (size 3 -> 4)\nchanged: " + tree +
                                 "b.txt (content, same size 2)\nremoved: " + tree + "c.txt\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::remove(LogPath());
        const Outcome check = Cli({"scan", "--check", "--no-new-files", fls});
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_NE(check.out.find(findings), std::string::npos) << check.out;
        EXPECT_TRUE(check.out.ends_with("2 changed, 1 removed.\n" + DigestLine(fls))) << check.out;
        EXPECT_EQ(TempDir::Read(fls), listed);
        // The log is the scan's own: the three rows, fresh values first.
        EXPECT_TRUE(TempDir::Read(LogPath()).starts_with(LogHead(2, 3, 1, 4))) << TempDir::Read(LogPath());
    }
    // Quiet: the findings alone, for a timer's journal.
    const Outcome quiet = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, findings);
    EXPECT_EQ(quiet.err, "");

    // A plain scan accepts the new values; the missing file stays a finding.
    EXPECT_EQ(Cli({"scan", fls}).status, 1);
    EXPECT_NE(TempDir::Read(fls), listed);
    Outcome after = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.out, "removed: " + tree + "c.txt\n");
    dir.Write("tree/c.txt", "cc");
    EXPECT_EQ(Cli({"scan", "-q", fls}).status, 1);  // c.txt is back: "ERROR" -> 2 bytes, accepted
    after = Cli({"scan", "-qj1", "--check", fls});
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.err, "");
}

// Most files gone: the check names them as removed and fails as for any finding; only a scan
// that would write asks first (and refuses without --yes).
TEST_F(AuditCliTest, ACheckReportsAListMostlyGoneWithoutRefusing) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        std::filesystem::remove(tree + name);
    const std::string listed = TempDir::Read(fls);
    const Outcome check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out,
              "removed: " + tree + "a.txt\nremoved: " + tree + "b.txt\nremoved: " + tree + "c.txt\n");
    EXPECT_EQ(check.err, "");
    const Outcome scan = Cli({"scan", "-q", fls});
    EXPECT_EQ(scan.status, 2);
    EXPECT_NE(scan.err.find("give --yes"), std::string::npos) << scan.err;
    EXPECT_EQ(TempDir::Read(fls), listed);
}

// A list that keeps the folder it was made from is checked for new files there by default; an
// older list is not, unless asked.
TEST_F(AuditCliTest, ACheckLooksForNewFilesInTheFolderTheListWasMadeFrom) {
    dir.Write("tree/sub/added.txt", "n");
    Outcome check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out, "new: " + tree + "sub/added.txt\n");
    check = Cli({"scan", "-q", "--check", "--no-new-files", fls});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(Cli({"scan", "--check", "--new-files", tree, "--no-new-files", fls}).status, 2);

    // The same list without its root row, as lists were made before they kept it.
    const std::string listed = TempDir::Read(fls);
    const std::size_t root = listed.find("\"#dovrex:root=" + tree + "\"");
    ASSERT_NE(root, std::string::npos) << listed;
    const std::string old =
        dir.Write("old.fls", listed.substr(0, root) + listed.substr(listed.find('\n', root) + 1));
    check = Cli({"scan", "-q", "--check", old});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    check = Cli({"scan", "-q", "--check", "--new-files", tree, old});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "new: " + tree + "sub/added.txt\n");

    // The folder gone: every row is removed, and no walk is tried.
    std::filesystem::remove_all(tree);
    check = Cli({"scan", "-q", "--check", fls});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err,
              "dovrex-cli scan: no new files looked for: the list's folder " + tree + " is not a folder\n");
}

// A list from before empty files were measured holds "ERROR" for them: a check keeps failing
// on it until one plain scan takes the measured values.
TEST_F(AuditCliTest, OldErrorRowsOfEmptyFilesFailTheCheckUntilAccepted) {
    dir.Write("tree/empty", "");
    const std::string old =
        dir.Write("old.fls", Header(2) + Q({tree + "empty", "ERROR", "ERROR", "ERROR", "ERROR"}));
    for (int run = 0; run < 2; ++run) {
        const Outcome check = Cli({"scan", "--check", "--quiet", old});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, "changed: " + tree + "empty (size ERROR -> 0)\n");
    }
    EXPECT_EQ(Cli({"scan", old}).status, 1);
    EXPECT_EQ(Cli({"scan", "--check", old}).status, 0);
}

TEST_F(AuditCliTest, ScanJsonLinesCarryEveryFindingThenTheSummary) {
    Change();
    // A name that is no UTF-8: given escaped in "path" and exactly in "path_base64".
    const std::string oddName = std::string("n\xFF") + "\\.txt";
    dir.Write("tree/" + oddName, "n");
    const Outcome r = Cli({"scan", "--check", "--json", "--new-files", tree, fls});
    ASSERT_EQ(r.status, 1) << r.err;
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;

    EXPECT_EQ(Text(lines[0], "kind"), "changed");
    EXPECT_EQ(Text(lines[0], "path"), tree + "a.txt");
    EXPECT_EQ(lines[0].value("old_size").toInteger(), 3);
    EXPECT_EQ(lines[0].value("new_size").toInteger(), 4);
    EXPECT_EQ(Text(lines[0], "old_dvxn"), kAbc);
    EXPECT_EQ(Text(lines[0], "cause"), "size");
    EXPECT_FALSE(lines[0].contains("path_base64"));

    EXPECT_EQ(Text(lines[1], "cause"), "content");
    EXPECT_EQ(lines[1].value("old_size"), lines[1].value("new_size"));
    EXPECT_NE(Text(lines[1], "old_dvxn"), Text(lines[1], "new_dvxn"));

    EXPECT_EQ(Text(lines[2], "kind"), "removed");
    EXPECT_EQ(Text(lines[2], "path"), tree + "c.txt");
    EXPECT_TRUE(lines[2].value("cause").isNull());
    EXPECT_EQ(lines[2].value("old_size").toInteger(), 2);
    EXPECT_TRUE(lines[2].value("new_size").isNull());
    EXPECT_TRUE(lines[2].value("new_dvxn").isNull());

    EXPECT_EQ(Text(lines[3], "kind"), "new");
    EXPECT_EQ(Text(lines[3], "path"), tree + "n\\xFF\\\\.txt");
    EXPECT_EQ(QByteArray::fromBase64(lines[3].value("path_base64").toString().toLatin1()).toStdString(),
              tree + oddName);
    EXPECT_TRUE(lines[3].value("cause").isNull());

    const QJsonObject& summary = lines[4];
    EXPECT_EQ(Text(summary, "kind"), "summary");
    EXPECT_EQ(Text(summary, "command"), "scan");
    EXPECT_EQ(summary.value("exit_status").toInt(), 1);
    EXPECT_EQ(Text(summary, "fls"), fls);
    EXPECT_EQ(Text(summary, "fls_sha256"), *FileSha256(fls));
    EXPECT_EQ(Text(summary, "log"), LogPath());
    EXPECT_EQ(summary.value("fls_rewritten").toBool(true), false);
    const QJsonObject counts = summary.value("counts").toObject();
    EXPECT_EQ(counts.value("changed").toInt(), 2);
    EXPECT_EQ(counts.value("error").toInt(), 0);
    EXPECT_EQ(counts.value("removed").toInt(), 1);
    EXPECT_EQ(counts.value("new").toInt(), 1);
    EXPECT_EQ(r.err, "");
    std::filesystem::remove(tree + oddName);  // the temporary folder's clean-up reads names as UTF-8
}

// Each command with --json: every line parses, the last is the summary with the status.
TEST_F(AuditCliTest, EveryCommandWritesJsonLines) {
    Change();
    dir.Write("tree/new.txt", "n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::size_t rows;  // objects before the summary
    };
    const Case cases[] = {
        {{"new", "--json", tree, fls}, 1, 1},  {{"dvxn", "--json", tree + "a.txt", tree + "c.txt"}, 1, 2},
        {{"show", "--json", fls}, 0, 0},       {{"show", "--json", "--errors", fls}, 0, 0},
        {{"scan", "--json", "-q", fls}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::vector<QJsonObject> lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), c.rows + 1) << r.out;
        EXPECT_EQ(Text(lines.back(), "kind"), "summary");
        EXPECT_EQ(Text(lines.back(), "command"), c.args[0]);
        EXPECT_EQ(lines.back().value("exit_status").toInt(), c.status);
    }
    const std::vector<QJsonObject> dvxn =
        JsonLines(Cli({"dvxn", "--json", tree + "a.txt", tree + "c.txt"}).out);
    ASSERT_EQ(dvxn.size(), 3u);
    EXPECT_EQ(dvxn[0].value("size").toInteger(), 4);
    EXPECT_EQ(Text(dvxn[1], "kind"), "error");
    EXPECT_EQ(Text(dvxn[1], "cause"), "no such file");
    // The scan accepted the values above: the error row is now in the list.
    const std::vector<QJsonObject> errors = JsonLines(Cli({"show", "--json", "--errors", fls}).out);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(Text(errors[0], "path"), tree + "c.txt");
    EXPECT_EQ(Text(errors[0], "kind"), "error");
    const std::vector<QJsonObject> facts = JsonLines(Cli({"show", "--json", fls}).out);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].value("rows").toInt(), 4);
    EXPECT_EQ(facts[0].value("errors").toInt(), 1);
}

TEST_F(AuditCliTest, WebCheckNamesTheCauseOfEachLinkError) {
    ScriptedHttpServer server;
    server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(1234, 'a')));
    server.Script("/b.zip", HttpReply::Ok("application/zip", std::string(20, 'b')));
    const std::string web = dir.Write("web.fls", Header(4) + Q({server.Url("/a.zip"), "1234", "1234"}) +
                                                     Q({server.Url("/b.zip"), "10", "10"}) +
                                                     Q({server.Url("/gone.zip"), "5", "5"}));
    const std::string listed = TempDir::Read(web);
    const std::string findings = "changed: " + server.Url("/b.zip") +
                                 " (size 10 -> 20)\nerror: " + server.Url("/gone.zip") +
                                 " (HTTP status 404)\n";
    for (int run = 0; run < 2; ++run) {
        const Outcome r = Cli({"scan", "-qj2", "--check", web});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, findings);
        EXPECT_EQ(TempDir::Read(web), listed);
    }
    const Outcome json = Cli({"scan", "--json", "--check", web});
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(Text(lines[1], "url"), server.Url("/gone.zip"));
    EXPECT_EQ(Text(lines[1], "cause"), "HTTP status 404");
    EXPECT_EQ(lines[2].value("exit_status").toInt(), 1);

    // links: the clipboard's rules, the same findings.
    const Outcome links = RunCliProgram(DOVREX_CLI_PATH, {"links", "--json"}, home.Path(), {},
                                        server.Url("/a.zip") + "\n" + server.Url("/gone.zip") + "\n");
    EXPECT_EQ(links.status, 1) << links.err;
    const std::vector<QJsonObject> linked = JsonLines(links.out);
    ASSERT_EQ(linked.size(), 2u) << links.out;
    EXPECT_EQ(Text(linked[0], "cause"), "HTTP status 404");
    EXPECT_EQ(Text(linked[1], "command"), "links");
    EXPECT_EQ(linked[1].value("counts").toObject().value("error").toInt(), 1);

    const Outcome probe = Cli({"probe", "--json", server.Url("/a.zip"), server.Url("/gone.zip")});
    EXPECT_EQ(probe.status, 1);
    const std::vector<QJsonObject> probed = JsonLines(probe.out);
    ASSERT_EQ(probed.size(), 3u) << probe.out;
    EXPECT_EQ(probed[0].value("size").toInteger(), 1234);
    EXPECT_EQ(Text(probed[1], "kind"), "error");
    EXPECT_EQ(Text(probed[1], "cause"), "HTTP status 404");
}
