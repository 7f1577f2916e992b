#include "cli/SecondsOption.h"

std::string SecondsOption(const CommandArgs& args, const std::string& name, long long maxSeconds,
                          const char* zeroMeans, std::chrono::milliseconds& value) {
    if (!args.Has(name))
        return {};
    const std::string text = args.Value(name);
    const bool digits =
        !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
    const long long seconds = digits ? std::stoll(text) : -1;
    if (seconds < 0 || seconds > maxSeconds)
        return name + " takes a whole number of seconds from 0" + zeroMeans + " to " +
               std::to_string(maxSeconds) + ", not '" + text + "'";
    value = std::chrono::seconds(seconds);
    return {};
}
