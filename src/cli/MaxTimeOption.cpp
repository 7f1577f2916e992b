#include "cli/MaxTimeOption.h"

namespace {
// A week: beyond any real download, and far from the limits of the millisecond count.
constexpr long long kMaxSeconds = 7LL * 24 * 3600;
}  // namespace

std::string MaxTimeOption(const CommandArgs& args, std::chrono::milliseconds& maxTime) {
    if (!args.Has("--max-time"))
        return {};
    const std::string value = args.Value("--max-time");
    const bool digits =
        !value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
    const long long seconds = digits ? std::stoll(value) : -1;
    if (seconds < 0 || seconds > kMaxSeconds)
        return "--max-time takes a whole number of seconds from 0 (no cap) to " +
               std::to_string(kMaxSeconds) + ", not '" + value + "'";
    maxTime = std::chrono::seconds(seconds);
    return {};
}
