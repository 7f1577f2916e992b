#include "cli/RepeatedOptions.h"

#include <cstring>

bool RepeatedOptions::Has(const std::string& name) const {
    for (const auto& option : given) {
        if (option.first == name)
            return true;
    }
    return false;
}

std::vector<std::string> RepeatedOptions::Values(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : given) {
        if (key == name)
            values.push_back(value);
    }
    return values;
}

RepeatedOptions TakeRepeatedOptions(int argc, char** argv, std::span<const char* const> names) {
    RepeatedOptions options;
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        bool repeated = false;
        for (const char* known : names)
            repeated = repeated || name == known;
        if (i == 0 || optionsEnd || !repeated) {
            optionsEnd = optionsEnd || (i > 0 && arg == "--");
            options.rest.push_back(argv[i]);
            continue;
        }
        if (equals != std::string::npos) {
            options.given.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < argc) {
            options.given.emplace_back(name, argv[++i]);
        } else if (options.problem.empty()) {
            options.problem = "option '" + name + "' needs a value";
        }
    }
    return options;
}
