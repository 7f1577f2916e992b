/*
 * Checks the --user-agent value and copies it into agent only when it is valid.
 */
#include "cli/UserAgentOption.h"

#include <algorithm>

std::string UserAgentOption(const CommandArgs& args, std::string& agent) {
    if (!args.Has("--user-agent"))
        return {};
    const std::string value = args.Value("--user-agent");
    // Bytes below 0x20 (which includes CR and LF) and DEL count as control characters; bytes from
    // 0x80 up, as in UTF-8 text, are accepted.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    if (value.empty() || control)
        return "--user-agent takes a text of one line without control characters";
    // If the option is absent or refused, agent keeps the value the caller gave it.
    agent = value;
    return {};
}
