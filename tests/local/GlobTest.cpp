#include <fnmatch.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Glob.h"
#include "local/ExcludeRules.h"

namespace {
// What the rules matched with before patterns were compiled: fnmatch(3) for each glob, and "**"
// followed by trying every split of the path. Exponential, so only for small inputs.
std::vector<std::string> SplitAtSlash(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

bool ReferenceSegments(const std::vector<std::string>& pattern, std::size_t p,
                       const std::vector<std::string>& path, std::size_t s) {
    if (p == pattern.size())
        return s == path.size();
    if (pattern[p] == "**") {
        if (p + 1 == pattern.size())
            return s < path.size();
        for (std::size_t k = s; k <= path.size(); ++k) {
            if (ReferenceSegments(pattern, p + 1, path, k))
                return true;
        }
        return false;
    }
    return s < path.size() && fnmatch(pattern[p].c_str(), path[s].c_str(), 0) == 0 &&
           ReferenceSegments(pattern, p + 1, path, s + 1);
}

// One rule without "!", leading or trailing "/", against a file at rel.
bool ReferenceRule(const std::string& pattern, const std::string& rel) {
    const std::vector<std::string> segments = SplitAtSlash(pattern);
    bool spans = false;
    for (const std::string& segment : segments)
        spans = spans || segment == "**";
    if (spans)
        return ReferenceSegments(segments, 0, SplitAtSlash(rel), 0);
    if (segments.size() > 1)
        return fnmatch(pattern.c_str(), rel.c_str(), FNM_PATHNAME) == 0;
    return fnmatch(pattern.c_str(), SplitAtSlash(rel).back().c_str(), FNM_PATHNAME) == 0;
}

std::string Draw(std::mt19937& random, const std::vector<std::string>& pieces, int most) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

// The characters that make sets, escapes and ranges hard to read, so that the cases reach the
// odd corners of fnmatch: unclosed sets, "]" first, classes, symbols, a trailing "\".
const std::vector<std::string> kPatternPieces = {
    "a",         "b",     "z",     "*",      "?",  "[",  "]",  "!",   "^",  "-",
    "\\",        ":",     ".",     "=",      "/",  "**", "[!", "[a-", "[]", "[:alpha:]",
    "[:digit:]", "[.a.]", "[=b=]", "[:Ab:]", "[.", "[=", ".]", "=]"};
const std::vector<std::string> kTextPieces = {"a", "b",  "z", "1", "-", "]", "[",
                                              "!", "\\", ":", ".", "/", "^", "="};

TEST(GlobTest, MatchesAsFnmatchOnGeneratedCases) {
    std::mt19937 random(20261213);
    int compared = 0;
    int matched = 0;
    while (compared < 60000) {
        const std::string pattern = Draw(random, kPatternPieces, 6);
        const std::string text = Draw(random, kTextPieces, 6);
        // fnmatch reads a class as the end of a range two ways, by where the set took the
        // character (see Glob.cpp): the one shape left out.
        if (pattern.find("-[:") != std::string::npos || pattern.find("-[=") != std::string::npos)
            continue;
        ++compared;
        for (const bool pathName : {false, true}) {
            const bool expected = fnmatch(pattern.c_str(), text.c_str(), pathName ? FNM_PATHNAME : 0) == 0;
            EXPECT_EQ(Glob(pattern, pathName).Matches(text), expected)
                << "pattern " << pattern << " text " << text << " pathName " << pathName;
            matched += expected;
        }
    }
    // The cases must not be all misses, or the comparison says little.
    EXPECT_GT(matched, 4000);
}

TEST(GlobTest, RulesMatchAsBeforeOnGeneratedCases) {
    std::mt19937 random(33);
    const std::vector<std::string> patternPieces = {"a", "b", "*", "?", "[ab]", "/", "**/", "/**", "a*"};
    const std::vector<std::string> textPieces = {"a", "b", "ab", "/", "ba", "aa"};
    int matched = 0;
    int tried = 0;
    while (tried < 50000) {
        const std::string pattern = Draw(random, patternPieces, 6);
        std::string rel = Draw(random, textPieces, 6);
        if (pattern.empty() || pattern.front() == '/' || pattern.back() == '/' || rel.empty() ||
            rel.front() == '/' || rel.back() == '/' || rel.find("//") != std::string::npos)
            continue;
        ++tried;
        const bool expected = ReferenceRule(pattern, rel);
        ASSERT_EQ(ExcludeRules({pattern}).Excludes(rel, false), expected)
            << "pattern " << pattern << " on " << rel;
        matched += expected;
    }
    EXPECT_GT(matched, 2000);
}

// A character is a whole UTF-8 sequence; a byte that begins none is a character of its own.
TEST(GlobTest, TakesAUtf8SequenceAsOneCharacter) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"?.txt", "\xc3\xa9.txt", true},
        {"??.txt", "\xc3\xa9.txt", false},
        {"[\xc3\xa9]", "\xc3\xa9", true},
        {"*\xc3\xa9", "a\xc3\xa9", true},
        {"?", "\xff", true},
        {"?", "\xc3", true},
        {"\\\xc3\xa9", "\xc3\xa9", true},
        {"??", "\xc3\xa9\xff", true},
        {"?", "\xe2\x82", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Glob(c.pattern, true).Matches(c.text), c.matches) << c.pattern << " on " << c.text;
}

// Patterns that took the old matcher minutes: each "*" and "**" tried every split again.
TEST(GlobTest, PatternsFullOfStarsMatchAtOnce) {
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "aaaaaaaaaaaaaaaa" + std::to_string(i) + "/";
    const std::string name(200, 'a');
    const ExcludeRules rules(
        {"**/**/**/**/**/**/**/**/*a*a*a*a*b", "/**/**/**/**/**/**/**/**/**/**/**/**/x"});
    EXPECT_FALSE(rules.ExcludesFile(deep + name));
    EXPECT_TRUE(rules.ExcludesFile(deep + name + "b"));
    EXPECT_TRUE(rules.ExcludesFile(deep + "x"));
    EXPECT_FALSE(Glob("*a*a*a*a*a*a*a*a*a*a*a*a*b", true).Matches(std::string(4000, 'a')));
}
}  // namespace
