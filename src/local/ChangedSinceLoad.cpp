/*
 * Compares each non-comment row's fresh OldSize, and for local types its OldDvxn, with the copies
 * taken at load.
 */
#include "local/ChangedSinceLoad.h"

#include <cstddef>

#include "local/EngineSupport.h"

bool ChangedSinceLoad(const FlsTable& table, int n) {
    // A count that cannot be examined counts as changed.
    if (n < 0)
        return true;
    const auto rows = static_cast<std::size_t>(n);
    for (const auto* column : {&table.Item, &table.OldSize, &table.OldSizeAtLoad})
        if (column->size() < rows)
            return true;
    const bool local = IsLocalType(table.FlsType);
    if (local && (table.OldDvxn.size() < rows || table.OldDvxnAtLoad.size() < rows))
        return true;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!IsCommentItem(table.Item[i])) {
            if (table.OldSize[i] != table.OldSizeAtLoad[i])
                return true;
            if (local && table.OldDvxn[i] != table.OldDvxnAtLoad[i])
                return true;
        }
    }
    return false;
}
