#pragma once

#include <string>

#include "local/Finding.h"
#include "local/WalkFolder.h"

// An entry that got no row, as the command line lists it: its path printed as every path is
// (see EscapedPath.h), then why it was left out.
std::string LeftOutLine(const LeftOutEntry& entry);

// The entry as a finding of kind LeftOut, the reason in words as its cause.
Finding LeftOutFinding(const LeftOutEntry& entry);
