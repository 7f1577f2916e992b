// new --site's core: the choices a list keeps, what the live site and the list tell apart, and
// the rows appended to the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fls/FlsFile.h"
#include "support/TempDir.h"
#include "web/site/SiteFls.h"
#include "web/site/SiteListUpdate.h"

namespace {
SiteRow Row(const std::string& url, const std::string& size) {
    SiteRow row;
    row.url = url;
    row.size = size;
    return row;
}

SiteCrawlResult Crawl(const std::string& start, const std::vector<std::string>& urls) {
    SiteCrawlResult crawl;
    crawl.startUrl = start;
    for (const std::string& url : urls)
        crawl.rows.push_back(Row(url, "10"));
    return crawl;
}

int Read(const std::string& path, FlsTable& table) {
    const FlsResult read = ReadFls(table, path, 0, ExpectedFlsType::Exactly(4), TableColumns::ItemsOnly);
    EXPECT_TRUE(read) << path;
    return read ? *read : 0;
}
}  // namespace

TEST(SiteListUpdateTest, NewAndGoneUrlsAreToldInCanonicalFormOnTheSitesHostOnly) {
    TempDir dir;
    const std::string list =
        dir.Write("list.fls",
                  "\"Type\",4\r\n"
                  "\"HTTP://Example.org:80/a%7eb.html\",\"1\",\"1\"\r\n"  // the site's /a~b.html
                  "\"#http://example.org/commented.html\",\"1\",\"1\"\r\n"
                  "\"http://example.org/removed.html\",\"1\",\"1\"\r\n"
                  "\"http://example.org/kept.html\",\"1\",\"1\"\r\n"
                  "\"http://elsewhere.net/x.html\",\"1\",\"1\"\r\n");
    FlsTable table;
    const int rows = Read(list, table);
    const SiteCrawlResult crawl =
        Crawl("http://example.org/", {"http://example.org/z.html", "http://example.org/a~b.html",
                                      "http://example.org/commented.html", "http://example.org/kept.html",
                                      "http://example.org/b.html"});
    const SiteListChanges changes = CompareSiteWithList(table, rows, crawl);
    std::vector<std::string> added;
    for (const SiteRow& row : changes.added)
        added.push_back(row.url);
    // In the crawl's order; a commented row names no URL.
    EXPECT_EQ(added,
              (std::vector<std::string>{"http://example.org/z.html", "http://example.org/commented.html",
                                        "http://example.org/b.html"}));
    // Another host's row is no news of this site.
    EXPECT_EQ(changes.gone, (std::vector<std::string>{"http://example.org/removed.html"}));
}

TEST(SiteListUpdateTest, TheChoicesCreateKeptAreReadBackAndABadDepthIsNone) {
    TempDir dir;
    SiteCrawlRequest request;
    request.crawl = true;
    request.depth = 7;
    const std::string crawled =
        dir.Write("crawled.fls",
                  SiteFlsText(Crawl("http://example.org/docs/", {"http://example.org/docs/a"}), request));
    FlsTable table;
    Read(crawled, table);
    const KeptSiteChoices kept = KeptSiteChoicesOf(table);
    EXPECT_EQ(kept.site, "http://example.org/docs/");
    EXPECT_TRUE(kept.crawl);
    EXPECT_EQ(kept.depth, 7);

    // Five digits are more than any depth a crawl takes.
    std::string text = TempDir::Read(crawled);
    text.replace(text.find("depth=7"), 7, "depth=10000");
    FlsTable tooDeep;
    Read(dir.Write("deep.fls", text), tooDeep);
    EXPECT_FALSE(KeptSiteChoicesOf(tooDeep).depth.has_value());

    const std::string plain =
        dir.Write("plain.fls", "\"Type\",4\r\n\"http://example.org/a\",\"1\",\"1\"\r\n");
    FlsTable none;
    Read(plain, none);
    const KeptSiteChoices nothing = KeptSiteChoicesOf(none);
    EXPECT_EQ(nothing.site, "");
    EXPECT_FALSE(nothing.crawl);
    EXPECT_FALSE(nothing.depth.has_value());
}

TEST(SiteListUpdateTest, RowsAreAppendedAfterTheLastLineEndedOrNot) {
    TempDir dir;
    const std::string list = dir.Write("list.fls", "\"Type\",4\r\n\"http://example.org/a\",\"1\",\"1\"");
    ASSERT_TRUE(
        AppendSiteRows(list, {Row("http://example.org/b", "20"), Row("http://example.org/c", "ERROR")}));
    EXPECT_EQ(TempDir::Read(list),
              "\"Type\",4\r\n\"http://example.org/a\",\"1\",\"1\"\r\n"
              "\"http://example.org/b\",\"20\",\"20\"\r\n\"http://example.org/c\",\"ERROR\",\"ERROR\"\r\n");
    EXPECT_FALSE(AppendSiteRows(dir.File("missing/list.fls"), {Row("http://example.org/b", "20")}));
}
