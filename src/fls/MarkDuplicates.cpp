#include "fls/MarkDuplicates.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

int MarkDuplicates(TextColumn& list, int count) {
    const std::size_t n = std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
    // Views into the kept entries stay valid: the column's texts are never moved.
    std::unordered_set<std::string_view> seen;
    seen.reserve(n);
    int removed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!list[i].empty() && !seen.insert(list[i]).second) {
            list.Set(i, {});
            ++removed;
        }
    }
    return removed;
}
