/*
 * Builds the bash completion script by copying the template line by line and putting generated
 * text in place of each line that is exactly a marker. The command words come from CliCommands
 * without repeats, in table order. The option cases give each word its long options plus --help.
 * The value cases group options by the kind of value they take, and add a test on the command word
 * for options that are a flag in some commands.
 */
#include "cli/CompletionScript.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "cli/OptionTable.h"

namespace {
// A linear search keeps the order in which words are first seen, which a std::set would not.
void AddOnce(std::vector<std::string>& list, const std::string& word) {
    if (std::find(list.begin(), list.end(), word) == list.end())
        list.push_back(word);
}

std::string Joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

std::vector<std::string> CommandWords() {
    std::vector<std::string> words;
    // More than one table entry can carry the same word, so each word is added only once.
    for (const CliCommandInfo& info : CliCommands())
        AddOnce(words, info.word);
    return words;
}

std::string OptionCases() {
    std::string text;
    for (const std::string& word : CommandWords()) {
        std::vector<std::string> names;
        for (const CliCommandInfo& info : CliCommands()) {
            for (const CliOption& option : CliOptions()) {
                // An option joins a word's case when any entry with that word takes it. Options
                // marked kHelpLineOnly never appear in completion.
                if (info.word == word && Takes(option, info.command) && (option.flags & kHelpLineOnly) == 0)
                    AddOnce(names, option.name);
            }
        }
        // --help is added to every command's list here and does not come from the table.
        names.push_back("--help");
        text += "        " + word + ") echo \"" + Joined(names, " ") + "\" ;;\n";
    }
    return text;
}

// What an option's value is, and the commands where it takes none.
struct ValueUse {
    OptionValue kind = OptionValue::None;
    std::vector<std::string> valueIn;  // the command words where it takes a value
    // Set when the same spelling is a flag, with no value, in at least one command.
    bool flagElsewhere = false;
};

std::string ValueCases() {
    std::vector<std::string> order;
    std::map<std::string, ValueUse> uses;
    for (const CliCommandInfo& info : CliCommands()) {
        for (const CliOption& option : CliOptions()) {
            if (!Takes(option, info.command) || (option.flags & kHelpLineOnly) != 0)
                continue;
            std::vector<std::string> spellings{option.name};
            // A short name c becomes the spelling "-c", which gets its own case next to the long
            // name.
            if (option.shortName != 0)
                spellings.push_back(std::string("-") + option.shortName);
            for (const std::string& spelling : spellings) {
                ValueUse& use = uses[spelling];
                // A null value name means the option is a flag for this command.
                if (option.value == nullptr) {
                    use.flagElsewhere = true;
                    continue;
                }
                AddOnce(order, spelling);
                // kind is overwritten by each command that gives the spelling a value, so the last
                // such command decides it.
                use.kind = option.kind;
                AddOnce(use.valueIn, info.word);
            }
        }
    }
    const std::pair<OptionValue, const char*> kReplies[] = {
        {OptionValue::Folder,
         "            compopt -o filenames 2>/dev/null\n"
         "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"},
        {OptionValue::File,
         "            compopt -o filenames 2>/dev/null\n"
         "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"},
        {OptionValue::Text, "            COMPREPLY=() # free text\n"},
    };
    std::string text;
    // Cases come out grouped by kind in the order Folder, File, Text. A kind missing from kReplies
    // gets no case at all.
    for (const auto& [kind, reply] : kReplies) {
        std::vector<std::string> always;
        for (const std::string& spelling : order) {
            const ValueUse& use = uses[spelling];
            if (use.kind != kind)
                continue;
            // Example: an option that takes a folder in scan but is a flag in show gets its own
            // case, which returns 1 unless COMP_WORDS[1] is "scan". The spaces padding both the
            // list and the word make the match whole-word only.
            if (!use.flagElsewhere) {
                always.push_back(spelling);
                continue;
            }
            // A value for some commands, a flag for the others.
            text += "        " + spelling + ")\n            [[ \" " + Joined(use.valueIn, " ") +
                    " \" == *\" ${COMP_WORDS[1]} \"* ]] || return 1\n" + reply + "            ;;\n";
        }
        // Spellings that take a value in every command share one case, joined with " | " as bash
        // alternatives.
        if (!always.empty())
            text += "        " + Joined(always, " | ") + ")\n" + reply + "            ;;\n";
    }
    return text;
}
}  // namespace

std::string CompletionScript(const std::string& templateText) {
    const std::map<std::string, std::string> lists = {
        {"@COMMANDS@", "_dovrex_cli_commands=\"" + Joined(CommandWords(), " ") + "\"\n"},
        {"@OPTIONS@", OptionCases()},
        {"@VALUES@", ValueCases()},
    };
    std::istringstream in(templateText);
    std::string script;
    for (std::string line; std::getline(in, line);) {
        // Only a line that equals the whole marker is replaced; a marker with other text on its
        // line is copied unchanged. getline drops each newline, so copied lines get "\n" back.
        const auto list = lists.find(line);
        script += list == lists.end() ? line + "\n" : list->second;
    }
    return script;
}
