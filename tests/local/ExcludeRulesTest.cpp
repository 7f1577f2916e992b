#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "local/ExcludeRules.h"

namespace {
struct RuleCase {
    std::vector<std::string> rules;
    std::string path;  // below the walked folder
    bool folder;
    bool excluded;
};

// The .gitignore cases the rules promise, each against the one path it is about.
const RuleCase kCases[] = {
    // A lone name or glob matches the last name in any folder.
    {{"*.log"}, "a.log", false, true},
    {{"*.log"}, "deep/er/a.log", false, true},
    {{"*.log"}, "a.log.txt", false, false},
    {{"*.log"}, ".hidden.log", false, true},
    {{"a?c.txt"}, "x/abc.txt", false, true},
    {{"[ab].txt"}, "x/c.txt", false, false},
    {{"tmp*"}, "x/tmpfile", false, true},
    {{"core"}, "x/core", false, true},
    {{"core"}, "x/score", false, false},
    // A trailing "/" takes folders only.
    {{"cache/"}, "a/cache", true, true},
    {{"cache/"}, "a/cache", false, false},
    // A leading "/" or an inner "/" anchors at the walked folder; "*" stops at "/".
    {{"/top.txt"}, "top.txt", false, true},
    {{"/top.txt"}, "sub/top.txt", false, false},
    {{"doc/*.txt"}, "doc/a.txt", false, true},
    {{"doc/*.txt"}, "doc/x/a.txt", false, false},
    {{"doc/*.txt"}, "sub/doc/a.txt", false, false},
    // "**" spans any number of folders, none included; at the end it takes what is inside.
    {{"**/build"}, "build", true, true},
    {{"**/build"}, "a/b/build", true, true},
    {{"a/**/z.txt"}, "a/z.txt", false, true},
    {{"a/**/z.txt"}, "a/b/c/z.txt", false, true},
    {{"a/**/z.txt"}, "b/a/z.txt", false, false},
    {{"logs/**"}, "logs/x/y.txt", false, true},
    {{"logs/**"}, "logs", true, false},
    {{"**/*.tmp"}, "q/r/s.tmp", false, true},
    // "!" includes again, and the last rule that matches decides.
    {{"*.log", "!keep.log"}, "x/keep.log", false, false},
    {{"*.log", "!keep.log"}, "x/drop.log", false, true},
    {{"!keep.log", "*.log"}, "x/keep.log", false, true},
    {{"*", "!*.txt"}, "a.txt", false, false},
    // An escaped "!" or "#" is part of the name.
    {{"\\!important"}, "!important", false, true},
    {{"\\#notes"}, "d/#notes", false, true},
};

TEST(ExcludeRulesTest, FollowTheGitignoreRules) {
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.rules.front() + (c.rules.size() > 1 ? " " + c.rules.back() : "") + " on " + c.path);
        const ExcludeRules rules(c.rules);
        EXPECT_EQ(rules.Excludes(c.path, c.folder), c.excluded);
    }
}

TEST(ExcludeRulesTest, AFileBelowAnExcludedFolderStaysExcluded) {
    const ExcludeRules rules({"cache/", "!cache/keep.txt", "/build", "*.o", "!main.o"});
    EXPECT_TRUE(rules.ExcludesFile("a/cache/x.bin"));
    // No rule takes a file back from below an excluded folder, as git does.
    EXPECT_TRUE(rules.ExcludesFile("cache/keep.txt"));
    EXPECT_TRUE(rules.ExcludesFile("build/out/a.txt"));
    EXPECT_FALSE(rules.ExcludesFile("src/build/a.txt"));
    EXPECT_TRUE(rules.ExcludesFile("src/util.o"));
    EXPECT_FALSE(rules.ExcludesFile("src/main.o"));
    EXPECT_FALSE(rules.ExcludesFile("src/cache.txt"));
    EXPECT_FALSE(ExcludeRules().ExcludesFile("a.o"));
}

TEST(ExcludeRulesTest, PatternsThatAreNoRulesAreRefusedAndSkipped) {
    for (const std::string pattern : {"", "#comment", "/", "!", "!/"})
        EXPECT_NE(ExcludeRules::PatternProblem(pattern), "") << pattern;
    for (const std::string pattern : {"a", "/a/", "!a", "\\#a", "**"})
        EXPECT_EQ(ExcludeRules::PatternProblem(pattern), "") << pattern;
    EXPECT_TRUE(ExcludeRules({"", "#x", "/"}).Empty());
}
}  // namespace
