#pragma once

#include <chrono>
#include <string>

#include "cli/CommandArgs.h"

// --NAME SECONDS: a whole number of seconds from 0 to maxSeconds into value (untouched without the
// option). zeroMeans follows the 0 in the refusal, such as " (no cap)". Returns the reason when
// the value is not valid, empty otherwise.
std::string SecondsOption(const CommandArgs& args, const std::string& name, long long maxSeconds,
                          const char* zeroMeans, std::chrono::milliseconds& value);
