#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/EventLoopRun.h"
#include "support/ScriptedHttpServer.h"
#include "web/site/SiteCrawl.h"

namespace {

struct Recorder : SiteCrawlObserver {
    void OnWarning(const SiteWarning& warning) override { warnings.push_back(warning); }
    bool Warned(SiteWarning::Kind kind) const {
        return std::any_of(warnings.begin(), warnings.end(),
                           [kind](const SiteWarning& w) { return w.kind == kind; });
    }
    std::vector<SiteWarning> warnings;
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
    // Measured as a page, then busy whenever it is read for links.
    server.Script("HEAD /busy.html", HttpReply::Ok("text/html", "<a href=x.html>x</a>"));
    server.Script("GET /busy.html", HttpReply::Make(503, {"Retry-After: 0"}));
    server.Script("/wait.zip", HttpReply::Make(503, {"Retry-After: 0"}));
    server.Script("/later.html", HttpReply::Make(429, {"Retry-After: 120"}));
    server.Script("/big.html",
                  HttpReply::Ok("text/html", "<a href=\"from-big.txt\">x</a>" + std::string(5000, ' ') +
                                                 "<a href=\"beyond-the-bound.txt\">y</a>"));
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
    EXPECT_EQ(SizeOf(result, server.Url("/busy.html")), "20");
    EXPECT_EQ(SizeOf(result, server.Url("/wait.zip")), "ERROR");
    EXPECT_EQ(SizeOf(result, server.Url("/later.html")), "ERROR");
    EXPECT_EQ(result.errors, 2);
    EXPECT_EQ(result.leftOutByRobots, 1);

    const std::vector<std::string> lines = server.RequestLines();
    // A 503 with a Retry-After within the cap is asked three times more, by the crawl and by the
    // measuring alike; a Retry-After beyond the cap is not waited for. Only pages are read.
    EXPECT_EQ(Count(lines, "GET /busy.html HTTP/1.1"), 4);
    EXPECT_EQ(Count(lines, "HEAD /busy.html HTTP/1.1"), 1);
    EXPECT_EQ(Count(lines, "HEAD /wait.zip HTTP/1.1"), 4);
    EXPECT_EQ(Count(lines, "GET /wait.zip HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "GET /later.html HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "HEAD /later.html HTTP/1.1"), 1);
    EXPECT_EQ(Count(lines, "GET /a.zip HTTP/1.1"), 0);
    EXPECT_EQ(Count(lines, "GET /no/x.html HTTP/1.1") + Count(lines, "HEAD /no/x.html HTTP/1.1"), 0);
    for (const std::string& raw : server.Requests()) {
        if (raw.rfind("GET ", 0) == 0) {
            EXPECT_NE(raw.find("\r\nUser-Agent: Dovrex/test\r\n"), std::string::npos) << raw;
        }
    }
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
