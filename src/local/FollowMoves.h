#pragma once

#include <string>
#include <vector>

#include "base/FlsTable.h"
#include "local/FindMoves.h"

// What ApplyMoves did to the table.
struct AppliedMoves {
    bool changed = false;         // some row now reads otherwise: the FLS is to be written
    std::vector<int> unfollowed;  // moves followed in vain: their new place is not below the base folder
};

// The moved rows, as the FLS is to keep them. follow: the row names its file's new place (type 3:
// below baseFolder) and holds the values it was measured with in its new and old columns alike,
// so the next scan finds it unchanged. Otherwise (or where the new place cannot be named) the
// row stays as it is, and a scanned table keeps the row's last measured values in its old
// columns, so that every later scan still knows the file and reports the move again. scanned:
// the table holds a scan's fresh values over its old columns and is written swapped.
AppliedMoves ApplyMoves(FlsTable& table, const std::vector<MovedFile>& moves, const std::string& baseFolder,
                        bool follow, bool scanned);
