#pragma once

#include "base/FlsTable.h"
#include "base/RunContext.h"

// True when any of the first n rows that is no comment row holds a fresh OldSize different from
// the one loaded (and, for local types, a fresh OldDvxn different from the one loaded), so a
// swapped write would change the file; also when the rows cannot be examined.
// The context's sink gets its turns between the rows.
bool ChangedSinceLoad(const FlsTable& table, int n, const RunContext& context = {});
