// The option parser every command shares: getopt's rules for short options, long options with
// "=" or a separate value, and a letter that stands for different long options by context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/CommandArgs.h"

namespace {
struct Parsed {
    std::string problem;
    CommandArgs args;
};

Parsed Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "scan");
    // argv points into the buffers of the local copy `words`, whose first word "scan" stands as
    // the program name, so the buffers stay valid for the whole ParseCommandArgs call.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    Parsed parsed;
    // An empty problem means the words were accepted. The table maps 'q' and 'l' to long names,
    // keeps "-j" as a short key, and gives --site a value the cases below show to be optional.
    parsed.problem = ParseCommandArgs(static_cast<int>(argv.size()), argv.data(),
                                      {{"--base", true},
                                       {"--quick", false},
                                       {"--threads", true},
                                       {"--quiet", false, 'q'},
                                       {"--log", true, 'l'},
                                       {"-j", true, 'j'},
                                       {"--site", true, 0, true}},
                                      parsed.args);
    return parsed;
}
}  // namespace

TEST(CommandArgsTest, ShortAndLongOptionsAsGetoptReadsThem) {
    using Options = std::map<std::string, std::string>;
    using Operands = std::vector<std::string>;
    struct Case {
        std::vector<std::string> words;
        Options options;
        Operands operands;
    };
    // For example, "-qj4" reads q as --quiet with an empty value, then j takes the rest, "4". A
    // required value takes the next word even when it looks like an option, as "--base -q" shows.
    // "--" ends the options, and a lone "-" is an operand.
    const Case cases[] = {
        {{"-qj4", "a.fls"}, {{"--quiet", ""}, {"-j", "4"}}, {"a.fls"}},
        {{"-j", "4", "a.fls"}, {{"-j", "4"}}, {"a.fls"}},
        {{"-j4", "-q", "a.fls"}, {{"-j", "4"}, {"--quiet", ""}}, {"a.fls"}},
        // The first letter that takes a value takes the rest of the word, letters included.
        {{"-jq", "a.fls"}, {{"-j", "q"}}, {"a.fls"}},
        {{"-ql", "x.log", "a.fls"}, {{"--quiet", ""}, {"--log", "x.log"}}, {"a.fls"}},
        {{"--base=/d", "a.fls", "--quick"}, {{"--base", "/d"}, {"--quick", ""}}, {"a.fls"}},
        {{"--base", "-q", "a.fls"}, {{"--base", "-q"}}, {"a.fls"}},
        {{"--base=", "a.fls"}, {{"--base", ""}}, {"a.fls"}},
        {{"-q", "--", "-j4", "-"}, {{"--quiet", ""}}, {"-j4", "-"}},
        {{"-"}, {}, {"-"}},
        // An optional value is never a word that looks like an option, and may be left out.
        {{"--site", "--quick", "a.fls"}, {{"--site", ""}, {"--quick", ""}}, {"a.fls"}},
        {{"--site", "-q", "a.fls"}, {{"--site", ""}, {"--quiet", ""}}, {"a.fls"}},
        {{"a.fls", "--site"}, {{"--site", ""}}, {"a.fls"}},
        {{"--site", "http://h/", "a.fls"}, {{"--site", "http://h/"}}, {"a.fls"}},
        {{"--site=--quick", "a.fls"}, {{"--site", "--quick"}}, {"a.fls"}},
    };
    // Each case must parse with no problem and no help, and the printed words identify a failing
    // case.
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(parsed.problem, "") << shown;
        EXPECT_EQ(parsed.args.options, c.options) << shown;
        EXPECT_EQ(parsed.args.operands, c.operands) << shown;
        EXPECT_FALSE(parsed.args.help) << shown;
    }
    // An h inside a cluster and --help after an operand both set help.
    EXPECT_TRUE(Parse({"-qh"}).args.help);
    EXPECT_TRUE(Parse({"a.fls", "--help"}).args.help);
}

TEST(CommandArgsTest, WrongArgumentsAreNamed) {
    // Each message names the option as the parser sees it. A flag given "=1" is unknown, a prefix
    // such as "--qu" is no abbreviation, and a repeat is caught across spellings, as with -q
    // followed by --quiet.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"-qx"}, "unknown option '-x'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--quick=1"}, "unknown option '--quick=1'"},
        {{"--qu"}, "unknown option '--qu'"},
        {{"-j"}, "option '-j' needs a value"},
        {{"-qj"}, "option '-j' needs a value"},
        {{"--threads"}, "option '--threads' needs a value"},
        {{"-q", "--quiet"}, "option '--quiet' given twice"},
        {{"-qq"}, "option '--quiet' given twice"},
        {{"-j1", "-j", "2"}, "option '-j' given twice"},
    };
    for (const auto& [words, problem] : cases)
        EXPECT_EQ(Parse(words).problem, problem) << ::testing::PrintToString(words);
}

TEST(CommandArgsTest, ContextLetterBecomesTheLongOptionItStandsFor) {
    // ResolveShortOption stores the letter's value under the long name the command chooses and
    // drops the "-j" key.
    Parsed local = Parse({"-j3", "a.fls"});
    EXPECT_EQ(ResolveShortOption(local.args, "-j", "--threads"), "");
    EXPECT_EQ(local.args.options, (std::map<std::string, std::string>{{"--threads", "3"}}));

    // An absent letter adds nothing and is no error.
    Parsed none = Parse({"a.fls"});
    EXPECT_EQ(ResolveShortOption(none.args, "-j", "--jobs"), "");
    EXPECT_TRUE(none.args.options.empty());

    // With both spellings present it returns a problem, and the value given to --threads itself,
    // "2", stays.
    Parsed both = Parse({"-j3", "--threads", "2", "a.fls"});
    EXPECT_NE(ResolveShortOption(both.args, "-j", "--threads"), "");
    EXPECT_EQ(both.args.Value("--threads"), "2");
}
