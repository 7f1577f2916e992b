#pragma once

#include "base/FlsTable.h"

// True when any of the first n rows that is no comment row holds a fresh OldSize different from
// the one loaded (and, for local types, a fresh OldDvxn different from the one loaded), so a
// swapped write would change the file; also when the rows cannot be examined.
bool ChangedSinceLoad(const FlsTable& table, int n);
