/*
 * Reads --wait and takes a list's lock, turning each way the lock can fail into a message on
 * standard error and an exit status. A signal handler feeds a stop token only while a real wait is
 * under way.
 */
#include "cli/ListLockOption.h"

#include "cli/EscapedPath.h"
#include "cli/SecondsOption.h"
#include "cli/StopOnSignal.h"

namespace {
// A day: longer than any scan a second writer would sensibly wait for.
constexpr long long kMaxSeconds = 24LL * 3600;
}  // namespace

// wait is zeroed first, so it holds 0 whenever SecondsOption leaves it untouched. The limit passed
// is one day in seconds.
std::string WaitOption(const CommandArgs& args, std::chrono::milliseconds& wait) {
    wait = std::chrono::milliseconds(0);
    return SecondsOption(args, "--wait", kMaxSeconds, "", wait);
}

std::optional<FlsLock> LockListForCommand(const std::string& name, const std::string& fls,
                                          std::chrono::milliseconds wait, int& status, bool offerWait) {
    StopToken stop;
    // Signals stop the wait as they stop a scan.
    std::optional<StopOnSignal> onSignal;
    // With a wait of 0, no signal handler is installed.
    if (wait.count() > 0)
        onSignal.emplace(stop);
    Result<FlsLock, FlsLockError> taken = FlsLock::Take(fls, wait, [&stop] { return stop.Requested(); });
    // The handler is removed as soon as Take returns, so the stop token catches no signals during
    // the rest of the command.
    onSignal.reset();
    if (taken) {
        status = 0;
        return std::move(*taken);
    }
    const FlsLockError& error = taken.Error();
    const std::string path = PrintablePath(fls);
    status = 2;
    switch (error.code) {
        case FlsLockCode::CannotLock:
            CommandFailure(name, "cannot lock " + path + ": " + error.cause);
            break;
        case FlsLockCode::Stopped:
            if (StopOnSignal::Interrupted())
                status = 130;
            CommandFailure(name, "stopped while waiting for " + path + "; nothing was written");
            break;
        case FlsLockCode::InUse:
            if (wait.count() > 0) {
                // Whole seconds, truncated: 2500 ms reads "after a wait of 2 seconds" and 1000 ms
                // reads "1 second".
                const long long seconds = wait.count() / 1000;
                CommandFailure(name, ListInUseText(path, error.holder) + " after a wait of " +
                                         std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"));
            } else {
                CommandFailure(name, ListInUseText(path, error.holder) +
                                         (offerWait ? " (give --wait SECONDS to wait for it)" : ""));
            }
            break;
    }
    return std::nullopt;
}
