#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandArgs.h"

// Every option of dovrex-cli, declared once: the parser, the --help texts, the bash completion
// (generated at build time) and the check of the manual page are all made from this table.

// The commands, and the variants that take options of their own ("create --site").
enum class CliCommand : unsigned {
    Dvxn,
    Show,
    Create,
    CreateSite,
    Scan,
    New,
    NewSite,
    Rules,
    Probe,
    Links,
    Update,
    Keygen,
    Sign,
    History,
};

// What an option's value is, for the completion: no value, free text, a folder or a file.
enum class OptionValue { None, Text, Folder, File };

// Where an option's explanation starts in --help: at the command's column, on the next line
// when the option is too wide for it (Column) or two blanks after it (Beside); or at the column
// widened to one blank after the option, for its continuation lines too (Widen).
enum class HelpLayout { Column, Beside, Widen };

struct CliOption {
    unsigned commands;  // CommandBit of each command that takes it
    const char* name;   // "--base"; "--help" and "--" stand here for their --help lines only
    char shortName;     // 'q' for "-q"; 0 when there is none
    const char* value;  // "FOLDER" for "--base FOLDER"; nullptr for a flag
    OptionValue kind;   // OptionValue::None exactly when value is nullptr
    const char* help;   // the --help explanation, lines split by '\n'; nullptr: not listed
    HelpLayout layout;
    unsigned flags;  // kRepeatable, kHelpLineOnly
};

// May be given many times, in order ("--exclude PATTERN"): taken out before the others are parsed.
constexpr unsigned kRepeatable = 1;
// Known to every command by the parser itself: the entry gives its --help line only.
constexpr unsigned kHelpLineOnly = 2;

constexpr unsigned CommandBit(CliCommand command) {
    return 1u << static_cast<unsigned>(command);
}

struct CliCommandInfo {
    CliCommand command;
    const char* word;            // as typed after dovrex-cli; the variants share their command's
    std::size_t helpColumn;      // where --help's explanations start
    const char* shortByContext;  // "-j": a letter the command resolves itself (see ResolveShortOption)
};

std::span<const CliOption> CliOptions();
std::span<const CliCommandInfo> CliCommands();

bool Takes(const CliOption& option, CliCommand command);

// What the parser knows for the command: every option but the repeatable ones. A letter read
// by context becomes the option "-j" of its own; its long options then have no letter.
std::vector<KnownOption> KnownOptionsOf(CliCommand command);

// Whether name is one of the command's options.
bool IsOptionOf(CliCommand command, std::string_view name);

// The names of the command's repeatable options, for TakeRepeatedOptions.
std::vector<const char*> RepeatableOptionsOf(CliCommand command);

// The lines of --help under "options:", in the table's order.
std::string OptionsHelp(CliCommand command);
