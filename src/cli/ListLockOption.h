#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/FlsLock.h"
#include "cli/CommandArgs.h"

// --wait SECONDS of the commands that rewrite a list: how long to wait for another process that
// writes the same list (default 0: not at all). Returns the reason when the value is not valid,
// empty otherwise.
std::string WaitOption(const CommandArgs& args, std::chrono::milliseconds& wait);

// Takes the list's lock for the rest of the command, before the list is read, waiting as --wait
// says; SIGINT, SIGTERM and SIGHUP end the wait. When it cannot, names the cause (the holder's
// process) on standard error after name and gives the exit status in status: 2, or 130 for
// SIGINT. offerWait adds the hint to give --wait.
std::optional<FlsLock> LockListForCommand(const std::string& name, const std::string& fls,
                                          std::chrono::milliseconds wait, int& status, bool offerWait = true);
