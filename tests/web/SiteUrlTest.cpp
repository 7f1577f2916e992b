#include <gtest/gtest.h>

#include "base/PercentEncoding.h"
#include "web/site/SiteUrl.h"

namespace {

struct Case {
    const char* given;
    const char* canonical;  // "" when it is no web URL
};

TEST(SiteUrlTest, NormalisesToOneCanonicalText) {
    const Case cases[] = {
        {"HTTP://Example.COM/a", "http://example.com/a"},
        {"http://example.com", "http://example.com/"},
        {"http://example.com:80/a", "http://example.com/a"},
        {"https://example.com:443/a", "https://example.com/a"},
        {"http://example.com:443/a", "http://example.com:443/a"},
        {"https://example.com:0080/a", "https://example.com:80/a"},
        {"http://example.com/a/./b/../c", "http://example.com/a/c"},
        {"http://example.com/a/b/..", "http://example.com/a/"},
        {"http://example.com/../../a", "http://example.com/a"},
        {"http://example.com/a/%2e%2E/b", "http://example.com/b"},
        {"http://example.com/%7Euser/%41", "http://example.com/~user/A"},
        {"http://example.com/a%2fb", "http://example.com/a%2Fb"},
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"http://example.com/caf\xC3\xA9", "http://example.com/caf%C3%A9"},
        {"http://example.com/caf%c3%a9", "http://example.com/caf%C3%A9"},
        {"http://example.com/100%", "http://example.com/100%25"},
        {"http://example.com/a;b=c,d", "http://example.com/a;b=c,d"},
        {"http://example.com/p?q=a%2fb&r=x y", "http://example.com/p?q=a%2Fb&r=x%20y"},
        {"http://example.com/p?", "http://example.com/p"},
        {"http://example.com/p#frag", "http://example.com/p"},
        {"  http://example.com/p\n ", "http://example.com/p"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        // The user part ends at the last "@" before the path, as every link is read: a raw "@",
        // "#" or "?" in a password is the password's, escaped in the canonical text.
        {"HTTPS://carol:Top@Se#c?ret@Example.com/a#frag", "https://carol:Top%40Se%23c%3Fret@example.com/a"},
        {"http://u:p%40w@example.com/", "http://u:p%40w@example.com/"},
        {"ftp://example.com/a", ""},
        {"mailto:someone@example.com", ""},
        {"http:///a", ""},
        {"http://example.com:99999/", ""},
        {"http://example.com:8x/", ""},
        {"example.com/a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseSiteUrl(c.given), c.canonical) << c.given;
}

// The canonical path is what a list made from a folder holds for the same file.
TEST(SiteUrlTest, PathsMatchTheFolderListEncoding) {
    for (const std::string name : {"a b?.txt", "caf\xC3\xA9 #1.txt", "100%.txt", "x[1]{2}.bin", "~a-b_c.d"}) {
        const std::string fromFolder = "http://h/d/" + EncodePathSegment(name);
        EXPECT_EQ(NormaliseSiteUrl(fromFolder), fromFolder) << name;
    }
}

TEST(SiteUrlTest, ResolvesLinksAgainstThePage) {
    const SiteUrl page = *ParseSiteUrl("http://h:8080/docs/guide/page.html?x=1");
    const Case cases[] = {
        {"other.html", "http://h:8080/docs/guide/other.html"},
        {"../up.html", "http://h:8080/docs/up.html"},
        {"../../../../top.html", "http://h:8080/top.html"},
        {"./sub/", "http://h:8080/docs/guide/sub/"},
        {"/root.html", "http://h:8080/root.html"},
        {"//other.host/x", "http://other.host/x"},
        {"https://H:8080/y", "https://h:8080/y"},
        {"?y=2", "http://h:8080/docs/guide/page.html?y=2"},
        {"", "http://h:8080/docs/guide/page.html?x=1"},
        {"#part", "http://h:8080/docs/guide/page.html?x=1"},
        {"a.html#part", "http://h:8080/docs/guide/a.html"},
        {"http:rel.html", "http://h:8080/docs/guide/rel.html"},
        {"  spaced.html\t", "http://h:8080/docs/guide/spaced.html"},
        {"mailto:a@b", ""},
        {"javascript:void(0)", ""},
        {"data:text/plain,x", ""},
    };
    for (const Case& c : cases) {
        const std::optional<SiteUrl> url = ResolveSiteUrl(page, c.given);
        EXPECT_EQ(url ? url->Text() : std::string(), c.canonical) << c.given;
    }
}

TEST(SiteUrlTest, SiteIsTheHostAndTheCrawlStaysBelowTheStartFolder) {
    const SiteUrl start = *ParseSiteUrl("http://h/docs/index.html");
    EXPECT_TRUE(SameSite(start, *ParseSiteUrl("https://H:8443/x")));
    EXPECT_FALSE(SameSite(start, *ParseSiteUrl("http://www.h/docs/")));
    EXPECT_TRUE(UnderStartPath(start, *ParseSiteUrl("http://h/docs/a/b.html")));
    EXPECT_TRUE(UnderStartPath(start, *ParseSiteUrl("http://h/docs/")));
    EXPECT_FALSE(UnderStartPath(start, *ParseSiteUrl("http://h/docsx/a.html")));
    EXPECT_FALSE(UnderStartPath(start, *ParseSiteUrl("http://h/other.html")));
}

}  // namespace
