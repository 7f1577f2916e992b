#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

// Options that may be given more than once, each with a value ("--exclude PATTERN"), taken out
// of a subcommand's arguments before the others are parsed, in the order given.
struct RepeatedOptions {
    std::vector<char*> rest;                                 // the other arguments, argv[0] first
    std::vector<std::pair<std::string, std::string>> given;  // name and value, in order
    std::string problem;                                     // a value missing, or empty

    int RestCount() const { return static_cast<int>(rest.size()); }
    char** RestArgs() { return rest.data(); }
    bool Has(const std::string& name) const;
    std::vector<std::string> Values(const std::string& name) const;
};

// Takes "--name VALUE" and "--name=VALUE" of the given names up to "--".
RepeatedOptions TakeRepeatedOptions(int argc, char** argv, std::span<const char* const> names);
