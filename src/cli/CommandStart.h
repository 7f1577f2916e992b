#pragma once

#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "cli/CommandArgs.h"
#include "cli/OptionTable.h"
#include "cli/RepeatedOptions.h"

// What every command does before its own work: its words parsed by the option table, a usage
// error for wrong ones, the help when asked, and the count of operands checked. What differs
// from command to command is declared in one CommandStart.

// How many operands a command takes, and the usage error for another count. Any count is the
// default: a command that checks its operands only after some options leaves them to itself.
struct OperandCount {
    std::size_t least = 0;
    std::size_t most = std::numeric_limits<std::size_t>::max();
    const char* usage = "";  // "give one FLS file"

    static constexpr OperandCount Exactly(std::size_t count, const char* usage) {
        return {count, count, usage};
    }
    static constexpr OperandCount AtLeast(std::size_t count, const char* usage) {
        return {count, std::numeric_limits<std::size_t>::max(), usage};
    }
    static constexpr OperandCount Between(std::size_t least, std::size_t most, const char* usage) {
        return {least, most, usage};
    }
};

struct CommandStart {
    CliCommand command;  // whose options the words may hold
    const char* name;    // "dovrex-cli scan: ", before every line on standard error
    void (*printHelp)(std::FILE* out);
    OperandCount operands = {};
    // Whether the words ask for the help beyond "-h" and "--help" ("--site --help"); may be null.
    bool (*asksHelp)(const CommandArgs& args) = nullptr;
};

// Parses the command's words (argv[0] is its name) into args. Returns the exit status when the
// command goes no further: 2 after the usage error on standard error, 0 after the help on
// standard output; nullopt when the command goes on with args.
std::optional<int> StartCommand(const CommandStart& start, int argc, char** argv, CommandArgs& args);

// The same for a command with options given many times (--exclude PATTERN...): those are taken
// out first, in order, into repeated, and a value missing is a usage error too.
std::optional<int> StartCommand(const CommandStart& start, int argc, char** argv, RepeatedOptions& repeated,
                                CommandArgs& args);

// The working folder as the help of a command that writes there names it.
std::string WorkFolderForHelp();
