/*
 * End-to-end tests that run the command-line program as a child process and check its site
 * commands, "create --site" and "new --site", against a small site on a local nginx or a scripted
 * HTTP server. They also cover the options that go with these commands. The fixture writes every
 * page into nginx's root in SetUp and records each body's byte size under its URL path, so Row can
 * build the exact list line a served file should give. Each test runs the program and checks four
 * things: its exit status, its standard output and error (text or JSON lines), the list file it
 * writes, and the server's access log or recorded requests. Tests outside the fixture build their
 * own ScriptedHttpServer and temporary folders.
 */
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "support/CliProcess.h"
#include "support/FlsText.h"
#include "support/GzipOf.h"
#include "support/JsonLinesOf.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace {
// GCC says so with __SANITIZE_*__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// True when address or thread sanitizer instrumentation is compiled in; the memory test then
// returns before its peak check.
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
// A compiler with neither the GCC macros nor __has_feature counts as unsanitized, so the memory
// bound is checked there.
constexpr bool kSanitizedBuild = false;
#endif

std::string UrlSet(const std::vector<std::string>& urls) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const std::string& url : urls)
        xml += "<url><loc>" + url + "</loc></url>\n";
    return xml + "</urlset>\n";
}

// dovrex-cli create --site against a small site on nginx: pages that link each other in a cycle,
// a sitemap index with a gzip part, a robots.txt with a folder disallowed, a link to another
// host, a fragment, "../" links, a <base>, a 404 link and a redirect within the host.
class SiteCrawlCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProxyEnvironment();
        // ASSERT ends SetUp at once if the server failed to start, so no test runs against a root
        // that was never served.
        ASSERT_TRUE(nginx.Start()) << nginx.Error();
        // The star group shuts everything; ours opens all but the private folder, one page aside.
        Serve("robots.txt",
              "User-agent: *\nDisallow: /\n\nUser-agent: Dovrex\nDisallow: /site/private/\n"
              "Allow: /site/private/open.html\n");
        // The start page packs one case into each link: a.html twice (the fragment must not make a
        // second row), a disallowed and an allowed private page, an absolute link whose host is
        // written as localhost so it counts as another site (a row only with --external), a 404, a
        // folder without its slash that nginx redirects, and a mailto link that never becomes a
        // row.
        Serve("site/index.html",
              "<html><head><link rel=stylesheet href=style.css><script src=\"app.js\"></script></head><body>"
              "<a href=\"a.html\">a</a> <a href=\"a.html#part\">a again</a> <img src=img/logo.png>"
              "<a href=\"private/secret.html\">no</a> <a href=\"private/open.html\">yes</a>"
              "<a href=\"http://localhost:" +
                  std::to_string(nginx.Port()) +
                  "/site/ext.zip\">elsewhere</a> <a href=\"missing.html\">gone</a>"
                  "<a href=\"docs\">moved</a> <a href=\"mailto:someone@example.com\">mail</a></body></html>");
        // Linking back to index.html closes the cycle; the crawl must list each page once.
        Serve("site/a.html",
              "<html><body><a href=\"b/b.html\">b</a> <a href=\"index.html\">home</a></body></html>");
        // From /site/b/, "../../outside.html" climbs above /site/ to /outside.html, which the
        // crawl test still lists. The raw UTF-8 name is listed percent-encoded as caf%C3%A9.txt.
        Serve("site/b/b.html",
              "<html><body><a href=\"../a.html\">back</a> <a href=\"../files/x%20y.bin\">x y</a>"
              "<a href=\"../files/caf\xC3\xA9.txt\">caf\xC3\xA9</a> <a href=\"../../outside.html\">out</a>"
              "</body></html>");
        // The <base> makes "d.zip" resolve to /site/deep/d.zip, not /site/docs/d.zip; the expected
        // list has the deep path only.
        Serve("site/docs/index.html",
              "<html><head><base href=\"/site/deep/\"></head><body><a href=\"d.zip\">d</a></body></html>");
        // Bodies get distinct lengths (4321, 77, 1000, 55, ...) so a row carrying the wrong size
        // would not match by accident.
        Serve("site/deep/d.zip", std::string(4321, 'd'));
        Serve("site/private/secret.html", "secret");
        Serve("site/private/open.html", "<html>open</html>");
        Serve("site/img/logo.png", std::string(77, 'p'));
        Serve("site/style.css", "body{}");
        Serve("site/app.js", "var a;");
        Serve("site/files/x y.bin", std::string(1000, 'x'));
        Serve("site/files/caf\xC3\xA9.txt", "caf\xC3\xA9");
        Serve("site/ext.zip", std::string(55, 'e'));
        Serve("outside.html", "<html>outside</html>");
        // Listed only by the sitemap. No expected list has a row or an error for never-read.html,
        // so a page known only from the sitemap is not read for links.
        Serve("site/only-in-sitemap.html", "<html><a href=\"never-read.html\">x</a></html>");
        Serve("site/sm/listed.txt", "listed in the gzip part");
        // A sitemap index with two parts, one plain and one gzip-compressed, so both forms must be
        // fetched and read.
        Serve(
            "site/sitemap.xml",
            "<?xml version=\"1.0\"?>\n<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "<sitemap><loc>" +
                nginx.Url("/site/sitemap-a.xml") + "</loc></sitemap>\n<sitemap><loc>" +
                nginx.Url("/site/sitemap-b.xml.gz") + "</loc></sitemap>\n</sitemapindex>\n");
        // The sitemap names the robots-disallowed secret page; it stays out of every list and is
        // what "1 left out by robots.txt" counts.
        Serve("site/sitemap-a.xml",
              UrlSet({nginx.Url("/site/index.html"), nginx.Url("/site/only-in-sitemap.html"),
                      nginx.Url("/site/private/secret.html")}));
        // Written with WriteFile instead of Serve, so sizes gets no entry; no test builds a Row
        // for a sitemap file.
        nginx.WriteFile("site/sitemap-b.xml.gz", GzipOf(UrlSet({nginx.Url("/site/sm/listed.txt")})));
        // A site without a sitemap: crawled, below its start folder only.
        Serve("other/start.html",
              "<html><a href=\"sub/page.html\">sub</a> <a href=\"../site/a.html\">beside</a></html>");
        // A chain start -> page -> deeper -> deepest, one link per step, so each --depth value
        // cuts it at a known place.
        Serve("other/sub/page.html", "<html><a href=\"deeper.html\">deeper</a></html>");
        Serve("other/sub/deeper.html", "<html><a href=\"deepest.html\">deepest</a></html>");
        Serve("other/sub/deepest.html", "<html>end</html>");
    }

    // Writes a body under nginx's root and records its length as decimal text, keyed by "/" plus
    // the path. For example, Serve("site/app.js", "var a;") stores sizes["/site/app.js"] = "6".
    // Serving the same path again replaces both the file and the size, which the later tests rely
    // on when they change the site between runs.
    void Serve(const std::string& path, const std::string& bytes) {
        nginx.WriteFile(path, bytes);
        sizes["/" + path] = std::to_string(bytes.size());
    }

    // Each run gets the fixture's own temporary home folder, so state the program keeps under home
    // does not leak between tests.
    CliOutcome Cli(const std::vector<std::string>& args) {
        return RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
    }

    // The row of a served file; the URL's path as the list writes it.
    std::string Row(const std::string& urlPath, const std::string& file = {}) const {
        // `file` is needed when the URL path differs from the served file, as with
        // Row("/site/docs", "/site/docs/index.html") or an escaped name. sizes.at throws for a
        // path never served, which fails the test instead of building a wrong row.
        const std::string size = sizes.at(file.empty() ? urlPath : file);
        // The same size goes into both size columns, as every expected row of a served file has
        // it.
        return WebRow(nginx.Url(urlPath), size, size);
    }
    // A settings row the list starts with: the setting text in the first field and "#" in the
    // other two.
    static std::string Setting(const std::string& text) { return Q({"#dovrex:" + text, "#", "#"}); }

    NginxServer nginx;
    TempDir dir;
    TempDir home;
    // URL path -> body length as text, filled only by Serve.
    std::map<std::string, std::string> sizes;
};

