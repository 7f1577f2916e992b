#include "cli/MaxTimeOption.h"

#include "cli/SecondsOption.h"

namespace {
// A week: beyond any real download, and far from the limits of the millisecond count.
constexpr long long kMaxSeconds = 7LL * 24 * 3600;
}  // namespace

std::string MaxTimeOption(const CommandArgs& args, std::chrono::milliseconds& maxTime) {
    return SecondsOption(args, "--max-time", kMaxSeconds, " (no cap)", maxTime);
}
