/*
 * Gathers exclude rules from --exclude and --exclude-from in the order the options were given.
 * Each pattern is checked against the stored-list rules, and gathering stops at the first problem.
 * Pattern files are read one line at a time; comment lines, blank lines and trailing whitespace
 * are dropped.
 */
#include "cli/ExcludeOptions.h"

#include <cerrno>
#include <fstream>

#include "base/ListSettings.h"
#include "base/SystemErrorText.h"
#include "cli/EscapedPath.h"

namespace {
std::string ReadPatternFile(const std::string& path, std::vector<std::string>& rules) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return PrintablePath(path) + ": " + SystemErrorText(errno);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A CRLF line end is stripped so that a file with Windows line endings gives the same
        // patterns.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Trailing blanks are never meant, as in .gitignore.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (const std::string problem = ExcludePatternProblem(line); !problem.empty())
            return PrintablePath(path) + ", line " + std::to_string(number) + ": " + problem;
        rules.push_back(line);
    }
    // bad() is checked rather than fail(), because getline sets failbit at the normal end of the
    // file.
    if (in.bad())
        return PrintablePath(path) + ": cannot be read";
    return {};
}
}  // namespace

std::string ExcludePatternProblem(const std::string& pattern) {
    const std::string problem = ListSettings::Problem(ListSettings::kExcludeKey, pattern);
    return problem.empty() ? problem : "pattern '" + PrintablePath(pattern) + "': " + problem;
}

std::string CollectExcludeRules(const RepeatedOptions& options, std::vector<std::string>& rules) {
    // Rules gathered before a failure stay in rules; the caller gets only the first problem.
    for (const auto& [name, value] : options.given) {
        if (name == "--exclude-from") {
            if (std::string problem = ReadPatternFile(value, rules); !problem.empty())
                return problem;
        } else if (name == "--exclude") {
            if (std::string problem = ExcludePatternProblem(value); !problem.empty())
                return problem;
            rules.push_back(value);
        }
    }
    return {};
}