TEST_F(SiteCrawlCliTest, CrawlAndSitemapTogetherGiveTheExpectedListByteForByte) {
    const std::string out = dir.File("site.fls");
    // --crawl adds link following to the sitemap, so pages outside the sitemap (a.html, b.html,
    // docs, ...) are listed too.
    const CliOutcome run = Cli({"create", "--site", nginx.Url("/site/index.html"), "--crawl", out});
    // Exit status 1 marks a run that wrote its list but found an errored URL.
    EXPECT_EQ(run.status, 1) << run.err;  // the 404 link
    // Sorted by bytes: "/outside.html" comes before "/site/"; the redirected "docs" is measured
    // where it leads, and the page there is read for links against its <base>.
    const std::string expected =
        Header(4) + Setting("site=" + nginx.Url("/site/index.html")) + Setting("crawl=yes") +
        Setting("depth=5") + Row("/outside.html") + Row("/site/a.html") + Row("/site/app.js") +
        Row("/site/b/b.html") + Row("/site/deep/d.zip") + Row("/site/docs", "/site/docs/index.html") +
        Row("/site/files/caf%C3%A9.txt", "/site/files/caf\xC3\xA9.txt") +
        Row("/site/files/x%20y.bin", "/site/files/x y.bin") + Row("/site/img/logo.png") +
        Row("/site/index.html") + WebRow(nginx.Url("/site/missing.html"), "ERROR", "ERROR") +
        Row("/site/only-in-sitemap.html") + Row("/site/private/open.html") + Row("/site/sm/listed.txt") +
        Row("/site/style.css");
    // The whole file is compared, so order, settings rows and every size must match. The 404 URL
    // gets ERROR in both size columns.
    EXPECT_EQ(TempDir::Read(out), expected);
    // ":1" is the line of index.html holding the link; the page body is a single line.
    EXPECT_NE(run.err.find("dovrex-cli create: error: " + nginx.Url("/site/missing.html") +
                           " (HTTP status 404) found on " + nginx.Url("/site/index.html") + ":1\n"),
              std::string::npos)
        << run.err;
    // The 15 counts every row of the expected list, the ERROR row included.
    EXPECT_EQ(run.out, "15 URLs listed, 1 ERROR, 5 pages read, from the sitemap, 1 left out by robots.txt\n");
}

TEST_F(SiteCrawlCliTest, SitemapAloneListsItsUrlsAndTheStartPage) {
    const std::string out = dir.File("sitemap.fls");
    // Without --crawl only the start URL and the sitemap's URLs are listed. "/site/" is measured
    // as index.html, the file nginx serves for the folder.
    const CliOutcome run = Cli({"create", "--site", nginx.Url("/site/"), "--depth", "2", out});
    EXPECT_EQ(run.status, 0) << run.err;
    // No link is followed, so missing.html is never requested and standard error stays empty.
    EXPECT_EQ(run.err, "");
    // Unlike the crawl run, the list has no crawl=yes row, and the given depth is kept even though
    // nothing is crawled.
    EXPECT_EQ(TempDir::Read(out), Header(4) + Setting("site=" + nginx.Url("/site/")) + Setting("depth=2") +
                                      Row("/site/", "/site/index.html") + Row("/site/index.html") +
                                      Row("/site/only-in-sitemap.html") + Row("/site/sm/listed.txt"));
}

