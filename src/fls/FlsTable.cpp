/*
 * Keeps the table's seven parallel columns at one common length, or reserves room in all seven at
 * once.
 */
#include "fls/FlsTable.h"

// Only grows: a smaller n leaves every column unchanged.
void FlsTable::EnsureRows(int n) {
    if (n <= static_cast<int>(Item.size()))
        return;
    const auto size = static_cast<std::size_t>(n);
    for (auto* column : {&Item, &NewSize, &OldSize, &NewDvxn, &OldDvxn, &OldSizeAtLoad, &OldDvxnAtLoad})
        column->resize(size);
}

void FlsTable::ReserveRows(int n) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    for (auto* column : {&Item, &NewSize, &OldSize, &NewDvxn, &OldDvxn, &OldSizeAtLoad, &OldDvxnAtLoad})
        column->reserve(size);
}
