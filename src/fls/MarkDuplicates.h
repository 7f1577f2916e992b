#pragma once

#include "base/TextColumn.h"

// Empties every later occurrence of a text among list[0..count-1] and returns how many it
// emptied. The first occurrence stays; comparison is exact and case-sensitive; empty entries
// are neither counted nor compared. Linear time, so a table of a million rows takes
// a moment rather than the days of a pairwise comparison.
int MarkDuplicates(TextColumn& list, int count);