TEST_F(SiteCrawlCliTest, WithoutASitemapItSaysSoAndCrawlsBelowTheStartFolderToTheDepth) {
    const std::string out = dir.File("other.fls");
    // The "--depth=1" form is accepted as well as "--depth 1".
    const CliOutcome run = Cli({"create", "--site", nginx.Url("/other/start.html"), "--depth=1", out});
    EXPECT_EQ(run.status, 0) << run.err;
    // /other/ has no sitemap, so the program reports that and falls back to crawling.
    EXPECT_NE(run.err.find("no sitemap found"), std::string::npos) << run.err;
    // page.html is one link away and read; deeper.html is listed, not read; a.html lies beside.
    EXPECT_EQ(TempDir::Read(out), Header(4) + Setting("site=" + nginx.Url("/other/start.html")) +
                                      Setting("depth=1") + Row("/other/start.html") +
                                      Row("/other/sub/deeper.html") + Row("/other/sub/page.html") +
                                      Row("/site/a.html"));
}

TEST_F(SiteCrawlCliTest, NewSiteNamesWhatAppearedAndWhatWentAndAddsIt) {
    const std::string list = dir.File("other.fls");
    // With depth 1 the list ends with deeper.html, page.html and the a.html beside the folder.
    ASSERT_EQ(Cli({"create", "--site", nginx.Url("/other/start.html"), "--depth", "1", list}).status, 0);
    const std::string before = TempDir::Read(list);
    // A page appears behind a link on a page already known; the link beside the folder goes.
    Serve("other/sub/page.html",
          "<html><a href=\"deeper.html\">deeper</a> <a href=\"fresh file.html\">new</a></html>");
    Serve("other/sub/fresh file.html", "<html>fresh</html>");
    // start.html loses its ../site/a.html link, so a.html becomes "gone".
    Serve("other/start.html", "<html><a href=\"sub/page.html\">sub</a></html>");

    // The site and the depth come from the list.
    const CliOutcome found = Cli({"new", "--site", list});
    // Status 1 here means something new was found. The new URL goes to standard output,
    // percent-encoded, while "gone" lines go to standard error.
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(found.out, nginx.Url("/other/sub/fresh%20file.html") + "\n");
    EXPECT_NE(found.err.find("dovrex-cli new: gone: " + nginx.Url("/site/a.html") + "\n"), std::string::npos)
        << found.err;
    // Without --add the list file is left byte for byte as before.
    EXPECT_EQ(TempDir::Read(list), before);

    const CliOutcome added = Cli({"new", "--site", list, "--add"});
    EXPECT_EQ(added.status, 1) << added.err;
    // --add appends the new row after the existing ones instead of re-sorting the list.
    EXPECT_EQ(TempDir::Read(list),
              before + Row("/other/sub/fresh%20file.html", "/other/sub/fresh file.html"));
    const CliOutcome again = Cli({"new", "--site", list});
    // Once the new URL is in the list, a run finds nothing and returns 0.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    // The URL of --site may be left out before another option too.
    for (const char* option : {"--crawl", "--json"}) {
        // The list's path comes after the option, so --site must take its site from the list
        // instead of the next argument.
        const CliOutcome run = Cli({"new", "--site", option, list});
        EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    }
}

// A list made from a copy of the site names escaped and non-ASCII files as the crawl does.
TEST_F(SiteCrawlCliTest, NewSiteOnAListMadeFromTheFolderFindsNothingNew) {
    // "100%25.txt" is the escaped form of the file name 100%, and the link to the UTF-8 name is
    // left raw, so both must be read the way the folder list writes them.
    Serve("other/sub/page.html",
          "<html><a href=\"na\xC3\xAFve file.html\">x</a> <a href=\"100%25.txt\">y</a></html>");
    Serve("other/sub/na\xC3\xAFve file.html", "<html>naive</html>");
    Serve("other/sub/100%.txt", "percent");
    Serve("other/start.html", "<html><a href=\"sub/page.html\">sub</a></html>");
    const std::string list = dir.File("folder.fls");
    // A type 4 list made from the folder on disk under the /other URL instead of a crawl; the new
    // run must meet the same URL spellings.
    ASSERT_EQ(Cli({"create", "--web", nginx.Url("/other"), nginx.Root() + "other", list}).status, 0);
    const CliOutcome run = Cli({"new", "--site", nginx.Url("/other/start.html"), list});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Empty output proves the crawl and the folder list spell the escaped and non-ASCII names the
    // same way.
    EXPECT_EQ(run.out, "");
}

TEST_F(SiteCrawlCliTest, ExternalLinksBecomeRowsOnlyWhenAsked) {
    const std::string out = dir.File("external.fls");
    const CliOutcome run = Cli(
        {"create", "--site", nginx.Url("/site/index.html"), "--crawl", "--external", "--depth", "0", out});
    // Still status 1: missing.html on the start page is measured even at depth 0.
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string text = TempDir::Read(out);
    const std::string external = "http://localhost:" + std::to_string(nginx.Port()) + "/site/ext.zip";
    // The external URL gets a row with its real size, 55, only because of --external.
    EXPECT_NE(text.find(WebRow(external, "55", "55")), std::string::npos) << text;
    // Depth 0: the start page alone is read, so a.html is listed and b.html is not.
    EXPECT_NE(text.find(Row("/site/a.html")), std::string::npos);
    EXPECT_EQ(text.find("b.html"), std::string::npos);
}

TEST_F(SiteCrawlCliTest, ABadStartFailsWithItsCauseAndWritesNothing) {
    const struct {
        std::string url;
        std::string cause;
    } cases[] = {
        {nginx.Url("/site/missing.html"), "the start page answered 404"},
        {"ftp://127.0.0.1/x", "not an http or https URL"},
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "no answer"},
        {nginx.Url("/site/private/secret.html"), "robots.txt disallows the start page"},
    };
    for (const auto& c : cases) {
        // Every case writes to the same path, so a file left by one case would also fail the next
        // case's exists check.
        const std::string out = dir.File("bad.fls");
        const CliOutcome run = Cli({"create", "--site", c.url, out});
        EXPECT_EQ(run.status, 2) << c.url;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out))) << c.url;
    }
    const std::string existing = dir.Write("existing.fls", "keep");
    // An existing list is never overwritten: status 2, and "keep" is still its content.
    EXPECT_EQ(Cli({"create", "--site", nginx.Url("/site/"), existing}).status, 2);
    EXPECT_EQ(TempDir::Read(existing), "keep");
    // --jobs 0 is refused before any work, again with status 2.
    EXPECT_EQ(Cli({"create", "--site", nginx.Url("/site/"), "--jobs", "0", dir.File("x.fls")}).status, 2);
}

