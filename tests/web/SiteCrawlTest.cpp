#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/EventLoopRun.h"
#include "support/GzipOf.h"
#include "support/ScriptedHttpServer.h"
#include "web/site/SiteCrawl.h"

namespace {

struct Recorder : SiteCrawlObserver {
    void OnWarning(const SiteWarning& warning) override { warnings.push_back(warning); }
    void OnProgress(const SiteCrawlProgress& progress) override { currents.push_back(progress.current); }
    bool Warned(SiteWarning::Kind kind) const {
        return std::any_of(warnings.begin(), warnings.end(),
                           [kind](const SiteWarning& w) { return w.kind == kind; });
    }
    std::vector<SiteWarning> warnings;
    std::vector<std::string> currents;
};

// Runs the crawl in this thread's event loop until it ends (or a minute has passed).
SiteCrawlResult RunCrawl(const SiteCrawlRequest& request, Recorder& recorder) {
    QEventLoop loop;
    std::optional<SiteCrawlResult> result;
    SiteCrawl crawl(recorder);
    crawl.Start(request, [&](const SiteCrawlResult& done) {
        result = done;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, [&] { crawl.Stop(); });
    while (!result)
        loop.exec();
    return *result;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string SizeOf(const SiteCrawlResult& result, const std::string& url) {
    for (const SiteRow& row : result.rows) {
        if (row.url == url)
            return row.size;
    }
    return "(no row)";
}

TEST(SiteCrawlTest, OwnAgentRetriesWithinLimitsAndWarnings) {
    ScriptedHttpServer server;
    server.Script("/robots.txt", HttpReply::Ok("text/plain", "User-agent: *\nDisallow: /no/\n"));
    server.Script("/sitemap.xml", HttpReply::Ok("text/xml", "this is no XML"));
    server.Script(
        "/start.html",
        HttpReply::Ok(
            "text/html",
            "<a href=a.zip>a</a><a href=busy.html>b</a><a href=later.html>l</a><a href=wait.zip>w</a>"
            "<a href=big.html>big</a><a href=/no/x.html>no</a>"));
    server.Script("/a.zip", HttpReply::Ok("application/zip", std::string(300, 'z')));
    server.Script("/busy.html", HttpReply::Make(503, {"Retry-After: 0"}));
    server.Script("/wait.zip", HttpReply::Make(503, {"Retry-After: 0"}));
    server.Script("/later.html", HttpReply::Make(429, {"Retry-After: 120"}));
    const std::string big =
        "<a href=\"from-big.txt\">x</a>" + std::string(5000, ' ') + "<a href=\"beyond-the-bound.txt\">y</a>";
    server.Script("/big.html", HttpReply::Ok("text/html", big));
    server.Script("/from-big.txt", HttpReply::Ok("text/plain", "12345"));

    SiteCrawlRequest request;
    request.startUrl = server.Url("/start.html");
    request.userAgent = "Dovrex/test";
    request.pageLimit = 1000;
    request.jobs = 3;
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);

    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    EXPECT_TRUE(recorder.Warned(SiteWarning::Kind::SitemapNotXml));
    EXPECT_TRUE(recorder.Warned(SiteWarning::Kind::NoSitemap));
    EXPECT_TRUE(recorder.Warned(SiteWarning::Kind::PageTooLarge));
    std::vector<std::string> urls;
    for (const SiteRow& row : result.rows)
        urls.push_back(row.url);
    EXPECT_EQ(urls, (std::vector<std::string>{server.Url("/a.zip"), server.Url("/big.html"),
                                              server.Url("/busy.html"), server.Url("/from-big.txt"),
                                              server.Url("/later.html"), server.Url("/start.html"),
                                              server.Url("/wait.zip")}));
    EXPECT_EQ(SizeOf(result, server.Url("/a.zip")), "300");
    // Read up to the bound, measured whole: its size is the one its GET announced.
    EXPECT_EQ(SizeOf(result, server.Url("/big.html")), std::to_string(big.size()));
    EXPECT_EQ(SizeOf(result, server.Url("/busy.html")), "ERROR");
    EXPECT_EQ(SizeOf(result, server.Url("/wait.zip")), "ERROR");
    EXPECT_EQ(SizeOf(result, server.Url("/later.html")), "ERROR");
    EXPECT_EQ(result.errors, 3);
    EXPECT_EQ(result.leftOutByRobots, 1);

    const std::vector<std::string> lines = server.RequestLines();
    // A 503 with a Retry-After within the cap is asked three times more, a page and a file
    // alike; a Retry-After beyond the cap is not waited for. A page is one GET, a file one HEAD.
    EXPECT_EQ(Count(lines, "GET /busy.html HTTP/1.1"), 4);
    EXPECT_EQ(Count(lines, "HEAD /busy.html HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "HEAD /wait.zip HTTP/1.1"), 4);
    EXPECT_EQ(Count(lines, "GET /wait.zip HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "GET /later.html HTTP/1.1"), 1);
    EXPECT_EQ(Count(lines, "HEAD /later.html HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "GET /a.zip HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "GET /no/x.html HTTP/1.1") + Count(lines, "HEAD /no/x.html HTTP/1.1"), 0);
    // Every request of the crawl, the measuring's too, carries the crawl's agent.
    for (const std::string& raw : server.Requests())
        EXPECT_NE(raw.find("\r\nUser-Agent: Dovrex/test\r\n"), std::string::npos) << raw;
}

// Each URL costs one request: a page the GET that reads it (its size from the same answer), a
// file one HEAD, a style sheet a page links one GET. The start page alone is asked twice.
TEST(SiteCrawlTest, OneRequestPerUrlWithThePageSizeFromItsGet) {
    ScriptedHttpServer server;
    server.Script("/robots.txt", HttpReply::Make(404, {}));
    server.Script("/sitemap.xml", HttpReply::Make(404, {}));
    server.Script("/", HttpReply::Ok("text/html",
                                     "<link rel=stylesheet href=s.css><a href=p1.html>1</a><a href=p2>2</a>"
                                     "<a href=f.bin>f</a><a href=z.html>z</a><a href=odd.png>o</a>"));
    const std::string p1 = "<a href=f.bin>f</a><a href=p2>2</a><a href=/>s</a>";
    server.Script("/p1.html", HttpReply::Ok("text/html", p1));
    // No Content-Length: the size is the bytes the GET read.
    const std::string p2 = "<a href=g.bin>g</a>";
    server.Script("/p2", HttpReply::Make(200, {"Content-Type: text/html"}, p2));
    const std::string sheet = "a { background: url(img/i.png) }";
    server.Script("/s.css", HttpReply::Ok("text/css", sheet));
    server.Script("/img/i.png", HttpReply::Ok("image/png", "png"));
    // Compressed though not asked to be: its links are read all the same.
    const std::string packed = GzipOf("<a href=from-gzip.txt>x</a>");
    server.Script("/z.html", HttpReply::Make(200,
                                             {"Content-Type: text/html", "Content-Encoding: gzip",
                                              "Content-Length: " + std::to_string(packed.size())},
                                             packed));
    server.Script("/from-gzip.txt", HttpReply::Ok("text/plain", "gz"));
    server.Script("/f.bin", HttpReply::Ok("application/octet-stream", "ffff"));
    server.Script("/g.bin", HttpReply::Ok("application/octet-stream", "gg"));
    // A page by its type, not by its name: found by a HEAD, then read.
    server.Script("/odd.png", HttpReply::Ok("text/html", "<a href=behind-odd.bin>b</a>"));
    server.Script("/behind-odd.bin", HttpReply::Ok("application/octet-stream", "b"));

    SiteCrawlRequest request;
    request.startUrl = server.Url("/");
    request.jobs = 3;
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);
    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    EXPECT_EQ(SizeOf(result, server.Url("/p1.html")), std::to_string(p1.size()));
    EXPECT_EQ(SizeOf(result, server.Url("/p2")), std::to_string(p2.size()));
    EXPECT_EQ(SizeOf(result, server.Url("/z.html")), std::to_string(packed.size()));
    EXPECT_EQ(SizeOf(result, server.Url("/s.css")), std::to_string(sheet.size()));
    for (const char* found : {"/img/i.png", "/from-gzip.txt", "/g.bin", "/behind-odd.bin"})
        EXPECT_NE(SizeOf(result, server.Url(found)), "(no row)") << found;
    EXPECT_EQ(result.errors, 0);
    EXPECT_EQ(result.pagesRead, 5);  // /, p1.html, p2, z.html, odd.png

    const std::vector<std::string> lines = server.RequestLines();
    for (const char* page : {"/p1.html", "/p2", "/z.html", "/s.css"}) {
        EXPECT_EQ(Count(lines, std::string("GET ") + page + " HTTP/1.1"), 1) << page;
        EXPECT_EQ(Count(lines, std::string("HEAD ") + page + " HTTP/1.1"), 0) << page;
    }
    for (const char* file : {"/f.bin", "/g.bin", "/img/i.png", "/from-gzip.txt", "/behind-odd.bin"}) {
        EXPECT_EQ(Count(lines, std::string("HEAD ") + file + " HTTP/1.1"), 1) << file;
        EXPECT_EQ(Count(lines, std::string("GET ") + file + " HTTP/1.1"), 0) << file;
    }
    EXPECT_EQ(Count(lines, "HEAD /odd.png HTTP/1.1") + Count(lines, "GET /odd.png HTTP/1.1"), 2);
    EXPECT_EQ(Count(lines, "HEAD / HTTP/1.1") + Count(lines, "GET / HTTP/1.1"), 2);
    // A page is asked for as the measuring asks: no compression it would have to count.
    for (const std::string& raw : server.Requests()) {
        if (raw.rfind("GET /p1.html ", 0) == 0) {
            EXPECT_EQ(raw.find("Accept-Encoding"), std::string::npos) << raw;
        }
    }
}

// A page read as it is measured adds rows, which move the page's own row: what is said of it
// afterwards is still its URL.
TEST(SiteCrawlTest, APageThatAddsManyRowsIsStillNamedAfterItsReading) {
    ScriptedHttpServer server;
    server.Script("/", HttpReply::Ok("text/html", "<a href=list.html>list</a>"));
    std::string list;
    for (int i = 0; i < 300; ++i)
        list += "<a href=f" + std::to_string(i) + ".bin>f</a>";
    server.Script("/list.html", HttpReply::Ok("text/html", list));
    SiteCrawlRequest request;
    request.startUrl = server.Url("/");
    request.jobs = 4;
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);
    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    EXPECT_EQ(result.rows.size(), 302u);
    for (const std::string& current : recorder.currents)
        ASSERT_EQ(current.rfind(server.Url("/"), 0), 0u) << current;
}

// A Retry-After given as an HTTP date, in the form servers send it, is waited for as one in
// seconds is.
TEST(SiteCrawlTest, RetryAfterAsAnHttpDateIsKept) {
    ScriptedHttpServer server;
    server.Script("/", HttpReply::Ok("text/html", "<a href=busy.bin>b</a>"));
    const std::time_t soon = std::time(nullptr) + 1;
    std::tm parts{};
    gmtime_r(&soon, &parts);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    server.Script("/busy.bin", HttpReply::Make(503, {std::string("Retry-After: ") + date}));
    SiteCrawlRequest request;
    request.startUrl = server.Url("/");
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);
    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    EXPECT_EQ(SizeOf(result, server.Url("/busy.bin")), "ERROR");
    EXPECT_EQ(Count(server.RequestLines(), "HEAD /busy.bin HTTP/1.1"), 4);
}

// Another port of the host is the same site with a robots.txt of its own: read once, before
// the first request there, and kept for every URL there.
TEST(SiteCrawlTest, EachOriginsRobotsTxtIsReadBeforeItsFirstRequest) {
    ScriptedHttpServer start;
    ScriptedHttpServer other;
    other.Script("/robots.txt", HttpReply::Ok("text/plain", "User-agent: *\nDisallow: /secret/\n"));
    other.Script("/open.bin", HttpReply::Ok("application/octet-stream", "o"));
    other.Script("/secret/x.bin", HttpReply::Ok("application/octet-stream", "x"));
    other.Script("/page.html",
                 HttpReply::Ok("text/html", "<a href=secret/y.bin>y</a><a href=open.bin>o</a>"));
    start.Script("/", HttpReply::Ok("text/html", "<a href=" + other.Url("/open.bin") +
                                                     ">o</a><a href=" + other.Url("/secret/x.bin") +
                                                     ">s</a><a href=" + other.Url("/page.html") + ">p</a>"));
    SiteCrawlRequest request;
    request.startUrl = start.Url("/");
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);
    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    std::vector<std::string> urls;
    for (const SiteRow& row : result.rows)
        urls.push_back(row.url);
    std::vector<std::string> expected = {start.Url("/"), other.Url("/open.bin"), other.Url("/page.html")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(urls, expected);
    EXPECT_EQ(result.leftOutByRobots, 2);
    const std::vector<std::string> lines = other.RequestLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GET /robots.txt HTTP/1.1");
    EXPECT_EQ(Count(lines, "GET /robots.txt HTTP/1.1"), 1);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("/secret/"), std::string::npos) << line;
}

// The crawl's clock, moved on by the test alone: a delay is kept exactly when no request leaves
// before the clock has passed it, whatever the machine's speed.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    int reads = 0;
    SiteCrawl::Now Function() {
        return [this] {
            ++reads;
            return now;
        };
    }
};

TEST(SiteCrawlTest, CrawlDelayOfOurGroupSpacesTheRequests) {
    using std::chrono::milliseconds;
    ScriptedHttpServer server;
    server.Script("/robots.txt", HttpReply::Ok("text/plain", "User-agent: dovrex\nCrawl-delay: 0.2\n"));
    server.Script("/", HttpReply::Ok("text/html", "<a href=1.bin>1</a><a href=2.bin>2</a>"));
    server.Script("/1.bin", HttpReply::Ok("application/octet-stream", "1"));
    server.Script("/2.bin", HttpReply::Ok("application/octet-stream", "22"));
    SiteCrawlRequest request;
    request.startUrl = server.Url("");
    request.jobs = 4;
    Recorder recorder;
    ManualClock clock;
    std::optional<SiteCrawlResult> result;
    SiteCrawl crawl(recorder, {}, clock.Function());
    crawl.Start(request, [&](const SiteCrawlResult& done) { result = done; });
    const auto seen = [&] { return server.RequestLines().size(); };

    // robots.txt, then the start page at once: the delay is known only once robots.txt is read.
    ASSERT_TRUE(RunEventsUntil([&] { return seen() >= 2; }, std::chrono::seconds(10))) << seen();
    ASSERT_EQ(seen(), 2u);
    // The start page, sitemap.xml and three HEADs: each next one leaves only when the clock has
    // moved the whole delay on. While it stands a millisecond short, the crawl wakes again and
    // again to look at it (ten looks: a request let go on the first would have arrived by then)
    // and sends nothing.
    for (std::size_t sent = 2; sent < 6; ++sent) {
        clock.now += milliseconds(199);
        const int reads = clock.reads;
        ASSERT_TRUE(RunEventsUntil([&] { return clock.reads >= reads + 10 || seen() > sent; },
                                   std::chrono::seconds(10)));
        ASSERT_EQ(seen(), sent) << "request " << sent + 1 << " left before the delay had passed";
        clock.now += milliseconds(1);
        ASSERT_TRUE(
            RunEventsUntil([&] { return seen() > sent || result.has_value(); }, std::chrono::seconds(10)))
            << "request " << sent + 1 << " did not leave once the delay had passed";
        ASSERT_EQ(seen(), sent + 1);
    }
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(10)));
    ASSERT_EQ(result->outcome, SiteCrawlOutcome::Done);
    ASSERT_EQ(result->rows.size(), 3u);
    EXPECT_EQ(result->rows[1].size, "1");
    EXPECT_EQ(result->rows[2].size, "2");
    EXPECT_EQ(seen(), 6u);
}

}  // namespace

