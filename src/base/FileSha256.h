#pragma once

#include <string>

#include "base/Result.h"

// The SHA-256 of a file's bytes in lower-case hex, as sha256sum prints it, or why it could not be
// read (in words). Names a list's exact state in a report, so that a copy kept elsewhere can be
// compared with it.
Result<std::string, std::string> FileSha256(const std::string& path);
