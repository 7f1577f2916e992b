#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "web/site/CssLinks.h"
#include "web/site/HtmlLinks.h"

namespace {

using Links = std::vector<std::pair<std::string, int>>;

Links Of(const std::vector<FoundLink>& found) {
    Links links;
    for (const FoundLink& link : found)
        links.emplace_back(link.url, link.line);
    return links;
}

TEST(CssLinksTest, ReadsUrlsAndImportsAsTheTokenizerSeesThem) {
    const struct {
        const char* css;
        Links links;
    } cases[] = {
        {"@import \"a.css\"; @import url(b.css) screen; @IMPORT 'c.css';",
         {{"a.css", 1}, {"b.css", 1}, {"c.css", 1}}},
        {"@import /* note */ \"d.css\";", {{"d.css", 1}}},
        {"a { background: url( \"x y.png\" ) } b { src: URL(font.woff?2013-01-01#iefix) }",
         {{"x y.png", 1}, {"font.woff?2013-01-01#iefix", 1}}},
        // Comments, strings, other names and functions hold no url().
        {"/* url(no1.png) */ a { content: \"url(no2.png)\"; b: attr(url); c: myurl(no3.png) }", {}},
        {"a { mask: foo(url(yes.png)) }", {{"yes.png", 1}}},
        // Escapes are decoded, in names too: u\72l( is url(.
        {"a{b:url(a\\ b\\(1\\).png) c:url('\\66 oo.png') d:u\\72l(esc.png)}",
         {{"a b(1).png", 1}, {"foo.png", 1}, {"esc.png", 1}}},
        // A bad URL (a quote or a parenthesis inside) is skipped to its end, the next one read.
        {"a{b:url(a\"b.png) c:url(a(b.png) d:url(ok.png)}", {{"ok.png", 1}}},
        // Blanks inside an unquoted url() make it bad; around it they do not.
        {"a{b:url(two words.png) c:url(  spaced.png  )}", {{"spaced.png", 1}}},
        // @namespace names no resource; the rule after it does.
        {"@namespace svg url(http://www.w3.org/2000/svg); a{b:url(z.png)}", {{"z.png", 1}}},
        // A string broken by a newline ends there; the next line is read again.
        {"a{content:'broken\nb{c:url(next.png)}", {{"next.png", 2}}},
        // A dimension is no function: 1url(x) names nothing.
        {"a{b:1url(x.png)}", {}},
        // An empty url() names the sheet itself, no further resource; the end closes the last.
        {"a{b:url() c:url(\"\")} d{e:url(end.png", {{"end.png", 1}}},
        // Lines end at LF, CR LF, CR and FF, also inside comments and strings.
        {"a{}\n/* x\n */b{c:url(l3.png)}\r\nd{e:url(l4.png)}\rf{g:url('l5.png')}\fh{i:url(l6.png)}",
         {{"l3.png", 3}, {"l4.png", 4}, {"l5.png", 5}, {"l6.png", 6}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Of(ExtractCssLinks(c.css)), c.links) << c.css;
    EXPECT_EQ(Of(ExtractCssLinks("\na{b:url(x.png)}", 10)), (Links{{"x.png", 11}}));
}

TEST(HtmlLinksTest, SrcsetGivesEveryCandidatesUrl) {
    const struct {
        const char* srcset;
        std::vector<std::string> urls;
    } cases[] = {
        {"a.png 1x, b.png 2x", {"a.png", "b.png"}},
        {" a.png,b.png ", {"a.png,b.png"}},
        {"q.png?x=1,2 100w,r.png 200w", {"q.png?x=1,2", "r.png"}},
        {"s.png, t.png 2x", {"s.png", "t.png"}},
        {"u.png (a, b) 1x, v.png", {"u.png", "v.png"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SrcsetUrls(c.srcset), c.urls) << c.srcset;
}

TEST(HtmlLinksTest, RefreshUrlAsBrowsersReadIt) {
    const struct {
        const char* content;
        const char* url;
    } cases[] = {
        {"5; url=next.html", "next.html"},
        {"0;URL='q.html'", "q.html"},
        {"  2 , url = \"r.html\" ", "r.html"},
        {"0, s.html", "s.html"},
        {"1.5;url=t.html ", "t.html"},
        {"3", ""},
        {"url=no-time.html", ""},
        {"0; ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefreshUrl(c.content), c.url) << c.content;
}

TEST(HtmlLinksTest, StyleSrcsetObjectAndRefreshWithTheirLines) {
    const HtmlLinks links = ExtractHtmlLinks(
        "<!DOCTYPE html>\n"
        "<html><head><meta http-equiv=\"Refresh\" content=\"10; url=later.html\">\n"
        "<style>\n"
        "@import 'print.css';\n"
        "body { background: url(skin/bg.png?2013) }\n"
        "</style></head>\n"
        "<body><p style=\"background-image: url('p.png')\">\n"
        "<img src=i.png srcset=\"i-2x.png 2x, i-3x.png 3x\">\n"
        "<picture><source srcset=\"wide.webp 800w\"></picture>\n"
        "<object data=\"movie.swf\"></object><video poster=poster.jpg></video>\n"
        "<a\n href=\"multi.html\">two lines</a>\n"
        "</body></html>\n");
    EXPECT_EQ(Of(links.links), (Links{{"later.html", 2},
                                      {"print.css", 4},
                                      {"skin/bg.png?2013", 5},
                                      {"p.png", 7},
                                      {"i.png", 8},
                                      {"i-2x.png", 8},
                                      {"i-3x.png", 8},
                                      {"wide.webp", 9},
                                      {"movie.swf", 10},
                                      {"poster.jpg", 10},
                                      {"multi.html", 12}}));
}

}  // namespace
