// The daily check's unit runs the command it names: that command, as systemd would run it,
// reports what changed in a list made by create, new files included.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/TempDir.h"

namespace {
// ExecStart of the unit as words, with the specifiers systemd fills in (%S the state folder,
// %i the instance) and the environment file's options absent.
std::vector<std::string> UnitCommand(const std::string& unit, const std::string& state,
                                     const std::string& name) {
    std::ifstream in(unit);
    std::string line;
    while (std::getline(in, line) && !line.starts_with("ExecStart="))
        ;
    std::vector<std::string> words;
    std::istringstream split(line.substr(std::string("ExecStart=").size()));
    for (std::string word; split >> word;) {
        if (word == "$DOVREX_OPTIONS")
            continue;
        for (auto at = word.find("%S"); at != std::string::npos; at = word.find("%S"))
            word.replace(at, 2, state);
        for (auto at = word.find("%i"); at != std::string::npos; at = word.find("%i"))
            word.replace(at, 2, name);
        words.push_back(word);
    }
    return words;
}
}  // namespace

TEST(TimerUnit, TheUnitsCommandFindsAChangedAndAnAddedFile) {
    TempDir dir;
    TempDir home;
    const std::string tree = dir.File("tree/");
    dir.Write("tree/a.txt", "abc");
    dir.Write("tree/sub/b.txt", "bb");
    std::filesystem::create_directories(dir.File("state/dovrex"));
    const std::string fls = dir.File("state/dovrex/etc.fls");
    ASSERT_EQ(RunCliProgram(DOVREX_CLI_PATH, {"create", tree, fls}, home.Path()).status, 0);

    std::vector<std::string> command =
        UnitCommand(DOVREX_SOURCE_DIR "/packaging/systemd/dovrex-scan@.service", dir.File("state"), "etc");
    ASSERT_GE(command.size(), 3u);
    ASSERT_EQ(command[0], "/usr/bin/dovrex-cli");
    command.erase(command.begin());
    const CliOutcome clean = RunCliProgram(DOVREX_CLI_PATH, command, home.Path());
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;

    dir.Write("tree/sub/added.txt", "new");
    dir.Write("tree/a.txt", "abcd");
    const CliOutcome check = RunCliProgram(DOVREX_CLI_PATH, command, home.Path());
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.out.find("changed: " + tree + "a.txt (size 3 -> 4)\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("new: " + tree + "sub/added.txt\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("SHA256 (" + fls + ") = "), std::string::npos) << check.out;
    // The log goes into the state folder, beside the list, which stays the baseline.
    EXPECT_TRUE(std::filesystem::exists(dir.File("state/dovrex/etc.log")));
    EXPECT_FALSE(std::filesystem::exists(home.File("Documents")));
}
