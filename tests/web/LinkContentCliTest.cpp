#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "support/CliProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "web/LinkContentJournal.h"

namespace {

TEST(LinkContentDiffersTest, OnlyAStampBothHaveAndThatDiffersIsAChange) {
    struct Case {
        LinkContentStamp kept, fresh;
        bool differs;
    };
    const Case cases[] = {
        {{"10", "\"a\"", "", ""}, {"10", "\"b\"", "", ""}, true},
        {{"10", "\"a\"", "", ""}, {"10", "\"a\"", "", ""}, false},
        {{"10", "", "Mon, 01 Jan 2024 00:00:00 GMT", ""},
         {"10", "", "Tue, 02 Jan 2024 00:00:00 GMT", ""},
         true},
        {{"10", "", "", "AA"}, {"10", "", "", "BB"}, true},
        // A server that stops sending a validator tells nothing by it.
        {{"10", "\"a\"", "", ""}, {"10", "", "", ""}, false},
        {{"10", "", "", ""}, {"10", "\"a\"", "Mon, 01 Jan 2024 00:00:00 GMT", "AA"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkContentDiffers(c.kept, c.fresh), c.differs) << c.kept.etag << c.fresh.etag;
}

// dovrex-cli scan --content of a type 4 list against the scripted server on 127.0.0.1.
class LinkContentCliTest : public ::testing::Test {
protected:
    void SetUp() override { ClearProxyEnvironment(); }

    CliOutcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    // Ten bytes each time; the validators and the page's body as the round gives them.
    void Serve(const std::string& etag, const std::string& modified, const std::string& page) {
        server.Script("/etag.bin", HttpReply::Make(200, {"Content-Length: 10", "ETag: " + etag}));
        server.Script("/mod.bin", HttpReply::Make(200, {"Content-Length: 10", "Last-Modified: " + modified}));
        server.Script("/same.bin", HttpReply::Make(200, {"Content-Length: 10", "ETag: \"same\""}));
        // No size announced: the body is downloaded to count it, and hashed on the way.
        server.Script("/page.html", HttpReply::Make(200, {"Content-Type: text/html"}, page));
    }

    std::string List() {
        return Header(4) + WebRow(server.Url("/etag.bin"), "10", "10") +
               WebRow(server.Url("/mod.bin"), "10", "10") + WebRow(server.Url("/same.bin"), "10", "10") +
               WebRow(server.Url("/page.html"), "10", "10");
    }

    std::string Changed(const std::string& path) const {
        return "changed: " + server.Url(path) + " (content, same size 10)\n";
    }

    ScriptedHttpServer server;
    TempDir dir;
    TempDir home;
};

TEST_F(LinkContentCliTest, ASameSizeChangeIsToldByTheStampsTheJournalKept) {
    const std::string fls = dir.Write("site.fls", List());
    Serve("\"a\"", "Mon, 01 Jan 2024 00:00:00 GMT", "<p>one</p>");
    // The first scan keeps the stamps: it has nothing to compare them with.
    const CliOutcome first = Cli({"scan", "-q", "--content", fls});
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    EXPECT_EQ(first.out, "");
    ASSERT_TRUE(std::filesystem::exists(fls + ".journal"));

    Serve("\"b\"", "Tue, 02 Jan 2024 00:00:00 GMT", "<p>two</p>");
    const std::string expected = Changed("/etag.bin") + Changed("/mod.bin") + Changed("/page.html");
    // A check reads the journal and keeps it: it tells the same each time.
    for (int round = 0; round < 2; ++round) {
        const CliOutcome check = Cli({"scan", "-q", "--check", "--content", fls});
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_EQ(check.out, expected);
    }
    const CliOutcome json = Cli({"scan", "--check", "--content", "--json", fls});
    EXPECT_NE(json.out.find("\"cause\":\"content\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"changed\":3"), std::string::npos) << json.out;

    // A scan accepts the new stamps; the list itself, whose sizes are the same, is not rewritten.
    const std::string before = TempDir::Read(fls);
    const CliOutcome accepted = Cli({"scan", "-q", "--content", fls});
    EXPECT_EQ(accepted.status, 1) << accepted.err;
    EXPECT_EQ(accepted.out, expected);
    EXPECT_EQ(TempDir::Read(fls), before);
    const CliOutcome again = Cli({"scan", "-q", "--content", fls});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");

    // Without --content the stamps are neither read nor changed.
    Serve("\"c\"", "Tue, 02 Jan 2024 00:00:00 GMT", "<p>two</p>");
    EXPECT_EQ(Cli({"scan", "-q", fls}).status, 0);
    EXPECT_EQ(Cli({"scan", "-q", "--check", "--content", fls}).out, Changed("/etag.bin"));
}

TEST_F(LinkContentCliTest, WithoutAUsableJournalTheOptionIsRefusedBeforeAnyRequest) {
    Serve("\"a\"", "Mon, 01 Jan 2024 00:00:00 GMT", "<p>one</p>");
    const std::string fls = dir.Write("site.fls", List());
    const std::string prefix =
        "dovrex-cli scan: --content keeps the links' stamps in the list's journal, and the journal " + fls +
        ".journal ";
    // A check has nothing to compare with.
    const CliOutcome check = Cli({"scan", "--check", "--content", fls});
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, prefix + "is missing (a scan without --check makes it)\n");
    EXPECT_FALSE(std::filesystem::exists(fls + ".journal"));
    // A journal that cannot be made.
    std::filesystem::create_directory(fls + ".journal");
    const CliOutcome scan = Cli({"scan", "--content", fls});
    EXPECT_EQ(scan.status, 2);
    EXPECT_EQ(scan.err.rfind(prefix + "cannot be written (", 0), 0u) << scan.err;
    EXPECT_TRUE(server.RequestLines().empty());
    EXPECT_EQ(TempDir::Read(fls), List());

    // A local list compares contents by their DVXN.
    const std::string local = dir.Write("local.fls", Header(2) + Q({"/nonexistent", "1", "1", "", ""}));
    const CliOutcome localScan = Cli({"scan", "--content", local});
    EXPECT_EQ(localScan.status, 2);
    EXPECT_NE(localScan.err.find("--content is for type 4 files"), std::string::npos) << localScan.err;
}

}  // namespace
