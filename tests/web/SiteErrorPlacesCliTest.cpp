/*
 * Runs the command-line program against a scripted HTTP server and checks that a site list made or
 * renewed by a crawl keeps, in a journal file beside the list, the page and line where each broken
 * link was found, and that a later scan prints those places on standard error. The fixture scripts
 * a two-page site with three links to an unscripted page, gives each test fresh temporary
 * directories for the list and for home, and builds the expected error lines. Further tests cover
 * a journal that cannot be made and the checking of link fragments.
 */
#include <QJsonArray>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/JsonLinesOf.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace {

// The places of a site list's broken links, kept by create --site and new --site in the list's
// journal and named by a later scan; a small site on the scripted server on 127.0.0.1.
class SiteErrorPlacesCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyEnvironment();
        Page("/index.html",
             "<html>\n<a href=gone.html>x</a>\n<a href=gone.html>y</a>\n<a href=p.html>p</a>\n</html>");
        Page("/p.html", "<html><a href=gone.html>z</a></html>");
    }

    // Tests call this again after SetUp to change a page before a later crawl.
    void Page(const std::string& path, const std::string& html) {
        server.Script(path, HttpReply::Ok("text/html", html));
    }

    CliOutcome Cli(const std::vector<std::string>& args) {
        // The home directory passed is the fixture's own, apart from the directory holding the
        // list.
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    std::string FoundOn(const std::string& command, const std::string& page, int line) const {
        // For example FoundOn("scan", "/p.html", 1) gives "dovrex-cli scan: error:
        // <server>/gone.html (HTTP status 404) found on <server>/p.html:1" and a newline.
        return "dovrex-cli " + command + ": error: " + server.Url("/gone.html") +
               " (HTTP status 404) found on " + server.Url(page) + ":" + std::to_string(line) + "\n";
    }

    ScriptedHttpServer server;
    TempDir dir;
    TempDir home;
};

TEST_F(SiteErrorPlacesCliTest, AScanOfTheSiteListNamesThePagesTheCrawlFoundItsBrokenLinksOn) {
    const std::string fls = dir.File("site.fls");
    const CliOutcome create = Cli({"create", "--site", server.Url("/index.html"), fls});
    // Status 1 because the crawl met a broken link; the create run already names the places on
    // standard error.
    ASSERT_EQ(create.status, 1) << create.err;
    const std::string places =
        FoundOn("scan", "/index.html", 2) + FoundOn("scan", "/index.html", 3) + FoundOn("scan", "/p.html", 1);
    EXPECT_NE(create.err.find(FoundOn("create", "/p.html", 1)), std::string::npos) << create.err;

    const CliOutcome scan = Cli({"scan", "-q", fls});
    EXPECT_EQ(scan.status, 1) << scan.err;
    // The finding on standard output is as every scan gives it; the places follow on standard error.
    EXPECT_EQ(scan.out, "error: " + server.Url("/gone.html") + " (HTTP status 404)\n");
    EXPECT_EQ(scan.err, places);

    const CliOutcome json = Cli({"scan", "--check", "--json", fls});
    bool seen = false;
    for (const QJsonObject& line : JsonLines(json.out)) {
        if (line.value("kind").toString() != "error")
            continue;
        seen = true;
        const QJsonArray found = line.value("found_on").toArray();
        ASSERT_EQ(found.size(), 3) << json.out;
        EXPECT_EQ(found[1].toObject().value("url").toString().toStdString(), server.Url("/index.html"));
        EXPECT_EQ(found[1].toObject().value("line").toInt(), 3);
        EXPECT_EQ(found[2].toObject().value("url").toString().toStdString(), server.Url("/p.html"));
        EXPECT_EQ(line.value("found_on_more").toInt(), 0);
    }
    EXPECT_TRUE(seen) << json.out;

    // new --site crawls again: the places it finds replace those kept.
    Page("/index.html", "<html>\n\n\n<a href=p.html>p</a>\n<a href=gone.html>x</a></html>");
    const CliOutcome again = Cli({"new", "--site", fls});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Cli({"scan", "-q", "--check", fls}).err,
              FoundOn("scan", "/index.html", 5) + FoundOn("scan", "/p.html", 1));

    // A list without its journal is scanned as before.
    std::filesystem::copy_file(fls, dir.File("copy.fls"));
    const CliOutcome copy = Cli({"scan", "-q", dir.File("copy.fls")});
    // Still status 1 for the broken link, but with no journal no places are printed.
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.err, "");
}

