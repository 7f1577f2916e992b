#pragma once

#include <chrono>
#include <string>

#include "cli/CommandArgs.h"

// --max-time SECONDS of the web commands: the most one link may take, all its requests together
// (type 4: its HEAD and its body; type 1: every try); 0 means no cap (a legitimate huge body
// without a length). Without the option, maxTime keeps its value. Returns the reason when the
// value is not valid, empty otherwise.
std::string MaxTimeOption(const CommandArgs& args, std::chrono::milliseconds& maxTime);
