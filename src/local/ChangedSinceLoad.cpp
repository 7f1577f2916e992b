#include "local/ChangedSinceLoad.h"

#include <cstddef>

#include "local/EngineSupport.h"

int ChangedSinceLoad(const FlsTable& table, int n, const RunContext& context) {
    if (n < 0)
        return -1;
    const auto rows = static_cast<std::size_t>(n);
    for (const auto* column : {&table.Item, &table.OldSize, &table.OldSizeAtLoad})
        if (column->size() < rows)
            return -1;
    const bool local = IsLocalType(table.FlsType);
    if (local && (table.OldDvxn.size() < rows || table.OldDvxnAtLoad.size() < rows))
        return -1;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!IsCommentItem(table.Item[i])) {
            if (table.OldSize[i] != table.OldSizeAtLoad[i])
                return -1;
            if (local && table.OldDvxn[i] != table.OldDvxnAtLoad[i])
                return -1;
        }
        context.YieldThrice();
    }
    return 0;
}