TEST_F(SiteErrorPlacesCliTest, AJournalThatCannotBeMadeLeavesNoList) {
    const std::string fls = dir.File("site.fls");
    // A directory at the journal's path stops the journal being made; status 2 follows and the
    // list file must not exist.
    std::filesystem::create_directory(fls + ".journal");
    const CliOutcome create = Cli({"create", "--site", server.Url("/index.html"), fls});
    EXPECT_EQ(create.status, 2);
    EXPECT_NE(create.err.find("dovrex-cli create: the journal " + fls + ".journal cannot be"),
              std::string::npos)
        << create.err;
    EXPECT_NE(create.err.find("; nothing was written\n"), std::string::npos) << create.err;
    EXPECT_FALSE(std::filesystem::exists(fls));
}

TEST_F(SiteErrorPlacesCliTest, CheckAnchorsNamesTheLinksToAnAnchorNoElementHas) {
    Page("/index.html",
         "<html><p id=self>\n<a href=a.html#here>ok</a>\n<a href=a.html#gone>bad</a>\n"
         "<a href=#self>self</a> <a href=a.html#caf%C3%A9>decoded</a> <a href=a.html#top>top</a>\n"
         "<a href=#nowhere>x</a></html>");
    Page("/a.html",
         "<html><h1 id=here>x</h1><a name=\"caf\xC3\xA9\">y</a><a href=index.html#gone>z</a></html>");
    const auto missing = [this](const std::string& command, const std::string& link, const std::string& page,
                                int line) {
        return "dovrex-cli " + command + ": error: " + server.Url(link) + " (missing anchor) found on " +
               server.Url(page) + ":" + std::to_string(line) + "\n";
    };
    const std::string fls = dir.File("site.fls");
    const CliOutcome create =
        Cli({"create", "--site", server.Url("/index.html"), "--crawl", "--check-anchors", fls});
    EXPECT_EQ(create.status, 1) << create.err;
    EXPECT_EQ(create.err, missing("create", "/a.html#gone", "/index.html", 3) +
                              missing("create", "/index.html#gone", "/a.html", 1) +
                              missing("create", "/index.html#nowhere", "/index.html", 5));
    EXPECT_NE(create.out.find(", 3 missing anchors\n"), std::string::npos) << create.out;
    // The list holds the pages, not the links' fragments.
    EXPECT_EQ(TempDir::Read(fls).find('#' + std::string("gone")), std::string::npos);

    // Renewing with the option in JSON gives one error per missing anchor, each found on a single
    // page.
    const CliOutcome json = Cli({"new", "--site", "--check-anchors", "--json", fls});
    int seen = 0;
    for (const QJsonObject& line : JsonLines(json.out)) {
        if (line.value("kind").toString() != "error")
            continue;
        ++seen;
        EXPECT_EQ(line.value("cause").toString(), "missing anchor");
        EXPECT_EQ(line.value("found_on").toArray().size(), 1);
    }
    EXPECT_EQ(seen, 3) << json.out;

    // Without the option no fragment is judged.
    const CliOutcome plain =
        Cli({"create", "--site", server.Url("/index.html"), "--crawl", dir.File("plain.fls")});
    // Same site without --check-anchors: status 0 and nothing on standard error.
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
}

}  // namespace