// nginx's TLS port has a self-signed certificate: refused for the crawl's own first request
// unless --insecure, which then covers the measuring too.
TEST_F(SiteCrawlCliTest, AnUntrustedCertificateFailsTheStartUnlessInsecure) {
    const std::string refused = dir.File("refused.fls");
    const CliOutcome run = Cli({"create", "--site", nginx.TlsUrl("/other/start.html"), refused});
    EXPECT_EQ(run.status, 2) << run.err;
    // Without --insecure the start page's certificate is refused, so the start fails and no file
    // is written.
    EXPECT_NE(run.err.find("certificate not trusted"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(refused)));

    const std::string out = dir.File("insecure.fls");
    const CliOutcome insecure =
        Cli({"create", "--site", nginx.TlsUrl("/other/start.html"), "--depth", "1", "--insecure", out});
    EXPECT_EQ(insecure.status, 0) << insecure.err;
    const std::string text = TempDir::Read(out);
    const std::string size = sizes.at("/other/start.html");
    EXPECT_NE(text.find(WebRow(nginx.TlsUrl("/other/start.html"), size, size)), std::string::npos) << text;
    EXPECT_NE(text.find(WebRow(nginx.TlsUrl("/other/sub/deeper.html"), sizes.at("/other/sub/deeper.html"),
                               sizes.at("/other/sub/deeper.html"))),
              std::string::npos)
        << text;
    // No ERROR row means every measured URL also passed under --insecure.
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;

    // new --site keeps the choice per run: without --insecure the same site is refused again.
    EXPECT_EQ(Cli({"new", "--site", out}).status, 2);
    // The insecure choice is not stored in the list; each run must give it again.
    EXPECT_EQ(Cli({"new", "--site", out, "--insecure"}).status, 0);
}

TEST_F(SiteCrawlCliTest, JsonGivesEveryErrorNewAndGoneUrlAndASummary) {
    const std::string site = dir.File("site.fls");
    const CliOutcome created =
        Cli({"create", "--site", nginx.Url("/site/index.html"), "--crawl", "--json", site});
    EXPECT_EQ(created.status, 1) << created.err;
    // The text lines of the errors are the JSON's now: nothing of them on standard error.
    EXPECT_EQ(created.err.find("ERROR"), std::string::npos) << created.err;
    std::vector<QJsonObject> lines = JsonLines(created.out);
    // One error object for missing.html, then the closing summary, in that order.
    ASSERT_EQ(lines.size(), 2u) << created.out;
    EXPECT_EQ(lines[0].value("kind").toString(), "error");
    EXPECT_EQ(lines[0].value("url").toString().toStdString(), nginx.Url("/site/missing.html"));
    EXPECT_EQ(lines[0].value("cause").toString(), "HTTP status 404");
    EXPECT_EQ(lines[1].value("kind").toString(), "summary");
    EXPECT_EQ(lines[1].value("command").toString(), "create");
    EXPECT_EQ(lines[1].value("exit_status").toInt(), 1);
    const QJsonObject counts = lines[1].value("counts").toObject();
    // The same counts the text summary of the crawl test gives: 15 listed, 1 error, 1 left out by
    // robots.
    EXPECT_EQ(counts.value("listed").toInt(), 15);
    EXPECT_EQ(counts.value("error").toInt(), 1);
    EXPECT_EQ(counts.value("left_out_by_robots").toInt(), 1);
    EXPECT_TRUE(lines[1].value("from_sitemap").toBool());

    const std::string other = dir.File("other.fls");
    ASSERT_EQ(Cli({"create", "--site", nginx.Url("/other/start.html"), "--depth", "1", other}).status, 0);
    Serve("other/sub/page.html",
          "<html><a href=\"deeper.html\">deeper</a> <a href=\"fresh.html\">new</a></html>");
    Serve("other/sub/fresh.html", "<html>fresh</html>");
    Serve("other/start.html", "<html><a href=\"sub/page.html\">sub</a></html>");
    // --json and --add together: the new URL is added and also reported.
    const CliOutcome found = Cli({"new", "--site", other, "--json", "--add"});
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(found.err.find("gone:"), std::string::npos) << found.err;  // the JSON names it
    lines = JsonLines(found.out);
    // Objects come in order: new, gone, then the summary.
    ASSERT_EQ(lines.size(), 3u) << found.out;
    EXPECT_EQ(lines[0].value("kind").toString(), "new");
    EXPECT_EQ(lines[0].value("url").toString().toStdString(), nginx.Url("/other/sub/fresh.html"));
    EXPECT_EQ(lines[1].value("kind").toString(), "gone");
    EXPECT_EQ(lines[1].value("url").toString().toStdString(), nginx.Url("/site/a.html"));
    EXPECT_EQ(lines[2].value("kind").toString(), "summary");
    EXPECT_EQ(lines[2].value("exit_status").toInt(), 1);
    EXPECT_EQ(lines[2].value("counts").toObject().value("new").toInt(), 1);
    EXPECT_EQ(lines[2].value("counts").toObject().value("gone").toInt(), 1);
    // "added" counts rows appended to the list, separately from counts.new.
    EXPECT_EQ(lines[2].value("added").toInt(), 1);

    // A start that fails still ends the JSON with its summary; the cause is on standard error.
    const CliOutcome bad =
        Cli({"create", "--site", nginx.Url("/site/missing.html"), "--json", dir.File("x.fls")});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("the start page answered 404"), std::string::npos) << bad.err;
    lines = JsonLines(bad.out);
    // A failed start still writes exactly one JSON object, the summary, with exit status 2.
    ASSERT_EQ(lines.size(), 1u) << bad.out;
    EXPECT_EQ(lines[0].value("exit_status").toInt(), 2);
}

