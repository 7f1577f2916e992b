/*
 * Tests the robots rules. RobotsPatternMatches decides one rule against a path, with * matching
 * any run and a closing $ requiring the path to end there. RobotsRules::Parse picks the groups
 * that apply to the agent name it is given and then answers Allowed, CrawlDelay and Sitemaps. A
 * group naming the agent is used over the * groups, and within it the longest matching rule
 * decides.
 */
#include <gtest/gtest.h>

#include "web/site/RobotsRules.h"

namespace {

TEST(RobotsRulesTest, PatternsMatchWithWildcardAndEndAnchor) {
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"/private", "/private/a.html", true},
        {"/private", "/privateer", true},
        {"/private/", "/private", false},
        {"/*.pdf", "/a/b.pdf", true},
        {"/*.pdf", "/a/b.pdf?x", true},
        {"/*.pdf$", "/a/b.pdf?x", false},
        {"/*.pdf$", "/a/b.pdf", true},
        {"/a*b*c", "/axxbyyc", true},
        {"/a*b*c", "/axxcyyb", false},
        {"/$", "/", true},
        {"/$", "/a", false},
        {"*", "/anything", true},
        {"/a*", "/a", true},
        {"/x*y$", "/xyzy", true},
    };
    // Without $ a pattern matches as a prefix, so /private covers /privateer. The * may match
    // nothing, so /a* matches /a. For /x*y$ and /xyzy, the * takes "yz" and the path ends at y.
    for (const auto& c : cases)
        EXPECT_EQ(RobotsPatternMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(RobotsRulesTest, OurGroupWinsAndTheLongestRuleDecides) {
    const std::string text =
        "# a comment\n"
        "User-agent: *\n"
        "Disallow: /\n"
        "\n"
        "User-agent: googlebot\n"
        "User-agent: DOVREX/1.0\n"
        "Disallow: /private/\n"
        "Allow: /private/open\n"
        "Disallow: /private/open/closed   # trailing comment\n"
        "Disallow: /*.tmp$\n"
        "Allow: /same\n"
        "Disallow: /same\n"
        "Disallow:\n"
        "Crawl-delay: 1.5\n"
        "\r\n"
        "Sitemap: http://h/sitemap.xml\r\n"
        "User-agent: Dovrex-other\n"
        "Disallow: /public\n";
    // The group listing DOVREX/1.0 is the one used: / stays allowed, so the * group does not
    // apply, and /public/a is allowed, so the other agent's group does not either.
    const RobotsRules rules = RobotsRules::Parse(text, "Dovrex");
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/", true},           {"/public/a", true},  // another agent's group
        {"/private/a", false}, {"/private/open", true}, {"/private/open/closed/x", false},
        {"/x.tmp", false},     {"/x.tmp?y", true},      {"/same", true},  // a tie: Allow
        {"/robots.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules.Allowed(c.path), c.allowed) << c.path;
    ASSERT_TRUE(rules.CrawlDelay());
    // A Crawl-delay of 1.5 seconds comes out as a count of 1500. The Sitemap line after the blank
    // CRLF line is still collected.
    EXPECT_EQ(rules.CrawlDelay()->count(), 1500);
    EXPECT_EQ(rules.Sitemaps(), std::vector<std::string>{"http://h/sitemap.xml"});
}

TEST(RobotsRulesTest, WithoutOurGroupTheStarGroupsApplyMerged) {
    const RobotsRules rules = RobotsRules::Parse(
        "User-agent: *\nDisallow: /a/\n\nUser-agent: other\nDisallow: /b/\n\nUser-agent: *\nDisallow: "
        "/c%7e/\n",
        "Dovrex");
    // With no group for the agent, the two * groups are merged, so /a/ and /c%7e/ both apply,
    // while the other agent's /b/ does not.
    EXPECT_FALSE(rules.Allowed("/a/x"));
    EXPECT_TRUE(rules.Allowed("/b/x"));
    // Percent escapes compare without regard to letter case: %7e in the rule matches %7E in the
    // path.
    EXPECT_FALSE(rules.Allowed("/c%7E/x"));
    EXPECT_FALSE(rules.CrawlDelay());
    // A rule before any User-agent line belongs to no group and is ignored.
    EXPECT_TRUE(RobotsRules::Parse("Disallow: /\n", "Dovrex").Allowed("/x"));  // no group at all
    EXPECT_TRUE(RobotsRules().Allowed("/x"));
    // A default-built RobotsRules allows everything, while DisallowAll refuses every path except
    // /robots.txt.
    EXPECT_FALSE(RobotsRules::DisallowAll().Allowed("/x"));
    EXPECT_TRUE(RobotsRules::DisallowAll().Allowed("/robots.txt"));
}

}  // namespace
