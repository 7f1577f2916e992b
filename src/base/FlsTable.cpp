#include "base/FlsTable.h"

namespace {
template <typename Grow>
void ForEachColumn(FlsTable& table, bool loadCopies, Grow grow) {
    for (auto* column : {&table.Item, &table.NewSize, &table.OldSize, &table.NewDvxn, &table.OldDvxn})
        grow(*column);
    if (loadCopies) {
        grow(table.OldSizeAtLoad);
        grow(table.OldDvxnAtLoad);
    }
}
}  // namespace

void FlsTable::EnsureRows(int n, bool loadCopies) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, loadCopies, [size](std::vector<std::string>& column) {
        if (column.size() < size)
            column.resize(size);
    });
}

void FlsTable::ReserveRows(int n, bool loadCopies) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, loadCopies, [size](std::vector<std::string>& column) { column.reserve(size); });
}
