#include "cli/CommandArgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "local/DigestPool.h"

std::string ParseCommandArgs(int argc, char** argv, std::initializer_list<KnownOption> known,
                             CommandArgs& args) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            args.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            args.help = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const KnownOption* option = nullptr;
        for (const KnownOption& s : known)
            if (name == s.name)
                option = &s;
        if (option == nullptr || (!option->takesValue && equals != std::string::npos))
            return "unknown option '" + arg + "'";
        if (args.Has(name))
            return "option '" + name + "' given twice";
        std::string value;
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return "option '" + name + "' needs a value";
            }
        }
        args.options[name] = value;
    }
    return {};
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code ec;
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

std::optional<int> ParseThreads(const std::string& value, std::string& problem) {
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
    const std::optional<int> parsed =
        args.Has("--threads") ? ParseThreads(args.Value("--threads"), problem) : CoreCount();
    if (parsed)
        threads = *parsed;
    return problem;
}

std::string ThreadsHelp(std::size_t column) {
    const std::string option = "  --threads N";
    const std::string indent(std::max(column, option.size() + 1), ' ');
    return option + indent.substr(option.size()) +
           "digest up to N files, or N blocks of a large file, at once\n" + indent +
           "(default: one per processor); 1 digests one file at a time\n";
}

int UsageError(const std::string& name, const std::string& problem) {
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
    if (log.empty() || log.back() == '/' || IsFolder(log))
        return "--log takes a file, not a folder";
    state.LogPath = AbsolutePath(log);
    return {};
}
