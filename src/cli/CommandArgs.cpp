/*
 * Implements the argument splitting and option helpers the subcommands share. ParseCommandArgs
 * walks argv with a Words cursor. Single-dash words go to ParseShortOptions and double-dash words
 * to ParseLongOption, and both record options through Store. Store keys each option by its long
 * name and refuses it a second time. The remaining helpers turn option values into absolute paths,
 * a thread count and a log place, and write the one-line errors that return status 2.
 */
#include "cli/CommandArgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/EscapedPath.h"
#include "local/DigestPool.h"

namespace {
// Linear search by exact long name, so a prefix such as "--ba" matches nothing.
const KnownOption* FindLong(std::span<const KnownOption> known, const std::string& name) {
    for (const KnownOption& option : known)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Returns the first option with that letter.
const KnownOption* FindShort(std::span<const KnownOption> known, char letter) {
    for (const KnownOption& option : known)
        if (option.shortName == letter)
            return &option;
    return nullptr;
}

// Keyed by long name, so "-q --quiet" counts as the same option given twice.
std::string Store(CommandArgs& args, const KnownOption& option, const std::string& value) {
    const std::string key = option.name;
    if (args.Has(key))
        return "option '" + key + "' given twice";
    args.options[key] = value;
    return {};
}
// The words still to parse: argv[at] is the one being read; a value in the next word moves it on.
struct Words {
    int argc;
    char** argv;
    int at;

    bool HasNext() const { return at + 1 < argc; }
    // A lone "-" is not an option here, so "--site -" takes "-" as the value.
    bool NextIsOption() const { return HasNext() && argv[at + 1][0] == '-' && argv[at + 1][1] != '\0'; }
    std::string TakeNext() { return argv[++at]; }
};

// "-qj4": one or more letters; the first that takes a value ends the word.
std::string ParseShortOptions(const std::string& arg, Words& words, std::span<const KnownOption> known,
                              CommandArgs& args) {
    // 'h' is handled before the table lookup, so "-qh" sets help and still stores -q.
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const char letter = arg[at];
        if (letter == 'h') {
            args.help = true;
            continue;
        }
        const KnownOption* option = FindShort(known, letter);
        if (option == nullptr)
            return "unknown option '-" + std::string(1, letter) + "'";
        std::string value;
        if (option->takesValue) {
            if (at + 1 < arg.size())
                value = arg.substr(at + 1);
            else if (words.HasNext())
                value = words.TakeNext();
            else
                return "option '-" + std::string(1, letter) + "' needs a value";
            // Ends the loop once a value is taken: "-qj4" stores -q as "" and the value of -j as
            // "4"; "-j" as the last word of a bundle takes the next word instead.
            at = arg.size();
        }
        if (std::string problem = Store(args, *option, value); !problem.empty())
            return problem;
    }
    return {};
}

// "--base FOLDER", "--base=FOLDER", "--quick".
std::string ParseLongOption(const std::string& arg, Words& words, std::span<const KnownOption> known,
                            CommandArgs& args) {
    // "--base=/x" splits into name "--base" and value "/x". A flag given with "=", such as
    // "--quick=1", is refused as unknown.
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const KnownOption* option = FindLong(known, name);
    if (option == nullptr || (!option->takesValue && equals != std::string::npos))
        return "unknown option '" + arg + "'";
    std::string value;
    if (option->takesValue) {
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (option->valueOptional && (!words.HasNext() || words.NextIsOption())) {
            value.clear();
        } else if (words.HasNext()) {
            value = words.TakeNext();
        } else {
            return "option '" + name + "' needs a value";
        }
    }
    return Store(args, *option, value);
}
}  // namespace

