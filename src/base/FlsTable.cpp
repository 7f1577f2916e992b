/*
 * Each table operation walks the seven columns, paired with another table's, through
 * ForEachColumnPair, which also says whether the TableColumns choice covers each: Item always, the
 * sizes and DVXNs unless ItemsOnly, the AtLoad copies only for All. EnsureRows and ReserveRows
 * touch only covered columns, TakeRows swaps every column into a fresh table, and KeepRowsFrom
 * copies rows back from an earlier one.
 */
#include "base/FlsTable.h"

#include <algorithm>
#include <utility>

namespace {
// Calls each(column of a, same column of b, whether `columns` names it).
template <typename A, typename B, typename Each>
void ForEachColumnPair(A& a, B& b, TableColumns columns, Each each) {
    const bool others = columns != TableColumns::ItemsOnly;
    const bool copies = columns == TableColumns::All;
    each(a.Item, b.Item, true);
    each(a.NewSize, b.NewSize, others);
    each(a.OldSize, b.OldSize, others);
    each(a.NewDvxn, b.NewDvxn, others);
    each(a.OldDvxn, b.OldDvxn, others);
    each(a.OldSizeAtLoad, b.OldSizeAtLoad, copies);
    each(a.OldDvxnAtLoad, b.OldDvxnAtLoad, copies);
}

// Calls grow(column) for each column `columns` names.
template <typename Grow>
void ForEachColumn(FlsTable& table, TableColumns columns, Grow grow) {
    ForEachColumnPair(table, table, columns, [&grow](TextColumn& column, TextColumn&, bool named) {
        if (named)
            grow(column);
    });
}
}  // namespace

void FlsTable::EnsureRows(int n, TableColumns columns) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, columns, [size](TextColumn& column) {
        if (column.size() < size)
            column.resize(size);
    });
}

void FlsTable::ReserveRows(int n, TableColumns columns) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, columns, [size](TextColumn& column) { column.reserve(size); });
}

FlsTable FlsTable::TakeRows() {
    FlsTable taken;
    ForEachColumnPair(*this, taken, TableColumns::All,
                      [](TextColumn& mine, TextColumn& other, bool) { std::swap(mine, other); });
    return taken;
}

void FlsTable::KeepRowsFrom(const FlsTable& earlier, int filledRows, TableColumns filled) {
    ForEachColumnPair(
        *this, earlier, filled, [filledRows](TextColumn& mine, const TextColumn& old, bool isFilled) {
            // In a filled column, rows below filledRows keep what the load wrote; in any other
            // column every row comes back. With filledRows 10 and old holding 25 rows, rows 10 to
            // 24 are copied; with old at 8 rows nothing is. A negative filledRows counts as 0.
            const std::size_t from = isFilled ? static_cast<std::size_t>(std::max(filledRows, 0)) : 0;
            if (old.size() <= from)
                return;
            if (mine.size() < old.size())
                mine.resize(old.size());
            for (std::size_t r = from; r < old.size(); ++r)
                mine.Set(r, old[r]);
        });
}