// Links only style sheets, srcset, <object> and a refresh give: read, resolved against the sheet
// (or the page, inline), and each broken one named with the places that link it.
TEST_F(SiteCrawlCliTest, StyleSheetsAndOtherLinkKindsAreReadAndBrokenLinksNamedWhereFound) {
    // The comments mark each line's number in the page, which the error messages must report.
    Serve("css/index.html",
          "<html><head>\n"                                                        // 1
          "<link rel=stylesheet href=\"skin/main.css\">\n"                        // 2
          "<meta http-equiv=refresh content=\"30; url=next.html\">\n"             // 3
          "<style>\n"                                                             // 4
          "body { background: url(img/inline.png?2013-01-01) }\n"                 // 5
          "</style></head>\n"                                                     // 6
          "<body style=\"background: url('img/attr.png')\">\n"                    // 7
          "<img src=img/a.png srcset=\"img/a-2x.png 2x, img/gone-3x.png 3x\">\n"  // 8
          "<object data=\"media/clip.swf\"></object>\n"                           // 9
          "<a href=missing.html>1</a><a href=missing.html>same line</a>\n"        // 10
          "<a href=missing.html>2</a>\n<a href=missing.html>3</a>\n"              // 11, 12
          "<a href=missing.html>4</a>\n<a href=missing.html>5</a>\n"              // 13, 14
          "</body></html>\n");
    // next.html, reached by the refresh, links missing.html once more; this is the seventh place
    // that links it.
    Serve("css/next.html", "<html><body>\n<a href=\"missing.html\">again</a></body></html>");
    // Sheet URLs resolve against the sheet: "../img/logo.png?2013" from /css/skin/ gives
    // /css/img/logo.png?2013, with the query kept. The font URL loses its "#iefix" fragment and
    // becomes /css/skin/fonts/gone.woff?2013. The URL inside the CSS comment must be ignored.
    Serve("css/skin/main.css",
          "@import \"print.css\";\n"
          "/* url(commented.png) */ .logo { background: url(../img/logo.png?2013) }\n"
          "@font-face { src: url(fonts/gone.woff?2013#iefix) format('woff') }\n");
    // Reached only through @import; the quotes and spaces inside url( ) must be stripped.
    Serve("css/skin/print.css", "a { background: url( \"gone.png\" ) }");
    for (const char* file : {"css/img/inline.png", "css/img/attr.png", "css/img/a.png", "css/img/a-2x.png",
                             "css/img/logo.png", "css/media/clip.swf"})
        Serve(file, std::string(12, 'b'));

    const std::string out = dir.File("css.fls");
    const CliOutcome run = Cli({"create", "--site", nginx.Url("/css/index.html"), out});
    // Status 1 from the 404s; the list is still written.
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string text = TempDir::Read(out);
    for (const char* path :
         {"/css/img/attr.png", "/css/img/a.png", "/css/img/a-2x.png", "/css/media/clip.swf", "/css/next.html",
          "/css/skin/main.css", "/css/skin/print.css"})
        EXPECT_NE(text.find(Row(path)), std::string::npos) << path << "\n" << text;
    // URLs with a query have no Serve entry, so their rows are built by hand with the 12-byte size
    // of the files behind them.
    for (const char* path : {"/css/img/logo.png?2013", "/css/img/inline.png?2013-01-01"})
        EXPECT_NE(text.find(WebRow(nginx.Url(path), "12", "12")), std::string::npos) << path << "\n" << text;
    EXPECT_EQ(text.find("commented"), std::string::npos) << text;
    const std::string prefix = "dovrex-cli create: error: ";
    // Builds the exact stderr line for a broken URL found on a page at a line.
    const auto where = [&](const std::string& broken, const std::string& page, int line) {
        return prefix + nginx.Url(broken) + " (HTTP status 404) found on " + nginx.Url(page) + ":" +
               std::to_string(line) + "\n";
    };
    for (const std::string& line :
         {where("/css/img/gone-3x.png", "/css/index.html", 8),
          where("/css/skin/fonts/gone.woff?2013", "/css/skin/main.css", 3),
          where("/css/skin/gone.png", "/css/skin/print.css", 1),
          // Seven places: the first five by page and line, then how many more.
          where("/css/missing.html", "/css/index.html", 10),
          where("/css/missing.html", "/css/index.html", 11),
          where("/css/missing.html", "/css/index.html", 14),
          prefix + nginx.Url("/css/missing.html") + " (HTTP status 404) found in 1 more place\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(run.err.find("found on " + nginx.Url("/css/next.html")), std::string::npos) << run.err;

    const CliOutcome json =
        Cli({"create", "--site", nginx.Url("/css/index.html"), "--json", dir.File("j.fls")});
    EXPECT_EQ(json.status, 1) << json.err;
    bool seen = false;
    for (const QJsonObject& line : JsonLines(json.out)) {
        if (line.value("url").toString().toStdString() != nginx.Url("/css/skin/fonts/gone.woff?2013"))
            continue;
        seen = true;
        EXPECT_EQ(line.value("kind").toString(), "error");
        EXPECT_EQ(line.value("cause").toString(), "HTTP status 404");
        const QJsonArray places = line.value("found_on").toArray();
        ASSERT_EQ(places.size(), 1);
        EXPECT_EQ(places[0].toObject().value("url").toString().toStdString(),
                  nginx.Url("/css/skin/main.css"));
        EXPECT_EQ(places[0].toObject().value("line").toInt(), 3);
        EXPECT_EQ(line.value("found_on_more").toInt(), 0);
    }
    // Guards against the loop passing because no matching object came at all.
    EXPECT_TRUE(seen) << json.out;

    // new --site names them the same way.
    const CliOutcome again = Cli({"new", "--site", out});
    // Errors alone leave new's status at 0 here, unlike create's 1, yet they are still named the
    // same way.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("dovrex-cli new: error: " + nginx.Url("/css/skin/gone.png") +
                             " (HTTP status 404) found on " + nginx.Url("/css/skin/print.css") + ":1\n"),
              std::string::npos)
        << again.err;
}

