#pragma once

#include <string>
#include <vector>

#include "base/ListSettings.h"

// Which columns a read fills and grows. The scans need every one: the AtLoad copies tell
// whether the file must be rewritten. The Main panel's analysis and commands need no copies (a
// million rows are about 110 MB lighter without them); a comparison of paths needs the items
// alone, and reads in a fraction of the time and memory.
enum class TableColumns { All, WithoutCopies, ItemsOnly };

// The working copy of one FLS: parallel text columns indexed by row. The table does not
// store its row count; the reader returns it and callers pass it on. Rows at and beyond the
// count keep whatever an earlier load left there. All cells are text and compared exactly.
// The columns grow with the file: there is no row limit.
struct FlsTable {
    std::vector<std::string> Item;
    std::vector<std::string> NewSize;
    std::vector<std::string> OldSize;
    std::vector<std::string> NewDvxn;
    std::vector<std::string> OldDvxn;
    std::vector<std::string> OldSizeAtLoad;
    std::vector<std::string> OldDvxnAtLoad;

    // 1..4 after a successful read, 0 before the first read, -1 after a failed analysis.
    int FlsType = 0;

    // The list's own choices (hidden files, exclusion rules): a read from row 0 takes them from
    // the file, a read that appends keeps them, and every write puts them back.
    ListSettings Settings;

    // Grows the given columns to at least n rows (never shrinks, so stale rows stay).
    void EnsureRows(int n, TableColumns columns = TableColumns::All);
    // Makes room for n rows without creating them, so a long read does not copy its columns over
    // and over while they grow.
    void ReserveRows(int n, TableColumns columns = TableColumns::All);
};

// Local types carry digests (five fields per row); web types three.
inline bool IsLocalType(int flsType) {
    return flsType == 2 || flsType == 3;
}
inline bool IsWebType(int flsType) {
    return flsType == 1 || flsType == 4;
}
inline bool IsCommentItem(const std::string& item) {
    return !item.empty() && item[0] == '#';
}
