/*
 * Tests the fragment check on links. Anchors come from a page's element ids and link names, and a
 * fragment is matched against that set. AnchorCheck collects the pages read and the links made to
 * fragments. Missing then gives one failed row per fragment that is absent from a page read whole,
 * with the places that link to it.
 */
#include <gtest/gtest.h>

#include "web/site/AnchorCheck.h"
#include "web/site/HtmlLinks.h"

namespace {

TEST(AnchorCheckTest, APageGivesTheIdsOfItsElementsAndTheNamesOfItsLinks) {
    const HtmlLinks links = ExtractHtmlLinks(
        "<html><body><h1 id=intro>x</h1><a name=\"caf&eacute;\">y</a><input name=field id=''>"
        "<div><p id=\"deep\">unclosed</body></html>");
    // The input's name gives no anchor and neither does its empty id. An unclosed element's id
    // still counts, and the entity in the link name comes out decoded.
    EXPECT_EQ(links.anchors, (std::vector<std::string>{"intro", "caf\xC3\xA9", "deep"}));
}

TEST(AnchorCheckTest, AFragmentIsFoundAsItStandsDecodedOrAsTheTop) {
    const std::set<std::string> anchors{"intro", "caf\xC3\xA9", "a%b"};
    struct Case {
        const char* fragment;
        bool found;
    };
    // "Intro" fails, so ids compare with letter case. A percent-encoded fragment matches its
    // decoded anchor, "a%b" matches as it stands, and "TOP" is found without being an anchor.
    for (const Case& c :
         {Case{"intro", true}, Case{"Intro", false}, Case{"caf%C3%A9", true}, Case{"caf\xC3\xA9", true},
          Case{"a%b", true}, Case{"TOP", true}, Case{"field", false}})
        EXPECT_EQ(FragmentFound(anchors, c.fragment), c.found) << c.fragment;
}

TEST(AnchorCheckTest, OnlyAPageReadWholeJudgesTheLinksToIt) {
    AnchorCheck check;
    check.PageRead("http://h/a.html", {"here"}, true);
    check.PageRead("http://h/cut.html", {}, false);
    for (int line : {9, 3, 3, 4, 5, 6, 7})
        check.Linked("http://h/a.html", "gone", {"http://h/index.html", line});
    check.Linked("http://h/a.html", "gone", {"http://h/b.html", 1});
    check.Linked("http://h/a.html", "here", {"http://h/index.html", 2});
    // A page read cut short, a page never read and a link with an empty fragment give no row, and
    // "here" exists on a.html.
    check.Linked("http://h/cut.html", "gone", {"http://h/index.html", 2});
    check.Linked("http://h/unread.html", "gone", {"http://h/index.html", 2});
    check.Linked("http://h/a.html", "", {"http://h/index.html", 2});
    const std::vector<SiteRow> missing = check.Missing();
    ASSERT_EQ(missing.size(), 1u);
    const SiteRow& row = missing[0];
    EXPECT_EQ(row.url, "http://h/a.html#gone");
    EXPECT_TRUE(row.failed);
    EXPECT_EQ(row.size, "ERROR");
    EXPECT_EQ(row.fault.code, LinkFaultCode::MissingAnchor);
    ASSERT_EQ(row.foundOn.size(), 5u);
    EXPECT_EQ(row.foundOn[0].url, "http://h/b.html");
    EXPECT_EQ(row.foundOn[1].line, 3);
    EXPECT_EQ(row.foundOn[4].line, 6);
    // Seven places in all, the line repeated on one page counted once.
    EXPECT_EQ(row.foundOnMore, 2);
}

}  // namespace
