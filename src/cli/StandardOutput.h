#pragma once

#include <optional>
#include <string>

// Standard output as scripts rely on it: a write that fails (a full disk, a reader that went
// away) is never lost. SIGPIPE is ignored, so a closed pipe is a failed write (EPIPE) and not a
// death between two files the command writes; the command runs to its end and its status then
// tells of the failure.

// Ignores SIGPIPE for this process and the programs it starts in its place.
void IgnoreBrokenPipeSignal();

// Flushes standard output; false when this or an earlier write failed. The cause of the first
// failure is kept for StandardOutputFailure.
bool FlushStandardOutput();

// After the command: flushes standard output and returns the cause in words when any write or
// flush of it failed, or nullopt.
std::optional<std::string> StandardOutputFailure();