namespace {

// A page that never ends is an error over the time cap, a page read for links or a text file counted to its
// end alike, not the status it began with.
TEST(SiteCrawlTest, AnEndlessPageIsOverTheTimeCap) {
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    server.Script("/", HttpReply::Ok("text/html", "<a href=endless.html>e</a><a href=endless.txt>b</a>"));
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/html"});
    endless.mode = HttpReply::Mode::EndlessBody;
    server.Script("/endless.html", endless);
    endless.head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
    server.Script("/endless.txt", endless);
    SiteCrawlRequest request;
    request.startUrl = server.Url("/");
    request.measure.maxTime = std::chrono::milliseconds(1500);
    Recorder recorder;
    const SiteCrawlResult result = RunCrawl(request, recorder);
    ASSERT_EQ(result.outcome, SiteCrawlOutcome::Done);
    for (const std::string path : {"/endless.html", "/endless.txt"}) {
        const auto row = std::find_if(result.rows.begin(), result.rows.end(),
                                      [&](const SiteRow& r) { return r.url == server.Url(path); });
        ASSERT_NE(row, result.rows.end()) << path;
        EXPECT_TRUE(row->failed) << path;
        EXPECT_EQ(LinkFaultText(row->fault), "over the time cap") << path;
    }
}

}  // namespace
