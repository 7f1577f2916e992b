#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/ListSettings.h"
#include "base/TextColumn.h"

// Which columns a read fills and grows. The AtLoad copies tell whether the file must be
// rewritten after a scan changed cells; they share the loaded texts, so they cost a cell each.
// The Main panel's analysis and commands need no copies; a comparison of paths needs the items
// alone, and reads in a fraction of the time and memory.
enum class TableColumns { All, WithoutCopies, ItemsOnly };

// A row's size and DVXN, as views into the table's texts.
struct RowValues {
    std::string_view size;
    std::string_view dvxn;
};

// The working copy of one FLS: parallel text columns indexed by row, their texts in one arena.
// The table does not store its row count; the reader returns it and callers pass it on. Rows at
// and beyond the count are never read as data. All cells are text and compared exactly. The
// columns grow with the file: there is no row limit. A copy shares the arena (texts are only ever
// added to it), so copies stay cheap and independent.
struct FlsTable {
    FlsTable() : FlsTable(std::make_shared<TextArena>()) {}

    TextColumn Item;
    TextColumn NewSize;
    TextColumn OldSize;
    TextColumn NewDvxn;
    TextColumn OldDvxn;
    TextColumn OldSizeAtLoad;
    TextColumn OldDvxnAtLoad;

    // What a row's cells hold, by what a reader wants of them. The file keeps the latest values
    // in the New columns and those before them in the Old ones. A scan measures into the Old
    // columns and the write that follows swaps the two, so that the fresh values become the
    // latest: until then Old means fresh, after a plain read it means previous. Readers outside
    // the table say which they mean; dvxn is empty for web types.
    RowValues Stored(std::size_t r) const { return {NewSize[r], CellOrEmpty(NewDvxn, r)}; }
    RowValues Previous(std::size_t r) const { return {OldSize[r], CellOrEmpty(OldDvxn, r)}; }
    RowValues Fresh(std::size_t r) const { return Previous(r); }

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
    // Leaves this table without rows, on a fresh arena, and gives its columns to the table
    // returned: a new load need not keep the texts of the last one.
    FlsTable TakeRows();
    // Gives back the rows of earlier that a load did not fill: those past filledRows in the
    // columns it filled, all rows in the others. They hold what they held before the load.
    void KeepRowsFrom(const FlsTable& earlier, int filledRows, TableColumns filled);

private:
    static std::string_view CellOrEmpty(const TextColumn& column, std::size_t r) {
        return r < column.size() ? column[r] : std::string_view();
    }

    explicit FlsTable(const std::shared_ptr<TextArena>& arena)
        : Item(arena),
          NewSize(arena),
          OldSize(arena),
          NewDvxn(arena),
          OldDvxn(arena),
          OldSizeAtLoad(arena),
          OldDvxnAtLoad(arena) {}
};

// Local types carry digests (five fields per row); web types three.
inline bool IsLocalType(int flsType) {
    return flsType == 2 || flsType == 3;
}
inline bool IsWebType(int flsType) {
    return flsType == 1 || flsType == 4;
}
inline bool IsCommentItem(std::string_view item) {
    return !item.empty() && item[0] == '#';
}
