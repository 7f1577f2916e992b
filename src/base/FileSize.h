#pragma once

#include <cstdint>
#include <string>

// Size of a regular file (or a link to one); 0 for anything else or on failure.
std::int64_t FileSize64(const std::string& path);
