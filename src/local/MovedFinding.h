#pragma once

#include "local/FindMoves.h"
#include "local/Finding.h"

// A moved file as a finding: the file where it is now, the row's path, and the values the row
// holds, which the file has, as both old and new.
inline Finding MovedFinding(const MovedFile& move) {
    Finding finding;
    finding.kind = FindingKind::Moved;
    finding.path = move.newPath;
    finding.oldPath = move.oldPath;
    finding.oldSize = finding.newSize = move.size;
    finding.oldDvxn = finding.newDvxn = move.dvxn;
    return finding;
}
