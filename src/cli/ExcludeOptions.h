#pragma once

#include <string>
#include <vector>

#include "cli/RepeatedOptions.h"

// The rules of --exclude PATTERN and --exclude-from FILE, in the order given: a file gives one
// pattern a line, blank lines and those beginning with "#" skipped. Returns why they cannot be
// taken (a file that cannot be read, a pattern no list can keep), or empty.
std::string CollectExcludeRules(const RepeatedOptions& options, std::vector<std::string>& rules);

// Why a pattern cannot be a stored rule, or empty.
std::string ExcludePatternProblem(const std::string& pattern);