std::string ParseCommandArgs(int argc, char** argv, std::span<const KnownOption> known, CommandArgs& args) {
    bool optionsEnd = false;
    // The parsers advance words.at when they take a value, so the next pass skips the word used as
    // a value.
    for (Words words{argc, argv, 1}; words.at < argc; ++words.at) {
        const std::string arg = argv[words.at];
        // Words after "--", a lone "-", and anything not starting with a dash are operands, kept
        // in order.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            args.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "--help") {
            args.help = true;
            continue;
        }
        // "-x…" goes to the short parser and "--x…" to the long one; the first problem stops the
        // whole parse.
        std::string problem = arg[1] != '-' ? ParseShortOptions(arg, words, known, args)
                                            : ParseLongOption(arg, words, known, args);
        if (!problem.empty())
            return problem;
    }
    return {};
}

// Absent short option: nothing to do. Otherwise its value moves under longName, and the short key
// is erased so it is not seen twice.
std::string ResolveShortOption(CommandArgs& args, const std::string& shortName, const std::string& longName) {
    const auto it = args.options.find(shortName);
    if (it == args.options.end())
        return {};
    if (args.Has(longName))
        return "option '" + longName + "' given twice (" + shortName + " stands for it here)";
    args.options[longName] = it->second;
    args.options.erase(it);
    return {};
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code ec;
    // If the absolute path cannot be built, the path is returned as given.
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        return path;
    std::string text = absolute.lexically_normal().string();
    // "/data/" and "/data/." both name the folder /data.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::string FolderOption(const CommandArgs& args, const std::string& name, std::string& folder) {
    // Without the option, folder becomes empty. The error message quotes the value as the user
    // typed it, not the absolute path.
    folder = AbsolutePath(args.Value(name));
    if (args.Has(name) && !IsFolder(folder))
        return PrintablePath(args.Value(name)) + ": not a folder";
    return {};
}

std::optional<int> ParseThreads(const std::string& value, std::string& problem) {
    // At most four digits keeps stoi in range: "0100" gives 100, "2000" is over 1024 and refused,
    // and "-3" or "" give 0 and are refused.
    const bool digits =
        !value.empty() && value.size() <= 4 && value.find_first_not_of("0123456789") == std::string::npos;
    const int threads = digits ? std::stoi(value) : 0;
    if (threads < 1 || threads > 1024) {
        problem = "--threads takes a whole number from 1 to 1024, not '" + value + "'";
        return std::nullopt;
    }
    return threads;
}

std::string ThreadsOption(const CommandArgs& args, int& threads) {
    std::string problem;
    // Without --threads the count comes from CoreCount, and problem stays empty.
    const std::optional<int> parsed =
        args.Has("--threads") ? ParseThreads(args.Value("--threads"), problem) : CoreCount();
    if (parsed)
        threads = *parsed;
    return problem;
}

std::string JobsAndThreadsOption(CommandArgs& args, const std::string& jobsOption, int& threads) {
    if (std::string problem = ResolveShortOption(args, "-j", jobsOption); !problem.empty())
        return problem;
    return ThreadsOption(args, threads);
}

int UsageError(const std::string& name, const std::string& problem) {
    // The command for the help hint is cut at the last ':', so "dovrex-cli sign: " gives
    // "dovrex-cli sign".
    const std::string command = name.substr(0, name.rfind(':'));
    std::fprintf(stderr, "%s%s (see '%s --help')\n", name.c_str(), problem.c_str(), command.c_str());
    return 2;
}

int CommandFailure(const std::string& name, const std::string& problem) {
    std::fprintf(stderr, "%s%s\n", name.c_str(), problem.c_str());
    return 2;
}

std::string LogOption(const CommandArgs& args, AppState& state) {
    if (!args.Has("--log"))
        return {};
    const std::string log = args.Value("--log");
    // An empty value, a trailing slash or an existing folder is refused; a file that does not
    // exist yet is accepted.
    if (log.empty() || log.back() == '/' || IsFolder(log))
        return "--log takes a file, not a folder";
    state.LogPath = AbsolutePath(log);
    return {};
}

std::string NoPlaceForLog(const AppState& state) {
    // The log needs somewhere to go: either a working folder or an explicit --log.
    if (!state.WorkFolder.empty() || !state.LogPath.empty())
        return {};
    return "the Documents folder cannot be found, so there is no working folder for the log; name one with "
           "--log FILE";
}
