#include "base/FlsTable.h"

namespace {
template <typename Grow>
void ForEachColumn(FlsTable& table, TableColumns columns, Grow grow) {
    grow(table.Item);
    if (columns == TableColumns::ItemsOnly)
        return;
    for (auto* column : {&table.NewSize, &table.OldSize, &table.NewDvxn, &table.OldDvxn})
        grow(*column);
    if (columns == TableColumns::All) {
        grow(table.OldSizeAtLoad);
        grow(table.OldDvxnAtLoad);
    }
}
}  // namespace

void FlsTable::EnsureRows(int n, TableColumns columns) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, columns, [size](std::vector<std::string>& column) {
        if (column.size() < size)
            column.resize(size);
    });
}

void FlsTable::ReserveRows(int n, TableColumns columns) {
    if (n <= 0)
        return;
    const auto size = static_cast<std::size_t>(n);
    ForEachColumn(*this, columns, [size](std::vector<std::string>& column) { column.reserve(size); });
}