// The crawl's own GETs and the measuring share their connections: --jobs of them to the site in
// all. On a site where no answer makes a connection close, the server sees no more than that.
TEST_F(SiteCrawlCliTest, JobsBoundTheConnectionsToTheSiteInAll) {
    Serve("keep/index.html", "<html><a href=a.html>a</a><a href=b.html>b</a><a href=f.bin>f</a></html>");
    Serve("keep/a.html", "<html><a href=b.html>b</a><a href=g.bin>g</a></html>");
    Serve("keep/b.html", "<html><a href=a.html>a</a><a href=f.bin>f</a></html>");
    Serve("keep/f.bin", "ffff");
    Serve("keep/g.bin", "gg");
    // A sitemap is served, yet --crawl also follows links, so a.html, b.html and the .bin files
    // are reached.
    Serve("keep/sitemap.xml", UrlSet({nginx.Url("/keep/index.html")}));
    for (const char* jobs : {"1", "2"}) {
        // Only log lines added after this point belong to this run; the loop runs for 1 and then 2
        // jobs on the same server.
        const std::size_t before = nginx.AccessLog().size();
        const std::string out = dir.File(std::string("keep") + jobs + ".fls");
        const CliOutcome run =
            Cli({"create", "--site", nginx.Url("/keep/index.html"), "--crawl", "--jobs", jobs, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> log = nginx.AccessLog();
        std::set<std::string> connections;
        for (std::size_t i = before; i < log.size(); ++i)
            connections.insert(log[i].substr(0, log[i].find(' ')));
        EXPECT_EQ(log.size() - before, 8u) << jobs;  // robots.txt, the start twice, the sitemap, 4 URLs
        // For "1" at most one connection may appear, for "2" at most two, across the crawl's own
        // GETs and the measuring.
        EXPECT_LE(connections.size(), static_cast<std::size_t>(std::stoi(jobs))) << jobs;
    }
}

TEST_F(SiteCrawlCliTest, ASignalStopsTheCrawlAndLeavesNoFile) {
    const std::string out = dir.File("stopped.fls");
    QProcess process;
    QStringList list;
    PrepareCliProcess(process,
                      {"create", "--site", nginx.Url("/site/index.html"), "--crawl", "--delay", "3000", out},
                      home.Path(), {}, list);
    const std::size_t before = nginx.AccessLog().size();
    process.start(DOVREX_CLI_PATH, list);
    ASSERT_TRUE(process.waitForStarted());
    // Once the server has answered the crawl's first request the crawl is under way (the signal
    // is caught from before it): the signal comes while it waits out its delay.
    for (int waited = 0; nginx.AccessLog().size() == before && waited < 10000; waited += 10)
        QThread::msleep(10);
    ASSERT_GT(nginx.AccessLog().size(), before) << "the crawl sent no request within 10 s";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A normal exit with status 2 shows the signal was caught, not that the process died from it.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_NE(process.readAllStandardError().toStdString().find("stopped; nothing was written"),
              std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    // Stopped in its first delay, not at its end: one request after robots.txt at most.
    EXPECT_LE(nginx.AccessLog().size(), before + 2);
}

// A start page that redirects where the crawl does not follow says where it leads.
TEST(SiteCrawlStartTest, ARedirectOfTheStartPageIsNamedWithItsTarget) {
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    const std::string away = "http://localhost:" + std::to_string(server.Port()) + "/elsewhere.html";
    // The absolute URL uses "localhost" while server.Url uses the server's own host form, so the
    // test treats it as another site.
    server.Script("/away.html", HttpReply::Redirect(302, away));
    // Redirects to itself, so following never ends and the program must give up with "too many
    // times".
    server.Script("/loop.html", HttpReply::Redirect(301, "/loop.html"));
    server.Script("/ftp.html", HttpReply::Redirect(302, "ftp://127.0.0.1/x.bin"));
    TempDir dir;
    TempDir home;
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {
        {"/away.html", ": the start page redirects to " + away + ", another site\n"},
        {"/ftp.html", ": the start page redirects to ftp://127.0.0.1/x.bin, a scheme not allowed\n"},
        {"/loop.html",
         ": the start page redirects too many times, the last to " + server.Url("/loop.html") + "\n"},
    };
    for (const auto& c : cases) {
        const CliOutcome run = RunCliProgram(
            DOVREX_CLI_PATH, {"create", "--site", server.Url(c.path), dir.File("x.fls")}, home.Path());
        EXPECT_EQ(run.status, 2) << run.err;
        // The whole of standard error is compared: one line, with the start URL and then the
        // cause.
        EXPECT_EQ(run.err, "dovrex-cli create: " + server.Url(c.path) + c.cause);
    }
}

// A link that ends as a redirect the probe does not follow is named with the redirect's target,
// in the same words on standard error and in JSON.
TEST(SiteCrawlStartTest, ARedirectOfALinkIsNamedWithItsTarget) {
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    server.Script("/", HttpReply::Ok("text/html", "<a href=loop.html>l</a>\n<a href=ftp.html>f</a>"));
    server.Script("/loop.html", HttpReply::Redirect(301, "/loop.html"));
    server.Script("/ftp.html", HttpReply::Redirect(302, "ftp://127.0.0.1/x.bin"));
    TempDir dir;
    TempDir home;
    const std::map<std::string, std::string> causes = {
        {server.Url("/ftp.html"), "redirect to ftp://127.0.0.1/x.bin, a scheme not allowed"},
        {server.Url("/loop.html"), "too many redirects, the last to " + server.Url("/loop.html")},
    };
    const CliOutcome text =
        RunCliProgram(DOVREX_CLI_PATH, {"create", "--site", server.Url("/"), dir.File("t.fls")}, home.Path());
    EXPECT_EQ(text.status, 1) << text.err;
    // The errors come in byte order of their URLs, "/ftp.html" before "/loop.html", not in the
    // order of their lines in the page.
    EXPECT_EQ(text.err, "dovrex-cli create: no sitemap found; crawling the site from " + server.Url("/") +
                            "\n" + "dovrex-cli create: error: " + server.Url("/ftp.html") + " (" +
                            causes.at(server.Url("/ftp.html")) + ") found on " + server.Url("/") + ":2\n" +
                            "dovrex-cli create: error: " + server.Url("/loop.html") + " (" +
                            causes.at(server.Url("/loop.html")) + ") found on " + server.Url("/") + ":1\n");
    const CliOutcome json = RunCliProgram(
        DOVREX_CLI_PATH, {"create", "--site", server.Url("/"), "--json", dir.File("j.fls")}, home.Path());
    std::map<std::string, std::string> seen;
    for (const QJsonObject& object : JsonLines(json.out)) {
        if (object.value("kind").toString() == "error")
            seen[object.value("url").toString().toStdString()] =
                object.value("cause").toString().toStdString();
    }
    // The JSON causes are the same texts as inside the parentheses on standard error.
    EXPECT_EQ(seen, causes);
}

// The settings row for tests outside the fixture, where Setting is out of reach.
std::string SettingRow(const std::string& text) {
    return Q({"#dovrex:" + text, "#", "#"});
}

// --exclude-url and --include-url leave URLs out of the list and unasked; the list keeps them,
// and new --site lists the site by them again, adding those given for its run.
TEST(SiteCrawlStartTest, UrlPatternsLeaveUrlsOutAndStayWithTheList) {
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    // Body length 87: the four links take 20 + 28 + 19 + 20 bytes, which is the size the list
    // gives "/".
    server.Script("/", HttpReply::Ok("text/html",
                                     "<a href=a.html>a</a><a href=private/b.html>b</a><a href=c.pdf>c</a>"
                                     "<a href=d.html>d</a>"));
    server.Script("/a.html", HttpReply::Ok("text/html", "<a href=private/deep.html>deep</a>"));
    server.Script("/d.html", HttpReply::Ok("text/html", "d"));
    TempDir dir;
    TempDir home;
    const std::string list = dir.File("site.fls");
    // Both forms, "--exclude-url X" and "--exclude-url=X", are accepted; each pattern is stored as
    // its own settings row, in the order given.
    const CliOutcome create = RunCliProgram(
        DOVREX_CLI_PATH,
        {"create", "--site", server.Url("/"), "--exclude-url", "*/private/*", "--exclude-url=*.pdf", list},
        home.Path());
    ASSERT_EQ(create.status, 0) << create.err;
    EXPECT_EQ(TempDir::Read(list), Header(4) + SettingRow("site=" + server.Url("/")) + SettingRow("depth=5") +
                                       SettingRow("exclude-url=*/private/*") +
                                       SettingRow("exclude-url=*.pdf") + Q({server.Url("/"), "87", "87"}) +
                                       Q({server.Url("/a.html"), "34", "34"}) +
                                       Q({server.Url("/d.html"), "1", "1"}));
    // No request line holds "private" or ".pdf", so excluded URLs are never fetched, not only left
    // out of the list.
    for (const std::string& line : server.RequestLines()) {
        EXPECT_EQ(line.find("private"), std::string::npos) << line;
        EXPECT_EQ(line.find(".pdf"), std::string::npos) << line;
    }
    // The kept patterns hold for new --site; one given adds to them, and an include pattern
    // lists only what it matches (and the start).
    server.Script("/d.html", HttpReply::Ok("text/html", "<a href=e.html>e</a><a href=private/f.html>f</a>"));
    server.Script("/e.html", HttpReply::Ok("text/html", "e"));
    // d.html now links e.html and private/f.html; the stored exclude still hides f, so only e is
    // new.
    const CliOutcome again = RunCliProgram(DOVREX_CLI_PATH, {"new", "--site", list}, home.Path());
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_EQ(again.out, server.Url("/e.html") + "\n");
    const CliOutcome fewer =
        RunCliProgram(DOVREX_CLI_PATH, {"new", "--site", "--exclude-url", "*/e.html", list}, home.Path());
    EXPECT_EQ(fewer.status, 0) << fewer.err;
    EXPECT_EQ(fewer.out, "");
    const std::string only = dir.File("only.fls");
    const CliOutcome include =
        RunCliProgram(DOVREX_CLI_PATH,
                      {"create", "--site", server.Url("/"), "--include-url", "*/a.html", only}, home.Path());
    // With an include pattern only a.html and the start are listed; d.html is left out.
    ASSERT_EQ(include.status, 0) << include.err;
    EXPECT_EQ(TempDir::Read(only), Header(4) + SettingRow("site=" + server.Url("/")) + SettingRow("depth=5") +
                                       SettingRow("include-url=*/a.html") + Q({server.Url("/"), "87", "87"}) +
                                       Q({server.Url("/a.html"), "34", "34"}));
    const CliOutcome bad = RunCliProgram(
        DOVREX_CLI_PATH, {"create", "--site", server.Url("/"), "--exclude-url", "[a", dir.File("bad.fls")},
        home.Path());
    // "[a" is not a valid pattern: status 2, with the option and its value named in the message.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--exclude-url '[a': "), std::string::npos) << bad.err;
}

// Every request of the site commands, of probe, scan and links carries the agent asked for; by
// default the site commands and the scan of a list made from a site name themselves, and the scan
// of any other type 4 list sends the probe's own.
TEST(SiteCrawlStartTest, UserAgentOfEveryRequest) {
    ClearProxyEnvironment();
    TempDir dir;
    TempDir home;
    // The agents of the requests from the first'th on.
    const auto agents = [](const ScriptedHttpServer& server, std::size_t first = 0) {
        std::set<std::string> found;
        const std::vector<std::string> requests = server.Requests();
        for (std::size_t i = first; i < requests.size(); ++i) {
            const std::string& raw = requests[i];
            const auto at = raw.find("\r\nUser-Agent: ");
            found.insert(at == std::string::npos ? "(none)"
                                                 : raw.substr(at + 14, raw.find("\r\n", at + 2) - at - 14));
        }
        return found;
    };
    ScriptedHttpServer server;
    server.Script("/", HttpReply::Ok("text/html", "<a href=a.html>a</a><a href=f.bin>f</a>"));
    server.Script("/a.html", HttpReply::Ok("text/html", "a"));
    server.Script("/f.bin", HttpReply::Ok("application/octet-stream", "f"));
    const std::string list = dir.File("own.fls");
    ASSERT_EQ(RunCliProgram(DOVREX_CLI_PATH, {"create", "--site", server.Url("/"), list}, home.Path()).status,
              0);
    const std::set<std::string> own = agents(server);
    ASSERT_EQ(own.size(), 1u);
    // One agent for every request of the run, and it starts with the program's own prefix.
    EXPECT_EQ(own.begin()->rfind("Dovrex/", 0), 0u) << *own.begin();
    const std::string plain = dir.File("plain.fls");
    {
        std::ofstream out(plain, std::ios::binary);
        // A hand-written type 4 list without site setting rows, which the scan must treat as not
        // made from a site.
        out << Header(4) + WebRow(server.Url("/f.bin"), "1", "1") + WebRow(server.Url("/a.html"), "1", "1");
    }
    const std::vector<std::pair<std::string, std::set<std::string>>> defaults = {{list, own},
                                                                                 {plain, {kProbeUserAgent}}};
    for (const auto& [scanned, expected] : defaults) {
        const std::size_t before = server.Requests().size();
        const CliOutcome run = RunCliProgram(DOVREX_CLI_PATH, {"scan", "--check", scanned}, home.Path());
        EXPECT_EQ(run.status, 0) << scanned << ": " << run.err;
        EXPECT_EQ(agents(server, before), expected) << scanned;
    }
    const std::string links = dir.File("links.txt");
    {
        std::ofstream out(links, std::ios::binary);
        // The links input names the file by host and path instead of a full URL.
        out << server.HostPath("/f.bin") << "\n";
    }

    const std::string mine = "Checker/1.0 (+https://example.org/bot)";
    // Every command that makes requests is run with the custom agent, and each run's requests must
    // all carry it and nothing else.
    const std::vector<std::vector<std::string>> runs = {
        {"create", "--site", server.Url("/"), "--user-agent", mine, dir.File("mine.fls")},
        {"new", "--site", "--user-agent", mine, list},
        {"probe", "--user-agent", mine, server.Url("/f.bin")},
        {"scan", "--check", "--user-agent", mine, list},
        {"scan", "--check", "--user-agent", mine, plain},
        {"links", "--user-agent", mine, "--log", dir.File("links.log"), links},
        {"links", "--type1", "--user-agent", mine, "--log", dir.File("links1.log"), links},
    };
    for (const std::vector<std::string>& args : runs) {
        const std::size_t before = server.Requests().size();
        const CliOutcome run = RunCliProgram(DOVREX_CLI_PATH, args, home.Path());
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(agents(server, before), std::set<std::string>{mine}) << args[0];
    }
    const CliOutcome bad = RunCliProgram(
        DOVREX_CLI_PATH,
        {"create", "--site", server.Url("/"), "--user-agent", "a\r\nX: y", dir.File("bad.fls")}, home.Path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--user-agent takes a text of one line"), std::string::npos) << bad.err;
}

// A page of millions of links, compressed unasked: read up to the page's bound (10 MB) as a
// stream, never as a tree, so the whole run stays well under 100 MB.
TEST(SiteCrawlMemoryTest, ACompressedPageOfMillionsOfLinksIsReadInLittleMemory) {
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    // 200 MB once unpacked, packed a piece at a time: the test's own memory, which a child has
    // until it runs the program, stays small.
    std::string links;
    // 100000 lines of 21 bytes make 2,100,000 bytes; the 100 passes below give 210,000,000 bytes
    // once unpacked.
    for (int i = 0; i < 100000; ++i)
        links += "<a href=x.html>x</a>\n";
    z_stream stream{};
    // windowBits of 16 + MAX_WBITS selects the gzip wrapper, which matches the Content-Encoding:
    // gzip header sent below.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string packed;
    char out[65536];
    // The same buffer is fed 100 times, so the 200 MB text is never held whole. The 101st pass
    // feeds nothing and finishes the stream with its trailer.
    for (int i = 0; i <= 100; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(links.data());
        stream.avail_in = i < 100 ? static_cast<uInt>(links.size()) : 0;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, i < 100 ? Z_NO_FLUSH : Z_FINISH);
            packed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    server.Script("/", HttpReply::Ok("text/html", "<a href=bomb.html>b</a>"));
    // The server compresses although the client never asked for it, with the packed length as
    // Content-Length.
    server.Script("/bomb.html", HttpReply::Make(200,
                                                {"Content-Type: text/html", "Content-Encoding: gzip",
                                                 "Content-Length: " + std::to_string(packed.size())},
                                                packed));
    server.Script("/x.html", HttpReply::Ok("text/html", "x"));
    TempDir dir;
    TempDir home;
    const CliOutcome run = RunCliProgram(
        DOVREX_CLI_PATH, {"create", "--site", server.Url("/"), dir.File("bomb.fls")}, home.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Reading stops at 10485760 bytes (10 × 1024 × 1024); this is reported, yet the run still
    // succeeds.
    EXPECT_NE(run.err.find("larger than 10485760 bytes"), std::string::npos) << run.err;
    // The links read before the bound count: x.html is still listed.
    EXPECT_NE(TempDir::Read(dir.File("bomb.fls")).find(server.Url("/x.html")), std::string::npos);
    // A sanitizer's shadow memory and quarantine make the child's peak many times larger: the
    // bound is the shipped program's.
    if (kSanitizedBuild)
        return;
    rusage usage{};
    // RUSAGE_CHILDREN covers every waited-for child of the test process, so the peak is the
    // largest of all runs so far, not only this one.
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    // On Linux ru_maxrss is in kilobytes, so 100 × 1024 bounds the peak at 100 MB.
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "KB at the peak";
}

}  // namespace
