/*
 * Checks a roff manual page against the option table and returns one line for each difference. It
 * reads two views of the page: the ".TP"/".TQ" option tags under each COMMANDS subsection, and the
 * long options named on each SYNOPSIS command line. It compares both views with what the table
 * gives each command word, in both directions. A table command with no subsection gets one line
 * and no further checks.
 */
#include "cli/ManualOptions.h"

#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "cli/OptionTable.h"

namespace {
// An option as a command's subsection describes it.
struct Described {
    std::string value;  // "" for a flag
    char shortName = 0;
    // Equality covers both the value name and the short name, so a changed placeholder or a lost
    // short option is reported.
    bool operator==(const Described&) const = default;
};
using Descriptions = std::map<std::string, Described>;  // by long name

// Roff to plain text: "\-" a dash, font changes dropped.
std::string Plain(std::string text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Example: "\-\-base" becomes "--base". "\fIFOLDER\fR" becomes "FOLDER", because each "\f"
        // and the letter after it are skipped, and quote marks are dropped.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            plain += '-';
            ++i;
        } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            i += 2;
        } else if (text[i] != '"') {
            plain += text[i];
        }
    }
    return plain;
}

// ".BI \-\-base " FOLDER"" gives "--base" and "FOLDER"; false for a tag that names no option.
bool ParseTag(const std::string& line, std::string& name, std::string& value) {
    std::istringstream words(line);
    std::string macro;
    words >> macro >> name;
    // Only a bold tag whose second word starts with a roff dash counts. A ".TP" followed by
    // ordinary text is not taken as an option.
    if ((macro != ".B" && macro != ".BI" && macro != ".BR") || name.rfind("\\-", 0) != 0)
        return false;
    name = Plain(name);
    std::string rest;
    std::getline(words, rest);
    value = Plain(rest);
    // Example: the rest ' " FOLDER"' loses its quotes in Plain, and the leading spaces go here,
    // leaving "FOLDER".
    value.erase(0, value.find_first_not_of(' '));
    return true;
}

std::string Shown(const std::string& name, const Described& option) {
    std::string text = name;
    if (!option.value.empty())
        text += " " + option.value;
    // Example: "--base FOLDER (-b)".
    if (option.shortName != 0)
        text += std::string(" (-") + option.shortName + ")";
    return text;
}

// The subsections of COMMANDS, each with its ".TP" options.
std::map<std::string, Descriptions> ManualCommands(const std::vector<std::string>& lines) {
    std::map<std::string, Descriptions> commands;
    bool inCommands = false;
    Descriptions* current = nullptr;
    std::string last;  // the option the latest ".TP" named
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind(".SH ", 0) == 0) {
            // Any other section heading ends the COMMANDS part, so later tags are not taken as
            // options.
            inCommands = line == ".SH COMMANDS";
            current = nullptr;
        } else if (inCommands && line.rfind(".SS ", 0) == 0) {
            // The whole title after ".SS " is taken as the command word.
            current = &commands[line.substr(4)];
        } else if (current != nullptr && (line == ".TP" || line == ".TQ") && i + 1 < lines.size()) {
            std::string name;
            std::string value;
            if (!ParseTag(lines[i + 1], name, value))
                continue;
            // A ".TQ" tag with a two-character name such as "-b" sets the short name of the option
            // tagged before it. Any other tag, or a ".TQ" with no earlier option in this
            // subsection, is recorded as an option of its own.
            if (line == ".TQ" && name.size() == 2 && current->count(last) != 0)
                (*current)[last].shortName = name[1];
            else
                (*current)[last = name] = Described{value, 0};
        }
    }
    return commands;
}

// The long options each command's SYNOPSIS lines name.
std::map<std::string, std::set<std::string>> SynopsisOptions(const std::vector<std::string>& lines) {
    std::map<std::string, std::set<std::string>> commands;
    bool inSynopsis = false;
    std::set<std::string>* current = nullptr;
    bool commandLine = false;
    for (const std::string& line : lines) {
        if (line.rfind(".SH ", 0) == 0) {
            inSynopsis = line == ".SH SYNOPSIS";
            // The heading line itself is never scanned for option words.
            continue;
        }
        if (!inSynopsis)
            continue;
        // A ".SY" line marks the next line as the one naming the command, and ends the previous
        // command's options.
        if (line.rfind(".SY", 0) == 0) {
            commandLine = true;
            current = nullptr;
            continue;
        }
        std::istringstream words(Plain(line));
        std::string word;
        words >> word;
        if (commandLine) {
            commandLine = false;
            // The word after ".B" names the command, and the rest of that line is scanned too.
            // Without ".B", current stays null and the lines up to the next ".SY" are ignored.
            if (word == ".B" && words >> word)
                current = &commands[word];
        }
        for (; current != nullptr && words >> word;) {
            // A word counts only when it starts with "--". Everything from the first "]" or quote
            // on is cut, so "--wait]" gives "--wait".
            if (word.rfind("--", 0) == 0 && word.size() > 2)
                current->insert(word.substr(0, word.find_first_of("]\"")));
        }
    }
    return commands;
}

// What the table gives each command word, its variants together.
std::map<std::string, Descriptions> TableCommands() {
    std::map<std::string, Descriptions> commands;
    for (const CliCommandInfo& info : CliCommands()) {
        Descriptions& options = commands[info.word];
        for (const CliOption& option : CliOptions()) {
            // Variants that share a word merge into one map; a later variant overwrites an option
            // of the same name.
            if (Takes(option, info.command) && (option.flags & kHelpLineOnly) == 0)
                options[option.name] = Described{option.value ? option.value : "", option.shortName};
        }
    }
    return commands;
}
}  // namespace

std::vector<std::string> ManualOptionDrift(const std::string& manual) {
    std::vector<std::string> lines;
    std::istringstream in(manual);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::map<std::string, Descriptions> described = ManualCommands(lines);
    const std::map<std::string, std::set<std::string>> synopsis = SynopsisOptions(lines);
    std::vector<std::string> drift;
    for (const auto& [command, options] : TableCommands()) {
        const auto section = described.find(command);
        if (section == described.end()) {
            drift.push_back(command + ": no subsection under COMMANDS");
            continue;
        }
        for (const auto& [name, option] : options) {
            const auto it = section->second.find(name);
            if (it == section->second.end())
                drift.push_back(command + ": the manual page does not describe " + Shown(name, option));
            else if (!(it->second == option))
                drift.push_back(command + ": the manual page describes " + Shown(name, it->second) +
                                ", the table " + Shown(name, option));
        }
        for (const auto& [name, option] : section->second) {
            if (options.count(name) == 0)
                drift.push_back(command + ": the manual page describes " + Shown(name, option) +
                                ", which the table does not give it");
        }
        const auto synopsisIt = synopsis.find(command);
        // A command with no synopsis line gets an empty set, so each of its options is reported as
        // not named.
        const std::set<std::string> named =
            synopsisIt == synopsis.end() ? std::set<std::string>() : synopsisIt->second;
        // Only long names are compared with the synopsis, not value names or short forms.
        for (const auto& [name, option] : options) {
            if (named.count(name) == 0)
                drift.push_back(command + ": the synopsis does not name " + name);
        }
        for (const std::string& name : named) {
            if (options.count(name) == 0)
                drift.push_back(command + ": the synopsis names " + name +
                                ", which the table does not give it");
        }
    }
    for (const auto& [command, options] : described) {
        // A subsection with no options is not reported, even for a word the table does not know.
        if (TableCommands().count(command) == 0 && !options.empty())
            drift.push_back(command + ": a subsection with options for a command the table does not know");
    }
    return drift;
}
