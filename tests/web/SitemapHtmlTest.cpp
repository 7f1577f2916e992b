#include <gtest/gtest.h>

#include "support/GzipOf.h"
#include "web/site/HtmlLinks.h"
#include "web/site/PageCharset.h"
#include "web/site/SiteUrl.h"
#include "web/site/SitemapReader.h"

namespace {

const std::string kUrlSet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
    "  <url><loc> http://h/a.html </loc><lastmod>2024-01-01</lastmod></url>\n"
    "  <url><loc>http://h/b?x=1&amp;y=2</loc></url>\n"
    "</urlset>\n";

TEST(SitemapReaderTest, ReadsUrlSetsAndIndexesPlainOrGzipped) {
    for (const std::string& bytes : {kUrlSet, GzipOf(kUrlSet)}) {
        const SitemapContent content = ReadSitemap(bytes);
        EXPECT_EQ(content.problem, "");
        EXPECT_EQ(content.pages, (std::vector<std::string>{"http://h/a.html", "http://h/b?x=1&y=2"}));
        EXPECT_TRUE(content.sitemaps.empty());
    }
    const SitemapContent index = ReadSitemap(
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
        "<sitemap><loc>http://h/s1.xml</loc></sitemap><sitemap><loc>http://h/s2.xml.gz</loc></sitemap>"
        "</sitemapindex>");
    EXPECT_EQ(index.problem, "");
    EXPECT_TRUE(index.pages.empty());
    EXPECT_EQ(index.sitemaps, (std::vector<std::string>{"http://h/s1.xml", "http://h/s2.xml.gz"}));
}

TEST(SitemapReaderTest, TellsWhatIsNoSitemapAndKeepsWhatWasRead) {
    EXPECT_NE(ReadSitemap("<html><body>not found</body></html>").problem, "");
    EXPECT_NE(ReadSitemap("just text").problem, "");
    EXPECT_NE(ReadSitemap("").problem, "");
    const std::string gz = GzipOf(kUrlSet);
    EXPECT_NE(ReadSitemap(gz.substr(0, gz.size() / 2)).problem, "");
    const SitemapContent cut = ReadSitemap(kUrlSet.substr(0, kUrlSet.find("<url><loc>http://h/b")));
    EXPECT_NE(cut.problem, "");
    EXPECT_EQ(cut.pages, std::vector<std::string>{"http://h/a.html"});
}

std::vector<std::string> UrlsOf(const HtmlLinks& links) {
    std::vector<std::string> urls;
    for (const FoundLink& link : links.links)
        urls.push_back(link.url);
    return urls;
}

TEST(HtmlLinksTest, TakesTheLinkingAttributesAndTheFirstBase) {
    const HtmlLinks links = ExtractHtmlLinks(
        "<!DOCTYPE html><html><head><base href=\"/b/\"><base href=\"/ignored/\">"
        "<link rel=stylesheet href=s.css><script src='app.js'></script></head>"
        "<body><a href=\"a.html\">a</a><a name=x>no link</a><p><img src=i.png alt=x>"
        "<video><source src=\"v.mp4\"></video><iframe src=\"f.html\"></iframe>"
        "<a href=\"caf&eacute;.html\">entity</a><a href=''>empty</a>"
        "<div><table><tr><td><a href=deep.html>unclosed"
        "</body></html>");
    EXPECT_EQ(links.base, "/b/");
    EXPECT_EQ(UrlsOf(links), (std::vector<std::string>{"s.css", "app.js", "a.html", "i.png", "v.mp4",
                                                       "f.html", "caf\xC3\xA9.html", "", "deep.html"}));
}

TEST(HtmlLinksTest, ScriptTextAndCommentsHoldNoLinks) {
    const HtmlLinks links = ExtractHtmlLinks(
        "<html><body><script>var s = '<a href=\"js.html\">';</script><!-- <a href=\"c.html\"> -->"
        "<a href=real.html>r</a></body></html>");
    EXPECT_EQ(links.base, "");
    EXPECT_EQ(UrlsOf(links), std::vector<std::string>{"real.html"});
}

TEST(HtmlLinksTest, ReadsTagsAsBrowsersDo) {
    // Upper-case names, references in values, quotes of both kinds and none, attributes without
    // a value, raw text that ends only at its own end tag in any case, and a tag left unended.
    const HtmlLinks links = ExtractHtmlLinks(
        "<A HREF=\"q?a=1&amp;b=2&#38;c=&#x33;\">x</A><a title='>' href='s p.html'>"
        "<a download href=bare.html>y</a><a href=\"&unknown;&amp=\">z</a>"
        "<textarea><a href=\"in-textarea.html\"></textarea>"
        "<SCRIPT>document.write('</scripts><a href=\"in-script.html\">')</Script >"
        "<title><a href=in-title.html></title><!-- <a href=c.html> --><a href=after.html>"
        "<img src=\"cut.png\"");
    EXPECT_EQ(UrlsOf(links), (std::vector<std::string>{"q?a=1&b=2&c=3", "s p.html", "bare.html",
                                                       "&unknown;&amp=", "after.html"}));
}

// A link's bytes are read in the header's charset, else the <meta>'s, else kept: valid UTF-8
// stays UTF-8, and any other byte goes into the URL percent-encoded as it stands.
TEST(HtmlLinksTest, LinkBytesReadInThePagesCharset) {
    const SiteUrl page = *ParseSiteUrl("http://127.0.0.1/p/");
    const struct {
        std::string header;
        std::string html;
        std::string url;
    } cases[] = {
        {"", "<a href=\"caf\xe9-nc.html\">", "http://127.0.0.1/p/caf%E9-nc.html"},
        {"", "<a href=\"caf\xc3\xa9.html\">", "http://127.0.0.1/p/caf%C3%A9.html"},
        {"iso-8859-1", "<a href=\"caf\xe9.html\">", "http://127.0.0.1/p/caf%C3%A9.html"},
        {"", "<meta charset=windows-1252><a href=\"caf\xe9.html\">", "http://127.0.0.1/p/caf%C3%A9.html"},
        {"",
         "<meta http-equiv=Content-Type content='text/html; charset=ISO-8859-1'><a href=\"caf\xe9.html\">",
         "http://127.0.0.1/p/caf%C3%A9.html"},
        // The header wins over the <meta>; a reference gives UTF-8 whatever the charset.
        {"utf-8", "<meta charset=iso-8859-1><a href=\"caf\xc3\xa9.html\">",
         "http://127.0.0.1/p/caf%C3%A9.html"},
        {"iso-8859-1", "<a href=\"caf&eacute;.html\">", "http://127.0.0.1/p/caf%C3%A9.html"},
        {"shift_jis", "<a href=\"\x93\xfa.html?q=\x93\xfa\">",
         "http://127.0.0.1/p/%E6%97%A5.html?q=%E6%97%A5"},
        // A charset nobody knows keeps the bytes.
        {"x-unknown", "<a href=\"caf\xe9.html\">", "http://127.0.0.1/p/caf%E9.html"},
    };
    for (const auto& c : cases) {
        const HtmlLinks links = ExtractHtmlLinks(c.html, c.header);
        ASSERT_EQ(links.links.size(), 1u) << c.html;
        const std::optional<SiteUrl> url = ResolveSiteUrl(page, links.links[0].url);
        ASSERT_TRUE(url) << c.html;
        EXPECT_EQ(url->Text(), c.url) << c.header << " " << c.html;
    }
    EXPECT_EQ(CharsetParameter("text/html; Charset=\"UTF-8\""), "utf-8");
    EXPECT_EQ(CharsetParameter("text/html;charset=iso-8859-1;x=y"), "iso-8859-1");
    EXPECT_EQ(CharsetParameter("text/html; xcharset=a"), "");
}

}  // namespace
